#pragma once
// The catalog as the interface sees it: the document in use, its sync record, the models found on local
// servers and a busy flag, published on the main thread. One refresh at a time: a refresh asked for while
// one runs returns at once.
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/Published.h"
#include "TarnKit/Cloud/TarnAIDiscoveredLocalModel.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Cloud/TarnAIModelRegistry.h"
#include "TarnKit/Cloud/TarnAIModelSyncMeta.h"

namespace tarn {

class TarnAIModelCatalogStore {
 public:
  static constexpr const char* ollamaBaseURL = "http://127.0.0.1:11434";
  static constexpr const char* lmStudioBaseURL = "http://127.0.0.1:1234/v1";

  // Reads the default catalog resource now; does not touch the registry.
  explicit TarnAIModelCatalogStore(TarnAIModelRegistry& registry);
  // Created on first use over the shared registry.
  static TarnAIModelCatalogStore& shared();

  platform::Published<TarnAIModelCatalogDocument> document;
  platform::Published<TarnAIModelSyncMeta> meta;
  platform::Published<std::vector<TarnAIDiscoveredLocalModel>> discoveredLocalModels;
  platform::Published<bool> isSyncing;

  // Run on the main queue. Publishes the cached catalog, then the sync's answer, then (when asked) the
  // local models; never fails. Cancelling the awaiting task does not stop the refresh: it runs to its
  // end and clears isSyncing (the caller resumes then, and sees its cancellation).
  asio::awaitable<void> refresh(bool force, bool discoverLocal);

 private:
  asio::awaitable<void> runRefresh(bool force, bool discoverLocal);

  TarnAIModelRegistry& registry_;
};

}  // namespace tarn
