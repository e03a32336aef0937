/*
 * Serves the catalog from memory and fills that memory from disk or the bundled fallback on the
 * first call. A sync takes a snapshot through loadCurrent, lets syncRequest decide on it whether
 * to ask at all, sends on a worker, and passes the answer with the same snapshot to
 * applySyncResponse. That last step stores document and meta under lock_, first in the files and
 * then in memory. Local discovery only reads the catalog: it asks the two servers in turn and
 * labels what they list with matching catalog entries.
 */
#include "TarnKit/Cloud/TarnAIModelRegistry.h"

#include <cstdlib>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAILocalModelListParser.h"

namespace tarn {
namespace {

// The internet date-time form only: whole seconds, as the meta file writes them. Fractions do not parse.
std::optional<platform::Date> parseCheckTime(const std::string& text) {
  // A nullopt here makes syncRequest act as if no check had been recorded, so an unreadable time
  // leads to a request and not to an endless wait.
  if (text.find('.') != std::string::npos) return std::nullopt;
  return platform::Date::parseISO8601(text);
}

// Cuts slashes at both ends and keeps the inner ones: "/a/b//" gives "a/b". For a text of slashes
// only, start reaches end and the result is empty.
std::string trimmedSlashes(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && text[start] == '/') ++start;
  while (end > start && text[end - 1] == '/') --end;
  return text.substr(start, end - start);
}

// Runs on a worker thread, so it uses only its arguments. Only exceptions derived from
// std::exception are turned into nullopt.
std::optional<platform::HttpResponse> sendQuietly(platform::HttpTransport& session,
                                                  const platform::HttpRequest& request) {
  try {
    return session.send(request);
  } catch (const std::exception&) {
    // Transport failures, time-outs and cancellations all leave the catalog as it is.
    return std::nullopt;
  }
}

}  // namespace

// Only an absent folder selects the default; an empty string is taken as the folder as it stands.
TarnAIModelRegistry::TarnAIModelRegistry(std::optional<std::string> cacheDirectory,
                                         std::optional<std::string> remoteURLOverride,
                                         std::shared_ptr<platform::HttpTransport> session, Clock clock)
    : cacheDirectory_(cacheDirectory ? *cacheDirectory
                                     : platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra/AI")),
      remoteURLOverride_(std::move(remoteURLOverride)),
      session_(std::move(session)),
      clock_(std::move(clock)) {}

// The instance is created once, thread-safely, and never deleted, so it remains usable while other
// static objects are destroyed at exit.
TarnAIModelRegistry& TarnAIModelRegistry::shared() {
  static TarnAIModelRegistry* registry =
      new TarnAIModelRegistry(std::nullopt, std::nullopt, platform::HttpTransport::shared());
  return *registry;
}

std::string TarnAIModelRegistry::modelsFileURL() const {
  return platform::FilePaths::appending(cacheDirectory_, "models.json");
}

std::string TarnAIModelRegistry::metaFileURL() const {
  return platform::FilePaths::appending(cacheDirectory_, "sync-meta.json");
}

std::string TarnAIModelRegistry::resolvedCatalogURL(const std::optional<std::string>& override) {
  std::vector<std::optional<std::string>> candidates;
  candidates.push_back(override);
  // An unset variable adds no candidate. One that is set but blank is added and then skipped by
  // the loop, so the user default still gets its turn.
  if (const char* environment = std::getenv("VEYRA_AI_MODELS_URL")) candidates.emplace_back(environment);
  candidates.push_back(platform::UserDefaults::standard()->string(catalogURLDefaultsKey));
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(*candidate);
    if (!trimmed.empty()) return trimmed;
  }
  return std::string(defaultCatalogURL);
}

// The time comes from the system and not from clock_, since there is no instance here; two calls
// can therefore differ in updatedAt. The 21600 seconds are 6 hours.
TarnAIModelCatalogDocument TarnAIModelRegistry::emptyDocument() {
  TarnAIModelCatalogDocument document;
  document.schemaVersion = 1;
  document.catalogVersion = "fallback";
  document.updatedAt = platform::Date::now().iso8601();
  document.ttlSeconds = 21600;
  document.source = std::string(defaultCatalogURL);
  return document;
}

TarnAIModelCatalogDocument TarnAIModelRegistry::loadBundledFallback(const std::optional<TarnKitResources>& resources) {
  if (resources) {
    if (auto path = resources->pathForResource("ai-models-default", "json")) {
      try {
        // Returned even if it lists no models, unlike the cache file, which loadCurrentLocked
        // drops in that case.
        return TarnAIModelCatalogDocument::decode(platform::FileIO::readFile(*path));
      } catch (const std::exception&) {
        // An unreadable or malformed resource serves as no resource.
      }
    }
  }
  return emptyDocument();
}

TarnAIModelCatalogDocument TarnAIModelRegistry::loadBundledFallback() {
  return loadBundledFallback(TarnKitResources::module());
}

// Takes lock_ itself. The mutex is not recursive, so code that already holds it must call
// loadCurrentLocked instead.
TarnAIModelRegistry::Current TarnAIModelRegistry::loadCurrent() {
  std::lock_guard lock(lock_);
  return loadCurrentLocked();
}

// The caller must hold lock_. The result is a copy, which stays valid after the lock is released
// and does not follow later syncs.
TarnAIModelRegistry::Current TarnAIModelRegistry::loadCurrentLocked() {
  // Both halves must be present; otherwise the files are read, with the lock held throughout.
  if (inMemoryDocument_ && inMemoryMeta_) return {*inMemoryDocument_, *inMemoryMeta_};
  std::optional<TarnAIModelSyncMeta> meta;
  try {
    if (auto value = platform::JsonReader::parse(platform::FileIO::readFile(metaFileURL()))) {
      meta = TarnAIModelSyncMeta::fromJson(*value);
    }
  } catch (const std::exception&) {
    // A broken meta file costs only the meta: the cached document is still tried below.
    meta.reset();
  }
  // Describes a document that has no usable meta of its own. It leaves etag and lastCheckedAt
  // unset, so the next sync sends a plain GET whatever the document's time-to-live says.
  auto madeMeta = [&](const TarnAIModelCatalogDocument& document, TarnAICatalogOrigin origin) {
    TarnAIModelSyncMeta made;
    made.sourceUrl = resolvedCatalogURL(remoteURLOverride_);
    made.catalogVersion = document.catalogVersion;
    made.origin = origin;
    return made;
  };
  std::optional<TarnAIModelCatalogDocument> cached;
  try {
    cached = TarnAIModelCatalogDocument::decode(platform::FileIO::readFile(modelsFileURL()));
    // A catalog without models counts as no cache, the same rule applySyncResponse applies to
    // downloads.
    if (cached->models.empty()) cached.reset();
  } catch (const std::exception&) {
    cached.reset();
  }
  if (cached) {
    if (!meta) meta = madeMeta(*cached, TarnAICatalogOrigin::localCache);
    inMemoryDocument_ = std::move(cached);
  } else {
    inMemoryDocument_ = loadBundledFallback();
    // Replaces even a meta that was read successfully. Its etag belongs to a document that is
    // gone; sent along, it could bring a 304 and leave the fallback in place.
    meta = madeMeta(*inMemoryDocument_, TarnAICatalogOrigin::bundled);
  }
  inMemoryMeta_ = std::move(meta);
  return {*inMemoryDocument_, *inMemoryMeta_};
}

std::optional<platform::HttpRequest> TarnAIModelRegistry::syncRequest(const Current& current,
                                                                      const std::string& address, bool force) const {
  // A forced sync skips the freshness test, as does a meta without a readable check time.
  if (!force && current.meta.lastCheckedAt) {
    if (auto checked = parseCheckTime(*current.meta.lastCheckedAt)) {
      const double elapsed = clock_().timeIntervalSince(*checked);
      // The document's time-to-live is raised to at least 300 s. With 21600, a check 7200 s ago
      // means no request; with 60, a check 100 s ago still counts as fresh, because the window is
      // 300.
      const double window = static_cast<double>(std::max<int64_t>(current.document.ttlSeconds, 300));
      if (elapsed < window) return std::nullopt;
    }
  }
  if (!platform::Url::parse(address)) return std::nullopt;
  platform::HttpRequest request;
  request.method = "GET";
  request.url = address;
  request.timeoutSeconds = catalogTimeoutSeconds;
  request.headers = {{"Accept", "application/json"}, {"User-Agent", "TarnKit-AICatalog/1.0"}};
  // Without the etag the server has nothing to answer 304 to, so force fetches the whole catalog
  // again.
  if (!force && current.meta.etag && !current.meta.etag->empty()) {
    request.headers.emplace_back("If-None-Match", *current.meta.etag);
  }
  return request;
}

// Takes lock_ itself, so the caller must not hold it. Failures return the caller's snapshot with
// updated false.
TarnAIModelRegistry::SyncResult TarnAIModelRegistry::applySyncResponse(
    const Current& current, const std::string& address, const std::string& checkTime,
    const std::optional<platform::HttpResponse>& response) {
  const SyncResult unchanged{current.document, current.meta, false};
  // lastCheckedAt stays as it was, here and on the other failures, so a failed attempt does not
  // start a new freshness window and the next call may try again at once.
  if (!response) return unchanged;
  // Has to come before the range test, which would treat 304 as a failure. The catalog is
  // confirmed: the check time moves on and opens a new window, while lastSyncedAt and the etag
  // keep their values.
  if (response->status == 304) {
    TarnAIModelSyncMeta meta = current.meta;
    meta.lastCheckedAt = checkTime;
    meta.sourceUrl = address;
    std::lock_guard lock(lock_);
    persistMeta(meta);
    inMemoryMeta_ = meta;
    return {current.document, meta, false};
  }
  if (response->status < 200 || response->status > 299) return unchanged;
  // The body is decoded and checked for models before anything is stored, so a bad answer touches
  // neither the files nor memory.
  std::optional<TarnAIModelCatalogDocument> document;
  try {
    document = TarnAIModelCatalogDocument::decode(response->body);
  } catch (const std::exception&) {
    return unchanged;
  }
  if (document->models.empty()) return unchanged;

  TarnAIModelSyncMeta meta;
  meta.etag = response->header("ETag") ? response->header("ETag") : current.meta.etag;
  meta.lastSyncedAt = checkTime;
  meta.lastCheckedAt = checkTime;
  meta.sourceUrl = address;
  meta.catalogVersion = document->catalogVersion;
  meta.origin = TarnAICatalogOrigin::remote;
  // Held over both files and both memory fields, so that loadCurrent cannot pair the new document
  // with the old meta.
  std::lock_guard lock(lock_);
  // Writes the body as received, not a re-encoded document. It goes before the meta: if the
  // process ends in between, the old etag merely causes another download, whereas a new etag
  // beside an old document could have a 304 confirm the wrong one.
  persistAtomic(response->body, modelsFileURL());
  persistMeta(meta);
  inMemoryDocument_ = *document;
  inMemoryMeta_ = meta;
  return {*document, meta, true};
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<TarnAIModelRegistry::SyncResult> TarnAIModelRegistry::syncIfNeeded(bool force) {
  // A copy held in the coroutine frame; the lock is already released when the coroutine suspends
  // below.
  const Current current = loadCurrent();
  // Resolved anew for each sync, so a changed variable or user default takes effect without a
  // restart. The same text is recorded as sourceUrl.
  const std::string address = resolvedCatalogURL(remoteURLOverride_);
  const std::optional<platform::HttpRequest> request = syncRequest(current, address, force);
  if (!request) co_return SyncResult{current.document, current.meta, false};
  // Taken before the request goes out.
  const std::string checkTime = clock_().iso8601();
  auto session = session_;
  // The task owns its transport reference and request, so the worker reads neither the registry
  // nor this frame.
  auto send = [session, request = *request] { return sendQuietly(*session, request); };
  const std::optional<platform::HttpResponse> response = co_await platform::runOnWorker(std::move(send));
  // Uses this after the suspension, so the registry must outlive a running sync.
  co_return applySyncResponse(current, address, checkTime, response);
}
#pragma GCC diagnostic pop

// Both callers hold lock_. If the meta cannot be turned into JSON text, the previous file stays.
void TarnAIModelRegistry::persistMeta(const TarnAIModelSyncMeta& meta) {
  std::string text;
  try {
    text = platform::JsonWriter::write(meta.toJson(), platform::JsonStyle::pretty);
  } catch (const std::exception&) {
    return;
  }
  persistAtomic(text, metaFileURL());
}

void TarnAIModelRegistry::persistAtomic(std::string_view data, const std::string& path) {
  try {
    // Done on each write, because the constructor creates no folder and it may have been removed
    // since.
    platform::FileIO::createDirectories(cacheDirectory_);
    platform::FileIO::writeFileAtomically(path, data);
  } catch (const std::exception&) {
    // The cache is a convenience: memory keeps the new values, the next sync writes again.
  }
}

// Takes its arguments by value because they must live on in the frame across the suspension. A bad
// address, a failed request, a status outside 200 to 299 and an unreadable body all give an empty
// list.
asio::awaitable<std::vector<TarnAIDiscoveredLocalModel>> TarnAIModelRegistry::discoverFrom(
    std::string baseURL, std::string path, bool ollama, TarnAIModelCatalogDocument catalog) {
  std::vector<TarnAIDiscoveredLocalModel> found;
  // The base loses its end slashes and path brings its own leading one, so exactly one stands at
  // the join.
  const std::string address = trimmedSlashes(baseURL) + path;
  if (!platform::Url::parse(address)) co_return found;
  platform::HttpRequest request;
  request.method = "GET";
  request.url = address;
  request.timeoutSeconds = localServerTimeoutSeconds;
  auto session = session_;
  auto send = [session, request] { return sendQuietly(*session, request); };
  const std::optional<platform::HttpResponse> response = co_await platform::runOnWorker(std::move(send));
  if (!response || response->status < 200 || response->status > 299) co_return found;
  const auto entries = ollama ? TarnAILocalModelListParser::parseOllamaTags(response->body)
                              : TarnAILocalModelListParser::parseLMStudioModels(response->body);
  if (!entries) co_return found;
  const std::string prefix = ollama ? "ollama/" : "lmstudio/";
  for (const auto& entry : *entries) {
    // Tries the prefixed id first, then the bare name: "llama3.2" from Ollama is looked up as
    // "ollama/llama3.2", then as "llama3.2". The pointer is used only while catalog, this
    // coroutine's own copy, is alive; the match is copied into the result below.
    const TarnAIModelSpec* match = catalog.model(prefix + entry.name);
    if (!match) match = catalog.model(entry.name);
    TarnAIDiscoveredLocalModel model;
    model.id = prefix + entry.name;
    model.providerId = ollama ? "ollama" : "lmstudio";
    model.apiModelId = entry.name;
    // Without a match, "phi" is shown as "phi (Ollama)" or "phi (LM Studio)".
    model.displayName = match ? match->displayName : entry.name + (ollama ? " (Ollama)" : " (LM Studio)");
    if (ollama) model.sizeBytes = entry.sizeBytes;
    if (match) model.catalogMatch = *match;
    found.push_back(std::move(model));
  }
  co_return found;
}

asio::awaitable<std::vector<TarnAIDiscoveredLocalModel>> TarnAIModelRegistry::discoverLocalModels(
    std::string ollamaBaseURL, std::string lmStudioBaseURL) {
  const TarnAIModelCatalogDocument catalog = loadCurrent().document;
  std::vector<TarnAIDiscoveredLocalModel> models = co_await discoverFrom(ollamaBaseURL, "/api/tags", true, catalog);
  std::vector<TarnAIDiscoveredLocalModel> studio = co_await discoverFrom(lmStudioBaseURL, "/models", false, catalog);
  models.insert(models.end(), std::make_move_iterator(studio.begin()), std::make_move_iterator(studio.end()));
  co_return models;
}

}  // namespace tarn
