/*
 * Copies the catalog store's published fields into snapshots and merges their changes into one
 * callback through a relay. A view observes first, then takes a fresh snapshot at each callback;
 * refresh requests go straight to the store.
 */
#include "TarnKit/UI/TarnModelCatalogStoreAdapter.h"

#include "TarnKit/UI/TarnPublishedChangeRelay.h"

namespace tarn {

TarnModelCatalogStoreAdapter::TarnModelCatalogStoreAdapter(TarnAIModelCatalogStore& store) : store_(store) {}

std::shared_ptr<TarnModelCatalogStoreAdapter> TarnModelCatalogStoreAdapter::shared() {
  static const auto adapter = std::make_shared<TarnModelCatalogStoreAdapter>(TarnAIModelCatalogStore::shared());
  return adapter;
}

TarnModelCatalogSnapshot TarnModelCatalogStoreAdapter::snapshot() const {
  TarnModelCatalogSnapshot out;
  out.document = store_.document.value();
  out.meta = store_.meta.value();
  out.discoveredLocalModels = store_.discoveredLocalModels.value();
  out.isSyncing = store_.isSyncing.value();
  return out;
}

TarnStoreObservation TarnModelCatalogStoreAdapter::observe(std::function<void()> changed) {
  auto relay = TarnPublishedChangeRelay::create(std::move(changed));
  // These are the same four fields that snapshot() reads. A field added there needs a watch here,
  // or a change to it alone would not reach the views.
  relay->watch(store_.document);
  relay->watch(store_.meta);
  relay->watch(store_.discoveredLocalModels);
  relay->watch(store_.isSyncing);
  relay->arm();
  return TarnPublishedChangeRelay::observation(std::move(relay));
}

asio::awaitable<void> TarnModelCatalogStoreAdapter::refresh(bool force, bool discoverLocal) {
  co_await store_.refresh(force, discoverLocal);
}

}  // namespace tarn
