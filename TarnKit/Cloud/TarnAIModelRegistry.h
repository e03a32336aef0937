#pragma once
// The AI model catalog on this machine: loaded from memory, the two cache files, the kit's default
// catalog resource or a built-in empty document; kept in step with the maker's catalog through a
// conditional GET that the document's own time-to-live keeps rare; and matched against the models of
// local Ollama and LM Studio servers. No operation reports an error: every failure leaves the last good
// catalog in place.
//
// Operations are serialised by one lock that is never held while a request waits for its answer, so
// other operations run meanwhile; a sync changes memory and files only once its answer is in.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Net/HttpTransport.h"
#include "TarnKit/Cloud/TarnAIDiscoveredLocalModel.h"
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"
#include "TarnKit/Cloud/TarnAIModelSyncMeta.h"
#include "TarnKit/Cloud/TarnKitResources.h"

namespace tarn {

class TarnAIModelRegistry {
 public:
  static constexpr std::string_view defaultCatalogURL = "https://api.veyra.app/api/v1/ai/models.json";
  static constexpr std::string_view catalogURLDefaultsKey = "com.veyra.aiModelsURL";
  static constexpr double catalogTimeoutSeconds = 8;
  static constexpr double localServerTimeoutSeconds = 1.4;

  struct Current {
    TarnAIModelCatalogDocument document;
    TarnAIModelSyncMeta meta;
  };
  struct SyncResult {
    TarnAIModelCatalogDocument document;
    TarnAIModelSyncMeta meta;
    bool updated = false;
  };
  using Clock = std::function<platform::Date()>;

  // Without a folder: "Veyra/AI" in the user's data folder. Creation touches no file.
  TarnAIModelRegistry(std::optional<std::string> cacheDirectory, std::optional<std::string> remoteURLOverride,
                      std::shared_ptr<platform::HttpTransport> session, Clock clock = platform::Date::now);
  // Created on first use with no folder, no address and the shared transport.
  static TarnAIModelRegistry& shared();

  const std::string& cacheDirectory() const { return cacheDirectory_; }
  std::string modelsFileURL() const;
  std::string metaFileURL() const;

  Current loadCurrent();
  asio::awaitable<SyncResult> syncIfNeeded(bool force);
  asio::awaitable<std::vector<TarnAIDiscoveredLocalModel>> discoverLocalModels(std::string ollamaBaseURL,
                                                                               std::string lmStudioBaseURL);

  // The override, $VEYRA_AI_MODELS_URL, the user default: the first that is not blank, trimmed; else the
  // built-in address. Not validated.
  static std::string resolvedCatalogURL(const std::optional<std::string>& override);
  // The kit's "ai-models-default.json", else the built-in empty document ("fallback", 21600 s).
  static TarnAIModelCatalogDocument loadBundledFallback();
  static TarnAIModelCatalogDocument loadBundledFallback(const std::optional<TarnKitResources>& resources);
  static TarnAIModelCatalogDocument emptyDocument();

 private:
  Current loadCurrentLocked();
  // nullopt when the catalog is fresh or the address is no URL: nothing is sent.
  std::optional<platform::HttpRequest> syncRequest(const Current& current, const std::string& address,
                                                   bool force) const;
  SyncResult applySyncResponse(const Current& current, const std::string& address, const std::string& checkTime,
                               const std::optional<platform::HttpResponse>& response);
  void persistMeta(const TarnAIModelSyncMeta& meta);
  void persistAtomic(std::string_view data, const std::string& path);
  asio::awaitable<std::vector<TarnAIDiscoveredLocalModel>> discoverFrom(std::string baseURL, std::string path,
                                                                        bool ollama,
                                                                        TarnAIModelCatalogDocument catalog);

  std::string cacheDirectory_;
  std::optional<std::string> remoteURLOverride_;
  std::shared_ptr<platform::HttpTransport> session_;
  Clock clock_;
  std::mutex lock_;
  std::optional<TarnAIModelCatalogDocument> inMemoryDocument_;
  std::optional<TarnAIModelSyncMeta> inMemoryMeta_;
};

}  // namespace tarn
