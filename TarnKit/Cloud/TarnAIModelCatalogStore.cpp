#include "TarnKit/Cloud/TarnAIModelCatalogStore.h"

#include "Platform/Concurrency/MainQueue.h"

namespace tarn {
namespace {

TarnAIModelSyncMeta initialMeta() {
  TarnAIModelSyncMeta meta;
  meta.sourceUrl = std::string(TarnAIModelRegistry::defaultCatalogURL);
  meta.origin = TarnAICatalogOrigin::bundled;
  return meta;
}

}  // namespace

TarnAIModelCatalogStore::TarnAIModelCatalogStore(TarnAIModelRegistry& registry)
    : document(TarnAIModelRegistry::loadBundledFallback()),
      meta(initialMeta()),
      discoveredLocalModels({}),
      isSyncing(false),
      registry_(registry) {}

TarnAIModelCatalogStore& TarnAIModelCatalogStore::shared() {
  static TarnAIModelCatalogStore* store = new TarnAIModelCatalogStore(TarnAIModelRegistry::shared());
  return *store;
}

asio::awaitable<void> TarnAIModelCatalogStore::refresh(bool force, bool discoverLocal) {
  if (isSyncing.value()) co_return;
  isSyncing.set(true);
  auto& registry = registry_;
  // The registry reads its cache files: off the main thread.
  auto load = [&registry] { return registry.loadCurrent(); };
  TarnAIModelRegistry::Current current = co_await platform::runOnWorker(std::move(load));
  document.set(current.document);
  meta.set(current.meta);
  TarnAIModelRegistry::SyncResult synced = co_await registry_.syncIfNeeded(force);
  document.set(synced.document);
  meta.set(synced.meta);
  if (discoverLocal) {
    std::vector<TarnAIDiscoveredLocalModel> found =
        co_await registry_.discoverLocalModels(ollamaBaseURL, lmStudioBaseURL);
    discoveredLocalModels.set(std::move(found));
  }
  isSyncing.set(false);
}

}  // namespace tarn
