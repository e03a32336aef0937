/*
 * Runs YouTubeTVService against a stub tool that answers by key and records the arguments and PATH
 * of each run. The operations are coroutines, so await() drives one on the main queue to its end
 * and awaitError() turns its expected failure into a value. Background prefetches and concurrent
 * resolves are instead observed by serving the queue for a while. A manual clock shared with the
 * service decides when a cached stream expires. Counting the recorded runs is how the tests tell a
 * cached answer from a fresh one.
 */
#include "StrevioCore/Services/YouTubeTVService.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "StrevioCore/Models/TVChannelGuideHelper.h"
#include "StrevioCore/Services/YouTubeTVError.h"
#include "StrevioCore/Services/YouTubeTVToolEnvironment.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/StrevioCore/Services/YouTubeTVStub.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using nlohmann::json;
using Service = YouTubeTVService;

// Moves a coroutine's result into storage owned by the caller, which must outlive the task. The
// optional lets T lack a default constructor, and it stays empty if the awaited task throws.
template <typename T>
asio::awaitable<void> storeInto(asio::awaitable<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}

// Runs the operation on the main queue to its end; its error is rethrown here.
template <typename T>
T await(asio::awaitable<T> task) {
  // The local can be passed by pointer because runUntilComplete returns only once the task is
  // over. If the task fails, the rethrow skips the dereference below, so an empty optional is
  // never read.
  std::optional<T> out;
  platform::MainQueue::runUntilComplete(storeInto(std::move(task), &out));
  return std::move(*out);
}

// Returns the YouTubeTVError that the task ends with. Any other exception passes through to the
// test. If nothing is thrown, the failure is recorded first and a value is returned only to
// satisfy the return type, so even a caller expecting ytDlpUnavailable still fails.
template <typename T>
YouTubeTVError awaitError(asio::awaitable<T> task) {
  try {
    await(std::move(task));
  } catch (const YouTubeTVError& error) {
    return error;
  }
  ADD_FAILURE() << "no YouTubeTVError";
  return YouTubeTVError::ytDlpUnavailable();
}

// The default of 300 seconds counts as a long video, so the parser's rule about short clips leaves
// these entries alone.
json entry(const std::string& id, const std::string& channel, double duration = 300) {
  return json{{"id", id}, {"title", "Video " + id}, {"channel", channel}, {"duration", duration}};
}

// Taking a vector makes searchReply({}) an empty entries array; a json parameter would turn the
// same braces into null.
std::string searchReply(const std::vector<json>& entries) {
  return json{{"_type", "playlist"}, {"entries", entries}}.dump();
}

// Its title and channel differ from those of item(), so a test can tell reported values from
// fallbacks.
std::string streamReply(const std::string& id, const std::string& url) {
  return json{{"id", id}, {"title", "Title " + id}, {"channel", "Chan"}, {"duration", 42}, {"url", url}}.dump();
}

std::vector<std::string> ids(const std::vector<TVVideoItem>& videos) {
  std::vector<std::string> out;
  for (const TVVideoItem& video : videos) out.push_back(video.id);
  return out;
}

TVVideoItem item(const std::string& id) { return TVVideoItem(id, "Item " + id, "Item channel", 100); }

// Gives each test its own stub and clock. The clock moves only when a test advances it, so
// resolvedAt can be compared exactly.
class YouTubeTVServiceTests : public strevio::test::LocalizedTextTest {
 protected:
  // The base set-up runs first, and English is chosen after it because some error payloads contain
  // localized text.
  void SetUp() override {
    LocalizedTextTest::SetUp();
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  }

  // Every call creates another service on the same stub and clock. Tests about the cache must
  // therefore hold on to one instance.
  std::shared_ptr<Service> service() { return Service::create(stub_.url(), clock_); }

  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(platform::Date(1'000'000));
  test::YouTubeTVStub stub_;
};

// A service created without a tool address still works as an object: both resolve overloads and
// the search fail with the same error, while prefetchStream simply returns.
TEST_F(YouTubeTVServiceTests, WithoutTheToolEveryOperationSaysSoAndPrefetchDoesNothing) {
  const auto missing = Service::create(std::nullopt, clock_);
  EXPECT_FALSE(missing->isAvailable());
  EXPECT_TRUE(service()->isAvailable());
  EXPECT_EQ(awaitError(missing->searchChannelVideos("music", 10, 0, {})), YouTubeTVError::ytDlpUnavailable());
  EXPECT_EQ(awaitError(missing->resolvePlayableStream(item("abc"))), YouTubeTVError::ytDlpUnavailable());
  EXPECT_EQ(awaitError(missing->resolvePlayableStream(item("abc").watchURL(), "t", "c")),
            YouTubeTVError::ytDlpUnavailable());
  missing->prefetchStream(item("abc"));
  EXPECT_FALSE(missing->cachedStream("abc"));
}

// The count is held between 6 and 40: 0 and -5 give 6, 100 gives 40, and 12 passes unchanged.
TEST_F(YouTubeTVServiceTests, SearchesWithTheClampedCountAndTheDiscoveryQuery) {
  stub_.reply("search", searchReply({entry("a", "A"), entry("b", "B"), entry("c", "C")}));
  const struct {
    int64_t limit;
    int64_t page;
    std::string count;
  } rows[] = {{0, 0, "6"}, {-5, 0, "6"}, {6, 0, "6"}, {12, 3, "12"}, {40, 0, "40"}, {100, 1, "40"}};
  const auto tv = service();
  for (const auto& row : rows) {
    // A stub per row means calls() holds that row's single run and can be compared as a whole.
    test::YouTubeTVStub stub;
    stub.reply("search", searchReply({entry("a", "A")}));
    const auto one = Service::create(stub.url(), clock_);
    EXPECT_EQ(ids(await(one->searchChannelVideos("  synthwave ", row.limit, row.page, {}))),
              std::vector<std::string>{"a"});
    // The keyword goes to the helper with its spaces, and the expectation uses the same helper, so
    // this test does not depend on how the query is worded.
    const std::string discovery = TVChannelGuideHelper::discoveryQuery("  synthwave ", row.page);
    const std::vector<std::vector<std::string>> expected{{"--flat-playlist", "--dump-single-json", "--no-warnings",
                                                          "--ignore-errors", "--socket-timeout", "14",
                                                          "ytsearch" + row.count + ":" + discovery}};
    EXPECT_EQ(stub.calls(), expected) << row.limit;
  }
}

// The error names the keyword exactly as given, whitespace included, and not a discovery query,
// because the search stops before a run is started.
TEST_F(YouTubeTVServiceTests, ABlankKeywordFindsNothingWithoutRunningTheTool) {
  const YouTubeTVError error = awaitError(service()->searchChannelVideos(" \n ", 10, 2, {}));
  EXPECT_EQ(error, YouTubeTVError::noVideosFound(" \n "));
  EXPECT_TRUE(stub_.calls().empty());
}

TEST_F(YouTubeTVServiceTests, ExcludedIdsAreLeftOutUnlessNoneWouldRemain) {
  stub_.reply("search",
              searchReply({entry("a1", "A"), entry("a2", "A"), entry("b1", "B"), entry("a3", "A"), entry("c1", "C")}));
  const auto tv = service();
  // Creators take turns in order of their first video.
  EXPECT_EQ(ids(await(tv->searchChannelVideos("news", 10, 0, {}))),
            (std::vector<std::string>{"a1", "b1", "c1", "a2", "a3"}));
  // Exclusion happens before the creators take turns. With a1 and c1 gone, A still comes first and
  // gives a2, b1, a3; filtering the finished order would give b1, a2, a3. The unknown id "zz" has
  // no effect.
  EXPECT_EQ(ids(await(tv->searchChannelVideos("news", 10, 0, {"a1", "c1", "zz"}))),
            (std::vector<std::string>{"a2", "b1", "a3"}));
  // When every video is excluded, the exclusions are ignored altogether and the full order
  // returns.
  EXPECT_EQ(ids(await(tv->searchChannelVideos("news", 10, 0, {"a1", "a2", "a3", "b1", "c1"}))),
            (std::vector<std::string>{"a1", "b1", "c1", "a2", "a3"}));
}

TEST_F(YouTubeTVServiceTests, NothingUsableInTheOutputNamesTheDiscoveryQuery) {
  const std::string discovery = TVChannelGuideHelper::discoveryQuery("jazz", 1);
  // If the query equalled the keyword, the expectations below could not show which of the two the
  // error carries.
  ASSERT_NE(discovery, "jazz");
  // Output that cannot be parsed is reported like an empty result, as noVideosFound and not as
  // searchFailed.
  for (const std::string& reply :
       {std::string("not json"), searchReply({}), searchReply({json{{"id", "p"}, {"title", "[Private video]"}}})}) {
    stub_.reply("search", reply);
    EXPECT_EQ(awaitError(service()->searchChannelVideos("jazz", 10, 1, {})), YouTubeTVError::noVideosFound(discovery))
        << reply;
  }
}

// A run fails on a nonzero exit, whatever it printed, and also on exit 0 with empty output. The
// message is the trimmed error output, or "exit N" when that is blank.
TEST_F(YouTubeTVServiceTests, AFailedRunCarriesTheStartOfItsErrorOutput) {
  // 500 letters exceed both limits, 180 for a search and 200 for a resolve. The padding must be
  // trimmed before the cut, or it would use up part of the excerpt.
  const std::string longError = "\n  " + std::string(500, 'e') + "  \n";
  const struct {
    const char* name;
    std::string json;
    int exit;
    std::string err;
    std::string searchMessage;
    std::string resolveMessage;
  } rows[] = {
      {"long error", "{}", 1, longError, std::string(180, 'e'), std::string(200, 'e')},
      {"silent failure", "", 1, "", "exit 1", "exit 1"},
      {"blank error", "", 3, " \n\t ", "exit 3", "exit 3"},
      {"empty output", "", 0, "", "exit 0", "exit 0"},
      {"empty output with a warning", "", 0, "WARNING: x", "WARNING: x", "WARNING: x"},
  };
  for (const auto& row : rows) {
    test::YouTubeTVStub stub;
    stub.reply("search", row.json, row.exit, row.err);
    // Searches are answered under "search" and a resolve under its video id, so both operations
    // see the same failing run.
    stub.reply("vid", row.json, row.exit, row.err);
    const auto tv = Service::create(stub.url(), clock_);
    EXPECT_EQ(awaitError(tv->searchChannelVideos("x", 10, 0, {})), YouTubeTVError::searchFailed(row.searchMessage))
        << row.name;
    EXPECT_EQ(awaitError(tv->resolvePlayableStream(item("vid"))),
              YouTubeTVError::streamResolutionFailed(row.resolveMessage))
        << row.name;
    EXPECT_FALSE(tv->cachedStream("vid")) << row.name;
  }
}

// A letter with its accent, a family and a flag each count as one character although they take
// several code points. So 178 letters plus a family and a flag fill a limit of 180 exactly, and
// only "tail" is cut.
TEST_F(YouTubeTVServiceTests, TheErrorExcerptCountsUserPerceivedCharacters) {
  const std::string combining = "e\xCC\x81";  // e + COMBINING ACUTE ACCENT
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string flag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";
  const struct {
    std::string err;
    std::size_t limit;
    std::string expected;
  } rows[] = {
      {std::string(179, 'x') + combining + "tail", 180, std::string(179, 'x') + combining},
      {std::string(178, 'x') + family + flag + "tail", 180, std::string(178, 'x') + family + flag},
      {std::string(199, 'x') + family + "tail", 200, std::string(199, 'x') + family},
      {combining + combining + combining, 2, combining + combining},
      // A broken sequence becomes U+FFFD, a character of its own.
      {std::string(3, 'x') + "\xE2\x80" + "yz", 5, "xxx\xEF\xBF\xBDy"},
  };
  for (const auto& row : rows) {
    // Calling errorExcerpt directly allows limits such as 2 and 5, which the service's own
    // operations do not use.
    tarn::TarnProcessResult result;
    result.exitCode = 1;
    result.stderr = row.err;
    EXPECT_EQ(Service::errorExcerpt(result, row.limit), row.expected) << row.err;
  }
  // Through the tool: the cut keeps the accent with its letter.
  stub_.reply("search", "", 1, "  " + std::string(179, 'x') + combining + "more\n");
  EXPECT_EQ(awaitError(service()->searchChannelVideos("x", 10, 0, {})),
            YouTubeTVError::searchFailed(std::string(179, 'x') + combining));
}

// The variant manifest is chosen over the top-level url, the uploader fills in for the missing
// channel, and the time of resolution comes from the injected clock.
TEST_F(YouTubeTVServiceTests, ResolvesAVideoWithItsCommandLineAndEnvironment) {
  stub_.reply("vid", json{{"id", "vid"},
                          {"title", " Concert "},
                          {"uploader", "Hall"},
                          {"duration", 3600},
                          {"requested_formats", json::array({{{"manifest_url", "https://m/hls_variant/v.m3u8"}},
                                                             {{"manifest_url", "https://m/audio.m3u8"}}})},
                          {"url", "https://top/file.mp4"}}
                         .dump());
  const auto tv = service();
  const ResolvedTVStream stream = await(tv->resolvePlayableStream(item("vid")));
  EXPECT_EQ(stream, ResolvedTVStream("vid", *platform::Url::parse("https://m/hls_variant/v.m3u8"), "Concert", "Hall",
                                     3600, true, clock_->now()));
  // The comparison is exact, so order matters as well. The two adjacent literals after -f join
  // into a single argument, and the watch address built from the id comes last.
  const std::vector<std::vector<std::string>> expected{
      {"--no-warnings", "--no-playlist", "--socket-timeout", "12", "--dump-single-json", "-f",
       "bestvideo[vcodec^=avc1][protocol^=m3u8][height<=1080]+bestaudio[protocol^=m3u8]/best[ext=mp4][vcodec^=avc1]"
       "[acodec!=none]/best[ext=mp4][acodec!=none][vcodec!=none]/best",
       "https://www.youtube.com/watch?v=vid"}};
  EXPECT_EQ(stub_.calls(), expected);
  // getenv may return null, so an unset PATH is passed on as an absent value and not as a null
  // string.
  const char* path = std::getenv("PATH");
  EXPECT_EQ(stub_.paths(), std::vector<std::string>{YouTubeTVToolEnvironment::enrichedPath(
                               path ? std::optional<std::string_view>(path) : std::nullopt)});
  EXPECT_EQ(tv->cachedStream("vid"), stream);
}

TEST_F(YouTubeTVServiceTests, TheToolSeesTheToolFoldersBeforeAPlainPath) {
  const char* saved = std::getenv("PATH");
  const std::string savedPath = saved ? saved : "";
  ::setenv("PATH", "/usr/bin", 1);
  stub_.reply("vid", streamReply("vid", "https://s/v.mp4"));
  const auto tv = service();
  // Every exception is caught inside the lambda so that PATH is restored before anything is
  // checked. Otherwise a failing resolve would leave the changed PATH to later tests in this
  // process.
  const bool resolved = [&] {
    try {
      await(tv->resolvePlayableStream(item("vid")));
      return true;
    } catch (...) {
      return false;
    }
  }();
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(resolved);
  // The inherited path is appended as it stands, so /usr/bin appears twice: once among the tool
  // folders and once at the end.
  EXPECT_EQ(stub_.paths(),
            std::vector<std::string>{
                "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/usr/bin"});
}

TEST_F(YouTubeTVServiceTests, FallsBackToTheItemsTitleAndCreatorAndCachesUnderBothIds) {
  // The reply leaves out title, channel and duration and reports another id than the one asked
  // for, so the fallbacks and both cache keys show up in one resolve.
  stub_.reply("asked", json{{"id", "reported"}, {"url", "https://s/v.mp4"}}.dump());
  const auto tv = service();
  const ResolvedTVStream stream = await(tv->resolvePlayableStream(item("asked")));
  EXPECT_EQ(stream.title(), "Item asked");
  EXPECT_EQ(stream.channelName(), "Item channel");
  EXPECT_EQ(stream.durationSeconds(), 0);
  EXPECT_FALSE(stream.isHLSAdaptive());
  EXPECT_EQ(tv->cachedStream("asked"), stream);
  EXPECT_EQ(tv->cachedStream("reported"), stream);
}

TEST_F(YouTubeTVServiceTests, OutputWithoutAWebAddressFailsAndCachesNothing) {
  const struct {
    const char* key;
    std::string reply;
  } rows[] = {
      {"file", json{{"id", "file"}, {"url", "file:///etc/passwd"}}.dump()},
      {"none", json{{"id", "none"}, {"formats", json::array({{{"ext", "webm"}, {"url", "https://x/w"}}})}}.dump()},
      {"garbage", "<html>"},
  };
  // One service handles all rows. A foreign scheme, a format without usable codecs and text that
  // is not JSON all end in the same message.
  const auto tv = service();
  for (const auto& row : rows) {
    stub_.reply(row.key, row.reply);
    EXPECT_EQ(awaitError(tv->resolvePlayableStream(item(row.key))),
              YouTubeTVError::streamResolutionFailed("No compatible AVPlayer stream URL returned."))
        << row.key;
    EXPECT_FALSE(tv->cachedStream(row.key)) << row.key;
  }
  // The text inside is in the language in force when the resolution failed.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
  EXPECT_EQ(awaitError(tv->resolvePlayableStream(item("file"))),
            YouTubeTVError::streamResolutionFailed("AVPlayer uyumlu akış adresi bulunamadı."));
  // A later rule's web address is taken over a file address.
  stub_.reply(
      "mixed",
      json{{"id", "mixed"},
           {"manifest_url", "file:///tmp/evil.m3u8"},
           {"formats",
            json::array({{{"ext", "mp4"}, {"vcodec", "avc1"}, {"acodec", "mp4a"}, {"url", "https://cdn/ok.mp4"}}})}}
          .dump());
  EXPECT_EQ(await(tv->resolvePlayableStream(item("mixed"))).streamURL().absoluteString(), "https://cdn/ok.mp4");
}

// An ampersand separates parameters in a query, so "abc&list=PL1" would ask for video "abc" with
// an extra list parameter. Such ids, and blank ones, are refused before a run starts.
TEST_F(YouTubeTVServiceTests, AnIdThatCannotFormItsWatchAddressFailsWithoutRunningTheTool) {
  const auto tv = service();
  for (const std::string& id : {std::string(), std::string("  "), std::string("abc&list=PL1"), std::string("&")}) {
    const YouTubeTVError error = awaitError(tv->resolvePlayableStream(item(id)));
    EXPECT_EQ(error.errorCase(), YouTubeTVError::Case::streamResolutionFailed) << id;
    tv->prefetchStream(item(id));
  }
  // prefetchStream works in the background and reports nothing, so the queue is served briefly to
  // let a wrongly started run appear in calls().
  test::serveMainQueueFor(std::chrono::milliseconds(50));
  for (const auto& call : stub_.calls()) ADD_FAILURE() << "ran with " << call.back();
  // The check is not stricter than needed: a space, a # or an = inside an id does not rule it out.
  EXPECT_TRUE(Service::formsWatchAddress(item("dQw4w9WgXcQ")));
  EXPECT_TRUE(Service::formsWatchAddress(item("odd id#1")));
  EXPECT_TRUE(Service::formsWatchAddress(item("a=b")));
}

// All four texts parse as a Url, so parsing alone is not enough and the scheme has to be checked.
// Text such as "--exec=id" would otherwise stand where the tool expects an address and could be
// read as an option.
TEST_F(YouTubeTVServiceTests, AWatchAddressThatIsNotAWebAddressNeverReachesTheTool) {
  const auto tv = service();
  for (const char* text : {"--exec=id", "file:///etc/passwd", "watch?v=abc", "ftp://host/v"}) {
    const std::optional<platform::Url> url = platform::Url::parse(text);
    ASSERT_TRUE(url) << text;
    const YouTubeTVError error = awaitError(tv->resolvePlayableStream(*url, "t", "c"));
    EXPECT_EQ(error.errorCase(), YouTubeTVError::Case::streamResolutionFailed) << text;
    EXPECT_EQ(error.payload(), "\"" + std::string(text) + "\" is not a web address.") << text;
  }
  EXPECT_TRUE(stub_.calls().empty());
}

TEST_F(YouTubeTVServiceTests, ACachedStreamIsServedUntilItIs1500SecondsOld) {
  stub_.reply("vid", streamReply("vid", "https://s/v.mp4"));
  const auto tv = service();
  const ResolvedTVStream first = await(tv->resolvePlayableStream(item("vid")));
  // At 1499 seconds the entry is still served and the run count stays at 1. One more second makes
  // it 1500, which already counts as expired.
  clock_->advance(1499);
  EXPECT_EQ(tv->cachedStream("vid"), first);
  EXPECT_EQ(await(tv->resolvePlayableStream(item("vid"))), first);
  EXPECT_EQ(stub_.calls().size(), 1u);
  clock_->advance(1);
  EXPECT_FALSE(tv->cachedStream("vid"));
  const ResolvedTVStream second = await(tv->resolvePlayableStream(item("vid")));
  EXPECT_EQ(stub_.calls().size(), 2u);
  // The new entry carries the current time, so its age is counted from the second resolve.
  EXPECT_EQ(second.resolvedAt(), clock_->now());
  EXPECT_EQ(tv->cachedStream("vid"), second);
}

TEST_F(YouTubeTVServiceTests, AWatchAddressIsAlwaysResolvedAfresh) {
  stub_.reply("vid", streamReply("vid", "https://s/v.mp4"));
  const auto tv = service();
  await(tv->resolvePlayableStream(item("vid")));
  // This overload skips the cache although the address names the cached id, hence the second run.
  // The reported title also wins over the fallback "t".
  const ResolvedTVStream again =
      await(tv->resolvePlayableStream(*platform::Url::parse("https://www.youtube.com/watch?v=vid"), "t", "c"));
  EXPECT_EQ(again.title(), "Title vid");
  EXPECT_EQ(stub_.calls().size(), 2u);
}

// Resolves already under way are not shared: four requests make four runs. The results are still
// equal, resolvedAt included, because the clock stands still.
TEST_F(YouTubeTVServiceTests, ConcurrentResolvesOfOneIdEachRunTheToolAndAgree) {
  stub_.reply("vid", streamReply("vid", "https://s/v.mp4"));
  // The delay keeps the first run unfinished while the other resolves start, so none of them can
  // find a cached stream.
  stub_.delay("vid", "0.2");
  const auto tv = service();
  constexpr int kResolves = 4;
  // Sized in advance, because the tasks hold pointers to the elements and a growing vector would
  // move them.
  std::vector<std::optional<ResolvedTVStream>> results(kResolves);
  std::vector<platform::MainTask> tasks;
  for (int i = 0; i < kResolves; ++i) {
    tasks.push_back(platform::MainTask::spawn(storeInto(tv->resolvePlayableStream(item("vid")), &results[i])));
  }
  ASSERT_TRUE(test::serveMainQueueUntil([&] {
    for (const auto& task : tasks) {
      if (!task.isFinished()) return false;
    }
    return true;
  }));
  for (int i = 0; i < kResolves; ++i) {
    // The task's error and the presence of a result are checked before the results are compared by
    // value.
    EXPECT_FALSE(tasks[i].error());
    ASSERT_TRUE(results[i]) << i;
    EXPECT_EQ(*results[i], *results[0]);
  }
  EXPECT_EQ(stub_.calls().size(), static_cast<std::size_t>(kResolves));
  EXPECT_EQ(tv->cachedStream("vid"), results[0]);
}

TEST_F(YouTubeTVServiceTests, PrefetchFillsTheCacheInTheBackgroundAndSkipsAFreshEntry) {
  stub_.reply("vid", streamReply("vid", "https://s/v.mp4"));
  stub_.reply("bad", "", 1, "boom");
  const auto tv = service();
  tv->prefetchStream(item("vid"));
  tv->prefetchStream(item("bad"));
  // The two runs may end in either order, so the wait needs both the cached stream and the second
  // recorded call.
  ASSERT_TRUE(
      test::serveMainQueueUntil([&] { return tv->cachedStream("vid").has_value() && stub_.calls().size() == 2; }));
  EXPECT_EQ(tv->cachedStream("vid")->streamURL().absoluteString(), "https://s/v.mp4");
  // A failed prefetch throws nothing to the caller and leaves no entry behind.
  EXPECT_FALSE(tv->cachedStream("bad"));
  tv->prefetchStream(item("vid"));
  // Nothing signals that a prefetch was skipped, so the queue gets 100 milliseconds in which an
  // unwanted third run would show.
  test::serveMainQueueFor(std::chrono::milliseconds(100));
  EXPECT_EQ(stub_.calls().size(), 2u);
  // A fresh entry is then served without a run.
  await(tv->resolvePlayableStream(item("vid")));
  EXPECT_EQ(stub_.calls().size(), 2u);
}

// A launch failure comes through as ProcessLaunchError, not wrapped in a YouTubeTVError, so
// callers of search and resolve have to expect both types. This is why await() is used here and
// not awaitError().
TEST_F(YouTubeTVServiceTests, AToolThatCannotStartReportsTheRunnersOwnError) {
  test::TemporaryDirectory directory;
  const std::string notExecutable = directory.write("yt-dlp", "plain text");
  const auto tv = Service::create(platform::Url::fileURL(notExecutable), clock_);
  EXPECT_THROW(await(tv->searchChannelVideos("x", 10, 0, {})), platform::ProcessLaunchError);
  EXPECT_THROW(await(tv->resolvePlayableStream(item("vid"))), platform::ProcessLaunchError);
  EXPECT_FALSE(tv->cachedStream("vid"));
}

}  // namespace
}  // namespace strevio
