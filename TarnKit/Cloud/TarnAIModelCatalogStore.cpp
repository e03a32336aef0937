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
  // The refresh is the store's, not its caller's: it runs as a task of its own that the caller's
  // cancellation (a settings card going away) does not reach, so it always ends and frees the store.
  const auto executor = co_await asio::this_coro::executor;
  co_await asio::co_spawn(executor, runRefresh(force, discoverLocal),
                          asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<void> TarnAIModelCatalogStore::runRefresh(bool force, bool discoverLocal) {
  struct ClearSyncing {
    platform::Published<bool>& flag;
    ~ClearSyncing() { flag.set(false); }
  } clearSyncing{isSyncing};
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
}
#pragma GCC diagnostic pop

}  // namespace tarn
