/*
 * Exercises the registry that picks a model catalog from cache or bundle and syncs it over HTTP,
 * and the store that publishes its state to observers. The fixture supplies a temporary home,
 * in-memory defaults, a scripted local HTTP server and a clock the tests move by hand. Registries
 * built in one test share a cache folder, so a file written there by a test or an earlier registry
 * steers the next one. Single coroutines are run to their end on the main queue, while overlapping
 * ones are spawned and the queue is served until a condition holds.
 */
#include "TarnKit/Cloud/TarnAIModelRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Net/CurlHttpTransport.h"
#include "TarnKit/Cloud/TarnAIModelCatalogStore.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using Json = nlohmann::json;
using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpServer;

// Starts from the bundled catalog so that the models are real and the document decodes, then
// overrides the two fields the tests vary. Equal arguments give equal text, which the
// byte-for-byte comparison of the cache file relies on.
std::string catalogText(const std::string& version = "2026.12.1", int ttl = 21600) {
  Json document = *platform::JsonReader::parse(platform::FileIO::readFile(
      strevio::test::sourceDirectory() + "/TarnKit/Resources/TarnKit_TarnKit.bundle/ai-models-default.json"));
  document["catalogVersion"] = version;
  document["ttlSeconds"] = ttl;
  return document.dump(1);
}

// Runs a coroutine from ordinary test code. The wrapper writes into a local optional, so T needs
// no default constructor. The queue must run until the wrapper has ended, because it refers to
// locals of this function and the optional is dereferenced straight afterwards.
template <typename T>
T await(asio::awaitable<T> work) {
  std::optional<T> result;
  auto body = [&]() -> asio::awaitable<void> { result = co_await std::move(work); };
  platform::MainQueue::runUntilComplete(body());
  return std::move(*result);
}

class TarnAIModelRegistryTest : public ::testing::Test {
 protected:
  // Tests write settings such as the catalog address, so the standard defaults are swapped for an
  // in-memory set before each test body runs.
  TarnAIModelRegistryTest() { platform::UserDefaults::replaceStandard(platform::UserDefaults::inMemory()); }
  ~TarnAIModelRegistryTest() override { platform::UserDefaults::replaceStandard(nullptr); }

  // Each call builds a new registry over the same cache folder, which is how a test imitates a
  // restart. The clock lambda reads now_ at the time of each call, so assigning now_ moves time
  // for registries already built. It captures the fixture, so a registry must not outlive the
  // test.
  std::unique_ptr<TarnAIModelRegistry> registry(std::optional<std::string> address = std::nullopt) {
    return std::make_unique<TarnAIModelRegistry>(cache_, address ? address : server_.baseURL() + "/catalog",
                                                 std::make_shared<platform::CurlHttpTransport>(),
                                                 [this] { return now_; });
  }
  void answer(FakeHttpAnswer reply) { server_.script("GET", "/catalog", std::move(reply)); }
  // Counts exact matches of the target, each comparison adding 0 or 1, so requests to the local
  // model endpoints on the same server stay out of the number.
  std::size_t catalogRequests() const {
    std::size_t count = 0;
    for (const auto& request : server_.requests()) count += request.target == "/catalog";
    return count;
  }

  // Must stay above cache_, whose initialiser asks it for a path; members are initialised in the
  // order of their declaration.
  strevio::test::ScopedHome home_;
  std::string cache_ = home_.root().file("cache/AI");
  FakeHttpServer server_;
  platform::Date now_ = *platform::Date::parseISO8601("2026-12-26T12:00:00Z");
};

TEST_F(TarnAIModelRegistryTest, AFirstStartWithNothingUsesTheEmptyDocument) {
  // Without resources the result is a built-in document with no models and a lifetime of 21600 s,
  // which is six hours.
  const auto document = TarnAIModelRegistry::loadBundledFallback(std::nullopt);
  EXPECT_EQ(document.catalogVersion, "fallback");
  EXPECT_EQ(document.ttlSeconds, 21600);
  EXPECT_TRUE(document.models.empty());
  auto reg = registry();
  const auto current = reg->loadCurrent();
  EXPECT_EQ(current.meta.origin, TarnAICatalogOrigin::bundled);
  EXPECT_FALSE(current.meta.etag);
  EXPECT_EQ(current.meta.sourceUrl, server_.baseURL() + "/catalog");
  EXPECT_FALSE(platform::FileIO::exists(cache_)) << "no folder before the first write";
  // The kit's resource, when there is one, serves instead.
  const auto bundled = TarnAIModelRegistry::loadBundledFallback(
      TarnKitResources(strevio::test::sourceDirectory() + "/TarnKit/Resources/TarnKit_TarnKit.bundle"));
  EXPECT_FALSE(bundled.models.empty());
}

// Walks through the cache states in turn: models alone, models with valid meta, models with
// unusable meta, and a catalog with an empty model list. A new registry loads each state from
// disk.
TEST_F(TarnAIModelRegistryTest, TheCacheAndItsMetaDecideTheOrigin) {
  // Loading creates no folder, so the test makes it before placing files there.
  platform::FileIO::createDirectories(cache_);
  platform::FileIO::writeFileAtomically(cache_ + "/models.json", catalogText("cached-1"));
  auto current = registry()->loadCurrent();
  EXPECT_EQ(current.document.catalogVersion, "cached-1");
  EXPECT_EQ(current.meta.origin, TarnAICatalogOrigin::localCache);
  EXPECT_EQ(current.meta.catalogVersion, "cached-1");

  platform::FileIO::writeFileAtomically(cache_ + "/sync-meta.json",
                                        R"({"origin":"remote","sourceUrl":"https://x/y","etag":"\"e1\""})");
  current = registry()->loadCurrent();
  EXPECT_EQ(current.meta.origin, TarnAICatalogOrigin::remote);
  EXPECT_EQ(current.meta.etag, "\"e1\"");
  // Meta read from disk is taken as it stands: the missing version is not filled in from the
  // cached document, although that document says "cached-1".
  EXPECT_FALSE(current.meta.catalogVersion);
  // The three texts fail for different reasons: the origin has the wrong letter case, the source
  // address is missing, and the JSON is cut short. In each case the meta is set aside as a whole
  // and the origin falls back to localCache.
  for (const char* bad : {R"({"origin":"Remote","sourceUrl":"https://x/y"})", R"({"origin":"remote"})", "{"}) {
    platform::FileIO::writeFileAtomically(cache_ + "/sync-meta.json", bad);
    EXPECT_EQ(registry()->loadCurrent().meta.origin, TarnAICatalogOrigin::localCache) << bad;
  }
  // A cache without models counts as none.
  Json empty = *platform::JsonReader::parse(catalogText());
  empty["models"] = Json::array();
  platform::FileIO::writeFileAtomically(cache_ + "/models.json", empty.dump());
  EXPECT_EQ(registry()->loadCurrent().meta.origin, TarnAICatalogOrigin::bundled);
}

// One registry goes through a first download, a check that is too early, a 304, a forced download
// and several failed ones. The steps build on each other, since each relies on the ETag, times and
// version left by the one before.
TEST_F(TarnAIModelRegistryTest, SyncsAreConditionalAndKeptRare) {
  answer({200, catalogText("v2", 60), {{"ETag", "\"abc\""}}});
  auto reg = registry();
  auto result = await(reg->syncIfNeeded(false));
  ASSERT_TRUE(result.updated);
  EXPECT_EQ(result.document.catalogVersion, "v2");
  EXPECT_EQ(result.meta.origin, TarnAICatalogOrigin::remote);
  EXPECT_EQ(result.meta.etag, "\"abc\"");
  EXPECT_EQ(result.meta.lastCheckedAt, "2026-12-26T12:00:00Z");
  EXPECT_EQ(platform::FileIO::readFile(cache_ + "/models.json"), catalogText("v2", 60)) << "kept byte for byte";
  // Pretty-printed with sorted keys, and it reads back as the meta in use.
  const std::string metaText = platform::FileIO::readFile(cache_ + "/sync-meta.json");
  EXPECT_EQ(TarnAIModelSyncMeta::fromJson(*platform::JsonReader::parse(metaText)), result.meta);
  // Searching for a line break, two spaces and the key finds top-level entries in the expected
  // layout. Strictly rising positions then prove the key order, and starting from 0 works because
  // the opening brace comes before the first line break.
  std::size_t last = 0;
  for (const char* key : {"\"catalogVersion\" : ", "\"etag\" : ", "\"lastCheckedAt\" : ", "\"lastSyncedAt\" : ",
                          "\"origin\" : ", "\"sourceUrl\" : "}) {
    const std::size_t at = metaText.find(std::string("\n  ") + key);
    ASSERT_NE(at, std::string::npos) << key << metaText;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  const auto request = server_.requests().back();
  EXPECT_EQ(request.header("User-Agent"), "TarnKit-AICatalog/1.0");
  EXPECT_EQ(request.header("Accept"), "application/json");
  // Nothing has been cached yet, so there is no ETag to make this request conditional.
  EXPECT_FALSE(request.header("If-None-Match"));

  // ttl 60 s: the window is still 300 s.
  now_ = now_.addingTimeInterval(240);
  // Only 240 s have passed. That exceeds the catalog's own 60 s but not the 300 s minimum, so no
  // request goes out.
  EXPECT_FALSE(await(reg->syncIfNeeded(false)).updated);
  EXPECT_EQ(catalogRequests(), 1u);
  // 240 + 61 = 301 s after the first check, just beyond the window.
  now_ = now_.addingTimeInterval(61);
  answer({304, "", {}});
  result = await(reg->syncIfNeeded(false));
  EXPECT_FALSE(result.updated);
  EXPECT_EQ(catalogRequests(), 2u);
  EXPECT_EQ(server_.requests().back().header("If-None-Match"), "\"abc\"");
  // A 304 moves the check time to 12:05:01 but leaves the sync time at 12:00:00, because no new
  // catalog arrived. The next window therefore counts from the check.
  EXPECT_EQ(result.meta.lastCheckedAt, now_.iso8601());
  EXPECT_EQ(result.meta.lastSyncedAt, "2026-12-26T12:00:00Z");
  EXPECT_EQ(result.meta.etag, "\"abc\"");

  // Forced: sent whatever the freshness, never conditional.
  answer({200, catalogText("v3"), {}});
  result = await(reg->syncIfNeeded(true));
  EXPECT_TRUE(result.updated);
  EXPECT_FALSE(server_.requests().back().header("If-None-Match"));
  EXPECT_EQ(result.meta.etag, "\"abc\"") << "an answer without an ETag keeps the old one";

  // A body that does not decode, or has no models, or a failing status changes nothing.
  for (const FakeHttpAnswer& bad : {FakeHttpAnswer{200, "{\"nope\":1}", {}}, FakeHttpAnswer{500, catalogText("v9"), {}},
                                    FakeHttpAnswer{200, "", {}, {}, true}}) {
    answer(bad);
    result = await(reg->syncIfNeeded(true));
    // The 500 answer carries a well-formed v9 catalog, so this also shows that the status rules
    // out a body that would otherwise decode.
    EXPECT_FALSE(result.updated);
    EXPECT_EQ(result.document.catalogVersion, "v3");
  }
  // The file is read again to show that the failed answers left the disk copy alone as well as the
  // returned document.
  EXPECT_EQ(TarnAIModelCatalogDocument::decode(platform::FileIO::readFile(cache_ + "/models.json")).catalogVersion,
            "v3");
}

// The cached catalog lives 21600 s, so a check two hours old (7200 s) is fresh and one seven hours
// old (25200 s) is not. A check time in the future counts as fresh, while one that cannot be
// parsed counts as no check at all.
TEST_F(TarnAIModelRegistryTest, FreshnessFollowsTheCheckTime) {
  platform::FileIO::createDirectories(cache_);
  platform::FileIO::writeFileAtomically(cache_ + "/models.json", catalogText("c", 21600));
  struct Case {
    const char* lastCheckedAt;
    // Whether an unforced sync has to reach the server.
    bool sends;
  };
  const Case cases[] = {
      {"2026-12-26T10:00:00Z", false},   // two hours
      {"2026-12-26T05:00:00Z", true},    // seven hours
      {"2026-12-26T13:00:00Z", false},   // later than now
      {"2026-12-26T11:59:59.5Z", true},  // fractions never parse
      {"yesterday", true},
  };
  // A 304 leaves the cached catalog and its lifetime as they are, so one case does not alter the
  // next.
  answer({304, "", {}});
  for (const Case& c : cases) {
    // The source address differs from the one the registry uses, yet the first case still sends
    // nothing: the check time alone settles freshness here.
    Json meta = {{"origin", "remote"}, {"sourceUrl", "x"}, {"lastCheckedAt", c.lastCheckedAt}};
    platform::FileIO::writeFileAtomically(cache_ + "/sync-meta.json", meta.dump());
    // The server's request log grows over the whole test, so each case is measured as a
    // difference.
    const std::size_t before = catalogRequests();
    await(registry()->syncIfNeeded(false));
    EXPECT_EQ(catalogRequests() - before, c.sends ? 1u : 0u) << c.lastCheckedAt;
  }
  // An address that is no URL sends nothing.
  const std::size_t before = catalogRequests();
  // The sync is forced, so freshness cannot be what holds the request back.
  EXPECT_FALSE(await(registry(std::string("not a url"))->syncIfNeeded(true)).updated);
  EXPECT_EQ(catalogRequests(), before);
}

// The order is argument, environment, stored setting, built-in address. Blank values are passed
// over and the chosen one is trimmed. The variable is unset at the start so that a value from the
// surrounding shell cannot decide the result, and again at the end for later tests.
TEST_F(TarnAIModelRegistryTest, TheCatalogAddressComesFromTheFirstNonBlankSource) {
  ::unsetenv("VEYRA_AI_MODELS_URL");
  EXPECT_EQ(TarnAIModelRegistry::resolvedCatalogURL(std::nullopt), TarnAIModelRegistry::defaultCatalogURL);
  platform::UserDefaults::standard()->set(TarnAIModelRegistry::catalogURLDefaultsKey, " https://defaults/x/ ");
  // The blank argument falls through to the stored setting, which loses its outer spaces but keeps
  // its trailing slash.
  EXPECT_EQ(TarnAIModelRegistry::resolvedCatalogURL(std::string("  ")), "https://defaults/x/");
  ::setenv("VEYRA_AI_MODELS_URL", "\thttps://env/x\n", 1);
  // The stored setting is still present here, so this shows the environment outranking it.
  EXPECT_EQ(TarnAIModelRegistry::resolvedCatalogURL(std::nullopt), "https://env/x");
  EXPECT_EQ(TarnAIModelRegistry::resolvedCatalogURL(std::string("https://override")), "https://override");
  ::unsetenv("VEYRA_AI_MODELS_URL");
}

TEST_F(TarnAIModelRegistryTest, LocalModelsAreMatchedToTheCatalog) {
  platform::FileIO::createDirectories(cache_);
  Json catalog = *platform::JsonReader::parse(catalogText());
  // "llama3.2" is both the bare API name of one model and, behind "ollama/", the id of another.
  catalog["models"][0]["aliases"] = {"llama3.2"};
  platform::FileIO::writeFileAtomically(cache_ + "/models.json", catalog.dump());
  // Of these five entries the one with an empty name is dropped, leaving four. With the two from
  // LM Studio that makes the six expected below, Ollama's first and each list in its server's
  // order.
  server_.script("GET", "/api/tags",
                 {200,
                  R"({"models":[{"name":"llama3.2","size":2019393189},{"name":""},{"name":"mystery:1b","size":-5},
                           {"name":"big","size":1e300},{"name":"frac","size":12.9}]})",
                  {}});
  server_.script("GET", "/v1/models",
                 {200, R"({"data":[{"id":"qwen2.5-coder-7b-instruct"},{"id":"unknown-model"}]})", {}});
  auto reg = registry();
  // Both addresses end in a slash here and have none in the last call of this test; either form
  // must reach the same scripted paths.
  const auto found = await(reg->discoverLocalModels(server_.baseURL() + "/", server_.baseURL() + "/v1/"));
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found[0].id, "ollama/llama3.2");
  EXPECT_EQ(found[0].apiModelId, "llama3.2");
  EXPECT_EQ(found[0].sizeBytes, 2019393189);
  ASSERT_TRUE(found[0].catalogMatch);
  EXPECT_EQ(found[0].catalogMatch->id, "ollama/llama3.2") << "the prefixed name is looked up first";
  EXPECT_EQ(found[0].displayName, found[0].catalogMatch->displayName);
  EXPECT_EQ(found[1].displayName, "mystery:1b (Ollama)");
  EXPECT_FALSE(found[1].sizeBytes) << "a negative size is no size";
  EXPECT_FALSE(found[2].sizeBytes) << "a size beyond the 64-bit range is no size";
  // The fraction is cut off, not rounded: 12.9 becomes 12.
  EXPECT_EQ(found[3].sizeBytes, 12);
  EXPECT_EQ(found[4].providerId, "lmstudio");
  EXPECT_EQ(found[4].id, "lmstudio/qwen2.5-coder-7b-instruct");
  EXPECT_FALSE(found[4].sizeBytes);
  EXPECT_EQ(found[5].displayName, "unknown-model (LM Studio)");
  EXPECT_FALSE(found[5].catalogMatch);

  // One element that is not an object voids Ollama's list; LM Studio is still asked.
  server_.script("GET", "/api/tags", {200, R"({"models":[{"name":"a"},3]})", {}});
  // The well-formed entry "a" is lost with the rest of its list, so the two models come from LM
  // Studio alone.
  EXPECT_EQ(await(reg->discoverLocalModels(server_.baseURL(), server_.baseURL() + "/v1")).size(), 2u);
}

TEST_F(TarnAIModelRegistryTest, SilentLocalServersAreGivenUpWithinTheirTimeOut) {
  // The answer is held for 4000 ms and the whole search must end within 3500 ms, so the test can
  // pass only if the registry stops waiting before the reply comes.
  server_.script("GET", "/api/tags", {200, R"({"models":[]})", {}, std::chrono::milliseconds(4000)});
  const uint16_t closed = FakeHttpServer::closedPort();
  auto reg = registry();
  const auto started = std::chrono::steady_clock::now();
  const auto found =
      await(reg->discoverLocalModels(server_.baseURL(), "http://127.0.0.1:" + std::to_string(closed) + "/v1"));
  EXPECT_TRUE(found.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500));
}

TEST_F(TarnAIModelRegistryTest, TheStoreRunsOneRefreshAtATime) {
  answer({200, catalogText("store-1"), {{"ETag", "\"s\""}}, std::chrono::milliseconds(200)});
  auto reg = registry();
  // The registry is declared before the store and so is destroyed after it.
  TarnAIModelCatalogStore store(*reg);
  // Before any refresh the store shows placeholder meta, with the default address and not the one
  // this registry was given.
  EXPECT_EQ(store.meta.value().origin, TarnAICatalogOrigin::bundled);
  EXPECT_FALSE(store.meta.value().catalogVersion);
  EXPECT_EQ(store.meta.value().sourceUrl, TarnAIModelRegistry::defaultCatalogURL);
  std::vector<std::string> versions;
  auto subscription =
      store.document.subscribe([&](const TarnAIModelCatalogDocument& d) { versions.push_back(d.catalogVersion); });
  // A seeded entry makes it visible if a refresh without discovery were to clear the list.
  store.discoveredLocalModels.set({TarnAIDiscoveredLocalModel{"x", "ollama", "x", "x", std::nullopt, std::nullopt}});

  bool firstDone = false, secondDone = false;
  asio::co_spawn(platform::MainQueue::context(), store.refresh(false, false),
                 [&](std::exception_ptr) { firstDone = true; });
  // Starts while the 200 ms answer holds the first refresh open. It asks for a forced sync and for
  // discovery, yet must cause neither: one request is counted and the seeded model survives.
  asio::co_spawn(platform::MainQueue::context(), store.refresh(true, true),
                 [&](std::exception_ptr) { secondDone = true; });
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return firstDone && secondDone; }));
  EXPECT_EQ(catalogRequests(), 1u) << "the second refresh returned at once";
  EXPECT_FALSE(store.isSyncing.value());
  EXPECT_EQ(store.document.value().catalogVersion, "store-1");
  EXPECT_EQ(store.meta.value().origin, TarnAICatalogOrigin::remote);
  // The cached (fallback) catalog first, then the sync's answer.
  ASSERT_GE(versions.size(), 3u);
  EXPECT_EQ(versions.back(), "store-1");
  EXPECT_EQ(store.discoveredLocalModels.value().size(), 1u) << "not asked to discover: kept";
}

TEST_F(TarnAIModelRegistryTest, ACancelledCallerLeavesTheRefreshToFinishAndClearItsFlag) {
  // The settings card cancels its task when it goes away: the sync must still end and free the store.
  answer({200, catalogText("after-cancel"), {{"ETag", "\"c\""}}, std::chrono::milliseconds(600)});
  auto reg = registry();
  TarnAIModelCatalogStore store(*reg);
  // As the card asks: sync, then look for local servers (none listen on their ports here).
  auto caller = [&store]() -> asio::awaitable<void> { co_await store.refresh(true, true); };
  platform::MainTask task = platform::MainTask::spawn(caller());
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return store.isSyncing.value(); }, std::chrono::seconds(5)));
  // The answer takes 600 ms, so after 150 ms the cancel arrives while the request is still under
  // way.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(150));
  task.cancel();
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return !store.isSyncing.value(); }, std::chrono::seconds(10)))
      << "the refresh was left half-way with the store marked busy";
  EXPECT_EQ(store.document.value().catalogVersion, "after-cancel") << "the shared work ran to its end";
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return task.isFinished(); }, std::chrono::seconds(5)));

  // The store is free again: the next refresh really syncs.
  answer({200, catalogText("next"), {{"ETag", "\"n\""}}, {}});
  bool done = false;
  asio::co_spawn(platform::MainQueue::context(), store.refresh(true, false), [&](std::exception_ptr) { done = true; });
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return done; }, std::chrono::seconds(10)));
  // One request belongs to the cancelled caller's refresh and one to this refresh, so the cancel
  // neither dropped nor repeated a sync.
  EXPECT_EQ(catalogRequests(), 2u);
  EXPECT_EQ(store.document.value().catalogVersion, "next");
}

}  // namespace
}  // namespace tarn
