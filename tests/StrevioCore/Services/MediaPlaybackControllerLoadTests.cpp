// The load pipeline on the simulated player with a scripted live bridge: the decision table, resume
// positions, the hint texts, the item status and end observers, the one-time fallback, the bridge
// callbacks and their gate, retry, the manual bridge start, the growth refresh and the log lines.
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Player/SimulatedPlayerBackend.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "tests/StrevioCore/Services/FakeLiveBridge.h"
#include "tests/StrevioCore/Services/MediaPlaybackControllerTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Access = MediaPlaybackControllerTestAccess;
using platform::PlayerItemStatus;
using platform::SimulatedPlayerBackend;
using platform::Url;
using test::FakeLiveBridge;

// Checks the decisions of load() without a real player or network: SimulatedPlayerBackend records
// calls and plays item scripts, while FakeLiveBridge records starts and lets a test fire the
// bridge callbacks by hand. A test loads an item, then looks at what was set at once, or finishes
// the item and serves the main queue until the observers have run. The load ID ties this together:
// reports from an item, a probe or a bridge session count only while their load is current.
// Controllers made in one test share the player, the log file and errors_, while bridge_ follows
// the latest makeController().
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One JSON line of the log, reduced to the fields the tests compare. A field that is absent reads
// as an empty string.
struct LogLine {
  std::string level;
  std::string category;
  std::string message;
};

// A top-level MP4 box: 32-bit size, type, payload.
std::string box(std::string_view type, std::string_view payload, std::optional<uint32_t> declaredSize = std::nullopt) {
  // declaredSize changes only the number in the header, not the payload that is written, so a box
  // can claim more than the file holds. Without it the size is the 8 header bytes plus the
  // payload: 64 payload bytes give 72.
  const uint32_t size = declaredSize ? *declaredSize : static_cast<uint32_t>(8 + payload.size());
  std::string bytes;
  // MP4 sizes are big-endian. Shifting by 24, 16, 8 and 0 writes the highest byte first, so 72
  // becomes 00 00 00 48.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((size >> shift) & 0xFF));
  bytes.append(type);
  bytes.append(payload);
  return bytes;
}

// The length 16 is passed because the literal contains zero bytes; without it the string would end
// after the first "isom".
std::string ftyp() { return box("ftyp", std::string("isom\0\0\x02\0isomiso2", 16)); }

// Builds a bridge status in which only the buffered length, the logical size and the container
// vary. The other fields, the update time among them, are fixed, so two calls with equal arguments
// give equal values; the test that mirrors the bridge state depends on this.
PartialBridgeLiveStatus liveStatus(double buffered, int64_t logicalSize, std::string container = "MKV") {
  return PartialBridgeLiveStatus{.sessionID = "0123456789ab",
                                 .sourceURL = Url::fileURL("/media/source.mkv"),
                                 .playlistURL = Url::parse("http://127.0.0.1:9/s/index.m3u8").value(),
                                 .reason = PartialMediaBridgeReason::nonNativeLocalContainer,
                                 .profile = BridgeEncodingProfile::copyH264MPEGTS,
                                 .containerLabel = std::move(container),
                                 .logicalSizeBytes = logicalSize,
                                 .downloadedFraction = std::nullopt,
                                 .bufferedDurationSeconds = buffered,
                                 .updatedAt = platform::Date(0)};
}

class MediaPlaybackControllerLoadTests : public testing::Test {
 protected:
  MediaPlaybackControllerLoadTests() {
    // The compared texts depend on a language setting shared by the whole process. It is set here
    // and again in the destructor, so a Turkish test that stops at a failed assertion does not
    // pass its language on.
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
    logger_ = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(logFolder(), true),
                                                    tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                    tarn::TarnAppLogger::VersionProvider{});
  }
  ~MediaPlaybackControllerLoadTests() override { tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en); }

  std::string logFolder() const { return home_.root().path() + "/logs"; }

  // A controller on the simulated player and a scripted bridge; with ffmpeg unless told otherwise.
  std::unique_ptr<MediaPlaybackController> makeController(bool withFFmpeg = true,
                                                          std::optional<Url> ffprobe = std::nullopt) {
    std::optional<Url> ffmpeg;
    if (withFFmpeg) ffmpeg = Url::fileURL("/opt/tools/ffmpeg");
    auto bridge = std::make_unique<FakeLiveBridge>(ffmpeg, ffprobe);
    // The raw pointer is taken before the bridge moves into the options. It is valid only while
    // the controller returned here lives, and the next makeController() call points it at another
    // bridge.
    bridge_ = bridge.get();
    MediaPlaybackController::Options options;
    options.ffmpegURL = ffmpeg;
    options.ffprobeURL = ffprobe;
    // The player belongs to the fixture, so its recorded calls carry over when a test makes
    // several controllers.
    options.player = player_;
    options.logger = logger_;
    options.liveBridge = std::move(bridge);
    auto controller = std::make_unique<MediaPlaybackController>(std::move(options));
    // The handlers refer to the fixture, which outlives the controller because tests keep the
    // controller in a local variable.
    controller->onError = [this](const std::string& text) { errors_.push_back(text); };
    controller->onPlaybackEnded = [this] { ++endings_; };
    return controller;
  }

  Url write(const std::string& name, std::string_view bytes) { return Url::fileURL(home_.root().write(name, bytes)); }
  // Bytes the preflight cannot place: the extension decides.
  Url plainFile(const std::string& name) { return write(name, std::string(4096, 'x')); }
  // An MP4 whose index has not arrived: ftyp, then a media box that runs past the end of the file.
  Url mp4WithoutIndex(const std::string& name) {
    // The header of mdat claims 1 << 20 = 1,048,576 bytes, but the whole file has 24 + 4,008 =
    // 4,032. It ends inside the media box, with no moov before it.
    return write(name, ftyp() + box("mdat", std::string(4000, '\x11'), 1 << 20));
  }
  // An MP4 with its index, still being written: the media box runs past the end.
  Url growingMP4(const std::string& name) {
    // Here moov stands before mdat, so the index is in the file. The file has 24 + 72 + 4,008 =
    // 4,104 bytes and still ends far short of what mdat claims.
    return write(name, ftyp() + box("moov", std::string(64, '\0')) + box("mdat", std::string(4000, '\x11'), 1 << 20));
  }

  // The duration is the length stored with the item; load() publishes it before the player has
  // reported one.
  static StrevioMediaItem item(const Url& url, double duration = 0) {
    return StrevioMediaItem(platform::Uuid(), std::nullopt, url, std::nullopt, duration, 0, platform::Date(0));
  }

  // Serves the queue for a fixed 30 ms, for tests that expect nothing to change. Where something
  // has to happen, serveUntil() is used, as it waits for the condition itself.
  void settle() { test::serveMainQueueFor(std::chrono::milliseconds(30)); }
  bool serveUntil(const std::function<bool()>& condition) {
    return test::serveMainQueueUntil(condition, std::chrono::seconds(10));
  }

  // Reads the log from its start on every call, so the result also holds lines written by earlier
  // controllers of the same test.
  std::vector<LogLine> logLines() const {
    std::vector<LogLine> lines;
    std::ifstream file(logFolder() + "/strevio.log");
    std::string line;
    while (std::getline(file, line)) {
      // With exceptions turned off, a line that cannot be parsed gives a discarded value. That is
      // not an object, so the next check skips it.
      const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
      if (!value.is_object()) continue;
      lines.push_back(LogLine{value.value("level", ""), value.value("category", ""), value.value("message", "")});
    }
    return lines;
  }
  // The messages logged in the category at the level.
  std::vector<std::string> logged(const std::string& level) const {
    std::vector<std::string> messages;
    for (const LogLine& line : logLines()) {
      if (line.category == "playback" && line.level == level) messages.push_back(line.message);
    }
    return messages;
  }

  // Looks for one recorded call by its full text. Neither its place in the list nor how often it
  // occurs is checked.
  bool calledPlayer(const std::string& line) const {
    for (const std::string& call : player_->calls()) {
      if (call == line) return true;
    }
    return false;
  }

  test::ScopedHome home_;
  std::shared_ptr<tarn::TarnAppLogger> logger_;
  std::shared_ptr<SimulatedPlayerBackend> player_ = std::make_shared<SimulatedPlayerBackend>();
  FakeLiveBridge* bridge_ = nullptr;
  std::vector<std::string> errors_;
  int endings_ = 0;
};

TEST_F(MediaPlaybackControllerLoadTests, StartsEachLoadWithAFreshGenerationAndResetState) {
  auto controller = makeController();
  const Url url = plainFile("film.mp4");
  Access::setErrorMessage(*controller, std::string("old"));
  const platform::Uuid before = Access::activeLoadID(*controller);
  // The count is taken first because only the difference matters: load() stops the bridge exactly
  // once, whatever was stopped before.
  const int stopsBefore = bridge_->stopCount;
  controller->load(item(url, 42), 3, false, false);

  EXPECT_NE(Access::activeLoadID(*controller), before);
  EXPECT_EQ(bridge_->stopCount, stopsBefore + 1);
  EXPECT_EQ(controller->currentItem()->url, url);
  EXPECT_EQ(controller->duration(), 42);
  EXPECT_EQ(controller->currentTime(), 3);
  EXPECT_FALSE(controller->errorMessage());
  EXPECT_FALSE(controller->activeDiagnostic());
  ASSERT_TRUE(controller->preflightReport());
  EXPECT_EQ(controller->preflightReport()->url, url);
  // For a native file the record comes from an inspection that reports later, and the queue has
  // not been served since load().
  EXPECT_FALSE(controller->technicalInfo());
  EXPECT_EQ(Access::lastRequestedResumeAt(*controller), 3);
  EXPECT_FALSE(Access::lastRequestedAutoPlay(*controller));
  EXPECT_FALSE(Access::pendingBridgeLoadID(*controller));
  EXPECT_FALSE(Access::didAttemptFallbackBridge(*controller));
  EXPECT_TRUE(Access::hasItemObservers(*controller));
}

TEST_F(MediaPlaybackControllerLoadTests, PublishesTheResumePositionAndSeeksOnlyAboveHalfASecond) {
  // Missing, negative and NaN positions are all published as 0. The limit for seeking is
  // exclusive: 0.5 is published without a seek, while 0.51 is published and sought.
  const struct {
    std::optional<double> resumeAt;
    double published;
    bool seeks;
  } rows[] = {
      {std::nullopt, 0, false}, {-3, 0, false}, {kNaN, 0, false}, {0.5, 0.5, false}, {0.51, 0.51, true}, {12, 12, true},
  };
  auto controller = makeController();
  const Url url = plainFile("film.mp4");
  for (const auto& row : rows) {
    player_->clearCalls();
    // The rows share one player, so a seek is recognised by the count growing by one.
    const std::size_t seeksBefore = player_->seeks().size();
    controller->load(item(url), row.resumeAt, true, false);
    EXPECT_EQ(controller->currentTime(), row.published);
    if (row.seeks) {
      ASSERT_EQ(player_->seeks().size(), seeksBefore + 1);
      EXPECT_EQ(player_->seeks().back(), (SimulatedPlayerBackend::Seek{*row.resumeAt, 0, 0}));
    } else {
      EXPECT_EQ(player_->seeks().size(), seeksBefore);
    }
  }
}

TEST_F(MediaPlaybackControllerLoadTests, AttachesANativeLocalFileAndPublishesWhatTheItemReports) {
  auto controller = makeController();
  const Url url = plainFile("Holiday Film.mp4");
  platform::SimulatedPlayerItemScript script;
  script.duration = 95;
  player_->script(url, script);
  // Volume and mute are set before the load, so that the expected calls show load() applying them
  // again once the new item is attached.
  controller->setVolume(0.5);
  controller->setMuted(true);
  // Drops the calls made by the two setters, so the recorded list begins with load().
  player_->clearCalls();

  controller->load(item(url), std::nullopt, true, false);
  // The order is part of the contract: the old item is paused and removed before the new one is
  // made, the pitch algorithm is set before the item is attached, and volume, mute and rate follow
  // once it is current.
  const std::vector<std::string> expected{
      "pause()",
      "replaceCurrentItem(none)",
      "makeItem(" + url.absoluteString() + ", precise=true)",
      "item.setAudioTimePitchAlgorithm(spectral)",
      "replaceCurrentItem(" + url.absoluteString() + ")",
      "setVolume(0.5)",
      "setMuted(true)",
      "playImmediately(1)",
  };
  // Only the first eight calls are compared. std::min keeps the range inside the list when fewer
  // were recorded, so a short list fails the comparison without reading past its end.
  EXPECT_EQ(std::vector<std::string>(player_->calls().begin(),
                                     player_->calls().begin() + std::min(player_->calls().size(), expected.size())),
            expected);
  EXPECT_TRUE(controller->isPlaying());
  EXPECT_FALSE(bridge_->starts.size());
  EXPECT_FALSE(controller->technicalInfo());

  // The inspection publishes a record for the file.
  ASSERT_TRUE(serveUntil([&] { return controller->technicalInfo().has_value(); }));
  EXPECT_EQ(controller->technicalInfo()->container(), "MP4");

  // Loading finishes only now, so the item's status observer is what brings the scripted 95
  // seconds; until then the duration is the 0 that load() took from the item.
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(serveUntil([&] { return controller->duration() == 95; }));
  EXPECT_EQ(controller->currentItem()->durationSeconds, 95);
  EXPECT_FALSE(controller->errorMessage());
  // The line is written when the item is attached and not again when it becomes ready, so there is
  // one entry. The name stands without its extension.
  EXPECT_EQ(logged("info"), std::vector<std::string>{"Loaded media: Holiday Film (local)"});
}

TEST_F(MediaPlaybackControllerLoadTests, WithoutAutoPlayPausesTheAttachedItem) {
  auto controller = makeController();
  const Url url = plainFile("film.mp4");
  controller->load(item(url), std::nullopt, false, false);
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_EQ(player_->calls().back(), "pause()");
}

TEST_F(MediaPlaybackControllerLoadTests, PicksTheRoadOfALocalFileFromThePlanAndTheAutoBridgeFlag) {
  // The flag decides for show.mkv: without it the load ends in the hint, with it the bridge
  // starts. The .part file is bridged with either value, and the growing MP4 is bridged although
  // the flag is off.
  const struct {
    std::string name;
    int kind;  // 0 plain, 1 growing MP4
    bool autoLiveBridge;
    bool startsBridge;
    std::optional<PartialMediaBridgeReason> reason;
  } rows[] = {
      {"show.mkv", 0, false, false, std::nullopt},
      {"show.mkv", 0, true, true, PartialMediaBridgeReason::nonNativeLocalContainer},
      {"show.mkv.part", 0, false, true, PartialMediaBridgeReason::incompleteDownloadExtension},
      {"show.mkv.part", 0, true, true, PartialMediaBridgeReason::incompleteDownloadExtension},
      {"growing.mp4", 1, false, true, PartialMediaBridgeReason::activelyGrowingFile},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name + (row.autoLiveBridge ? " auto" : " manual"));
    auto controller = makeController();
    // Errors collect over the rows, so the hint of the first row would otherwise show up in the
    // later ones.
    errors_.clear();
    const Url url = row.kind == 1 ? growingMP4(row.name) : plainFile(row.name);
    controller->load(item(url), 7, false, row.autoLiveBridge);
    ASSERT_TRUE(controller->preflightReport());
    const PartialMediaPreflightReport report = *controller->preflightReport();
    ASSERT_TRUE(controller->technicalInfo());
    EXPECT_EQ(controller->technicalInfo()->container(), report.effectiveContainerLabel());
    EXPECT_EQ(controller->technicalInfo()->fileSizeBytes(), report.logicalSizeBytes);
    // The placeholder is marked unsupported only where the load stops at the hint. Once the bridge
    // takes the file, the same container is not marked.
    EXPECT_EQ(controller->technicalInfo()->isUnsupportedContainer(), !row.startsBridge);
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_FALSE(controller->activeDiagnostic());
    // Holds on both ways: the hint attaches nothing, and the bridge has no playlist yet.
    EXPECT_TRUE(player_->currentItem() == nullptr);
    if (row.startsBridge) {
      ASSERT_EQ(bridge_->starts.size(), 1u);
      EXPECT_EQ(bridge_->starts[0].sourceURL, url);
      EXPECT_EQ(bridge_->starts[0].reason, *row.reason);
      EXPECT_EQ(bridge_->starts[0].preflight, report);
      EXPECT_TRUE(controller->isBuffering());
      EXPECT_FALSE(controller->errorMessage());
      // The bridge callbacks are let through while the pending ID is set for the current load. The
      // position 7 and the autoplay choice are kept beside it until the playlist is ready to be
      // attached.
      EXPECT_EQ(Access::pendingBridgeLoadID(*controller), Access::activeLoadID(*controller));
      EXPECT_EQ(Access::pendingBridgeResumeSeconds(*controller), 7);
      EXPECT_FALSE(Access::pendingBridgeAutoPlay(*controller));
      EXPECT_TRUE(errors_.empty());
    } else {
      EXPECT_TRUE(bridge_->starts.empty());
      EXPECT_FALSE(controller->isBuffering());
      ASSERT_TRUE(controller->errorMessage());
      EXPECT_EQ(*controller->errorMessage(),
                ".MKV requires remuxing for native AVPlayer HDR playback. Click 'Lossless Remux to MP4' in the "
                "sidebar.");
      EXPECT_EQ(errors_, std::vector<std::string>{*controller->errorMessage()});
      EXPECT_FALSE(Access::pendingBridgeLoadID(*controller));
    }
  }
}

TEST_F(MediaPlaybackControllerLoadTests, WordsTheUnsupportedContainerHintByLanguageAndFFmpeg) {
  const struct {
    tarn::TarnLanguage language;
    bool withFFmpeg;
    std::string text;
  } rows[] = {
      {tarn::TarnLanguage::en, true,
       ".MKV requires remuxing for native AVPlayer HDR playback. Click 'Lossless Remux to MP4' in the sidebar."},
      {tarn::TarnLanguage::tr, true,
       ".MKV kapsayıcısı doğal AVPlayer HDR oynatımı için remux gerektiriyor. Sağ panelden 'MP4'e Kayıpsız Remux' "
       "düğmesine tıklayın."},
  };
  for (const auto& row : rows) {
    tarn::TarnLanguage::setCurrent(row.language);
    auto controller = makeController(row.withFFmpeg);
    // The bridge flag is off, which is what leads an MKV to the hint when ffmpeg is there.
    controller->load(item(plainFile("show.mkv")), std::nullopt, true, false);
    ASSERT_TRUE(controller->errorMessage());
    EXPECT_EQ(*controller->errorMessage(), row.text);
  }
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  // Without ffmpeg the preflight blocks an MKV, so the install wording is reached through the static.
  EXPECT_EQ(Access::unsupportedContainerMessage("mkv", false),
            ".MKV is not natively supported by AVPlayer. Install ffmpeg (`brew install ffmpeg`) for 1-click lossless "
            "remux.");
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
  EXPECT_EQ(Access::unsupportedContainerMessage("mkv", false),
            ".MKV doğal olarak desteklenmiyor. Tek tık kayıpsız remux için `brew install ffmpeg` kurabilirsiniz.");
  // Six characters cover the dot that is put in front, the extension in capitals and the space
  // after it; the rest of the text is compared above.
  EXPECT_EQ(Access::unsupportedContainerMessage("webm", true).substr(0, 6), ".WEBM ");
}

TEST_F(MediaPlaybackControllerLoadTests, ReplacesTheUnsupportedPlaceholderWithTheFFprobeRecordOfTheCurrentLoad) {
  // A shell script takes the place of ffprobe and prints one fixed video stream, so the answer of
  // the probe is known: 640 by 360 at 25 frames per second.
  const std::string script = home_.root().write(
      "ffprobe",
      "#!/bin/sh\necho '{\"streams\":[{\"codec_type\":\"video\",\"codec_name\":\"hevc\",\"width\":640,"
      "\"height\":360,\"r_frame_rate\":\"25/1\"}]}'\n");
  // The file has to be executable before the controller can run it as a program.
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  auto controller = makeController(true, Url::fileURL(script));
  controller->load(item(plainFile("show.mkv")), std::nullopt, true, false);
  ASSERT_TRUE(controller->technicalInfo());
  // Width 0 belongs to the placeholder that load() sets at once; the probe's record replaces it
  // while the queue is served.
  EXPECT_EQ(controller->technicalInfo()->width(), 0);
  ASSERT_TRUE(serveUntil([&] { return controller->technicalInfo()->width() == 640; }));
  EXPECT_EQ(controller->technicalInfo()->height(), 360);

  // A probe that lands after a newer load is dropped.
  controller->load(item(plainFile("other.mkv")), std::nullopt, true, false);
  // Follows without serving the queue in between, so the probe of other.mkv can only report to a
  // load that is no longer current.
  controller->load(item(plainFile("third.mp4")), std::nullopt, false, false);
  // Long enough for the script and the inspection to finish; the probe's record must not land.
  test::serveMainQueueFor(std::chrono::milliseconds(500));
  ASSERT_TRUE(controller->technicalInfo());
  EXPECT_EQ(controller->technicalInfo()->container(), "MP4");
  // A width of 640 here would mean that the late probe had overwritten the record of the newer
  // load.
  EXPECT_EQ(controller->technicalInfo()->width(), 0);
}

TEST_F(MediaPlaybackControllerLoadTests, BlocksALocalMP4WithoutItsIndexWithThePreflightDiagnostic) {
  auto controller = makeController();
  const Url url = mp4WithoutIndex("recording.mp4");
  // Autoplay and the bridge flag are both on, so the empty player and the empty list of starts
  // below come from the block and not from the arguments.
  controller->load(item(url), std::nullopt, true, true);
  ASSERT_TRUE(controller->activeDiagnostic());
  const PartialMediaDiagnostic d = *controller->activeDiagnostic();
  EXPECT_EQ(d.code, PartialMediaDiagnosticCode::moovAtomMissing);
  EXPECT_EQ(controller->errorMessage(), d.title + "\n" + d.measuredCause);
  EXPECT_EQ(errors_, std::vector<std::string>{d.title + "\n" + d.measuredCause});
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_FALSE(controller->isBuffering());
  EXPECT_TRUE(bridge_->starts.empty());
  EXPECT_TRUE(player_->currentItem() == nullptr);
  ASSERT_TRUE(controller->technicalInfo());
  EXPECT_EQ(controller->technicalInfo()->container(), controller->preflightReport()->effectiveContainerLabel());
  EXPECT_EQ(controller->technicalInfo()->fileSizeBytes(), controller->preflightReport()->logicalSizeBytes);
  // The mark follows the diagnostic's requiresFFmpegInstall, not the mere fact that the load was
  // blocked.
  EXPECT_EQ(controller->technicalInfo()->isUnsupportedContainer(), d.requiresFFmpegInstall);
  EXPECT_EQ(logged("warn"), std::vector<std::string>{"Preflight blocked (moovAtomMissing): recording.mp4"});
}

TEST_F(MediaPlaybackControllerLoadTests, BlocksANonNativeContainerWithoutFFmpegAsUnsupported) {
  auto controller = makeController(false);
  // With ffmpeg this same call goes to the bridge; without it the preflight blocks the file even
  // though the flag is on.
  controller->load(item(plainFile("show.mkv")), std::nullopt, true, true);
  ASSERT_TRUE(controller->activeDiagnostic());
  EXPECT_EQ(controller->activeDiagnostic()->code, PartialMediaDiagnosticCode::ffmpegRequired);
  EXPECT_TRUE(controller->activeDiagnostic()->requiresFFmpegInstall);
  EXPECT_TRUE(controller->technicalInfo()->isUnsupportedContainer());
  EXPECT_EQ(logged("warn"), std::vector<std::string>{"Preflight blocked (ffmpegRequired): show.mkv"});
}

TEST_F(MediaPlaybackControllerLoadTests, HandsEveryBridgedRemoteURLToTheBridgeWithoutAReport) {
  // Unlike a complete local MKV, a remote one goes to the bridge with either value of the flag.
  for (const bool autoLiveBridge : {false, true}) {
    auto controller = makeController();
    const Url url = Url::parse("http://127.0.0.1:9/library/show.mkv").value();
    controller->load(item(url), 4, true, autoLiveBridge);
    ASSERT_EQ(bridge_->starts.size(), 1u);
    EXPECT_EQ(bridge_->starts[0].reason, PartialMediaBridgeReason::nonNativeRemoteStream);
    // A remote address has no preflight report, so the bridge is started with an empty one and no
    // technical record is set yet.
    EXPECT_FALSE(bridge_->starts[0].preflight);
    EXPECT_FALSE(controller->preflightReport());
    EXPECT_FALSE(controller->technicalInfo());
    EXPECT_TRUE(controller->isBuffering());
    EXPECT_FALSE(controller->isPlaying());
  }
}

TEST_F(MediaPlaybackControllerLoadTests, AttachesANativeRemoteStreamAndBlocksOneThatNeedsFFmpeg) {
  auto controller = makeController(false);
  const Url stream = Url::parse("http://127.0.0.1:9/live/index.m3u8").value();
  controller->load(item(stream), std::nullopt, true, false);
  // A remote stream attached directly is made with precise=true, like a local file. The bridge's
  // playlist is the one made with precise=false.
  EXPECT_TRUE(calledPlayer("makeItem(" + stream.absoluteString() + ", precise=true)"));
  EXPECT_FALSE(controller->preflightReport());
  EXPECT_EQ(logged("info"), std::vector<std::string>{"Loaded media: index (stream)"});

  const Url mkv = Url::parse("http://127.0.0.1:9/library/show.mkv").value();
  controller->load(item(mkv), std::nullopt, true, false);
  ASSERT_TRUE(controller->activeDiagnostic());
  EXPECT_EQ(controller->activeDiagnostic()->code, PartialMediaDiagnosticCode::ffmpegRequired);
  ASSERT_TRUE(controller->technicalInfo());
  // There is no report to take a label from; the one expected is the address's extension in
  // capitals, and the file size stays empty.
  EXPECT_EQ(controller->technicalInfo()->container(), "MKV");
  EXPECT_FALSE(controller->technicalInfo()->fileSizeBytes());
  EXPECT_TRUE(controller->technicalInfo()->isUnsupportedContainer());
  EXPECT_FALSE(controller->preflightReport());
  // The one error belongs to the MKV. The stream loaded before it, also without ffmpeg, raised
  // none.
  EXPECT_EQ(errors_.size(), 1u);
  // A remote block is not logged.
  EXPECT_TRUE(logged("warn").empty());
}

TEST_F(MediaPlaybackControllerLoadTests, DropsLateBridgeCallbacksOfAnEarlierLoad) {
  auto controller = makeController();
  controller->load(item(plainFile("first.mkv")), std::nullopt, true, true);
  ASSERT_TRUE(Access::pendingBridgeLoadID(*controller));
  // The second load clears the pending ID. The callbacks fired below come from the same bridge
  // object but no longer match a load that waits for them.
  controller->load(item(plainFile("second.mp4")), std::nullopt, false, false);
  EXPECT_FALSE(Access::pendingBridgeLoadID(*controller));
  // A ready callback that got through would make a player item for the playlist, so the number
  // made so far is kept for comparison.
  const std::size_t made = player_->madeItems().size();
  errors_.clear();

  PartialMediaDiagnostic late;
  late.title = "late";
  bridge_->fireReady(
      Url::parse("http://127.0.0.1:9/s/index.m3u8").value(), liveStatus(50, 10),
      BridgeMediaProbe{.videoCodec = std::nullopt, .audioCodec = std::nullopt, .width = 640, .height = 360});
  bridge_->fireStatus(liveStatus(80, 10));
  bridge_->fireFailed(late);
  // Calls are counted because the list passed below is empty: a stored copy would look the same
  // whether or not the handler had run.
  int subtitles = 0;
  controller->onExtractedSubtitles = [&](const std::vector<SubtitleTrack>&) { ++subtitles; };
  bridge_->fireSubtitles({});
  EXPECT_EQ(player_->madeItems().size(), made);
  EXPECT_EQ(controller->videoSize(), platform::Size{});
  // A status that got through would show here as 50 or 80, the buffered lengths fired above.
  EXPECT_EQ(controller->duration(), 0);
  EXPECT_FALSE(controller->activeDiagnostic());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(subtitles, 0);
}

TEST_F(MediaPlaybackControllerLoadTests, IgnoresStatusEndAndInspectionOfAnItemFromAnEarlierLoad) {
  auto controller = makeController();
  const Url first = plainFile("first.mp4");
  controller->load(item(first), std::nullopt, true, false);
  // Kept so that the item can still report after the next load has taken it off the player.
  const std::shared_ptr<platform::SimulatedPlayerItem> old = player_->simulatedCurrentItem();
  controller->load(item(plainFile("second.mkv")), std::nullopt, true, false);
  // The old item reports ready, failed and played to the end. Acted on, the failure would start
  // the fallback bridge and the end would raise endings_.
  old->finishLoading();
  old->setStatus(PlayerItemStatus::failed, std::string("gone"));
  old->playToEnd();
  settle();
  // first.mp4 was handed to the inspection as well; its record, if accepted, would read MP4 here.
  EXPECT_EQ(controller->technicalInfo()->container(), "MKV");
  EXPECT_EQ(controller->duration(), 0);
  EXPECT_EQ(endings_, 0);
  EXPECT_TRUE(bridge_->starts.empty());
  EXPECT_FALSE(Access::didAttemptFallbackBridge(*controller));
}

TEST_F(MediaPlaybackControllerLoadTests, KeepsTheDurationForAnItemReadyWithoutAFiniteLength) {
  // NaN, infinity and 0 all count as no known length, so the 30 seconds stored with the item stay,
  // both in the published duration and in the item.
  for (const double length : {kNaN, std::numeric_limits<double>::infinity(), 0.0}) {
    auto controller = makeController();
    const Url url = Url::parse("http://127.0.0.1:9/live/channel.m3u8").value();
    platform::SimulatedPlayerItemScript script;
    script.duration = length;
    player_->script(url, script);
    controller->load(item(url, 30), std::nullopt, true, false);
    player_->finishLoadingCurrentItem();
    settle();
    EXPECT_EQ(controller->duration(), 30);
    EXPECT_EQ(controller->currentItem()->durationSeconds, 30);
  }
}

TEST_F(MediaPlaybackControllerLoadTests, EndsPlaybackWhenTheCurrentItemPlaysToItsEnd) {
  auto controller = makeController();
  controller->load(item(plainFile("film.mp4")), std::nullopt, true, false);
  EXPECT_TRUE(controller->isPlaying());
  // The end reaches the controller through the main queue, so the count is waited for and not read
  // at once.
  player_->simulatedCurrentItem()->playToEnd();
  ASSERT_TRUE(serveUntil([&] { return endings_ == 1; }));
  EXPECT_FALSE(controller->isPlaying());
}

TEST_F(MediaPlaybackControllerLoadTests, FallsBackToTheBridgeOnceWhenTheNativeItemFails) {
  auto controller = makeController();
  const Url url = plainFile("film.mp4");
  platform::SimulatedPlayerItemScript failing;
  // The item fails when its loading is finished and not when it is made, so the load first goes
  // through as a normal native one.
  failing.statusWhenLoaded = PlayerItemStatus::failed;
  failing.errorMessage = "Cannot decode";
  player_->script(url, failing);
  controller->load(item(url), 9, false, false);
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(serveUntil([&] { return !bridge_->starts.empty(); }));

  EXPECT_EQ(bridge_->starts[0].reason, PartialMediaBridgeReason::avPlayerFailureFallback);
  EXPECT_EQ(bridge_->starts[0].sourceURL, url);
  EXPECT_EQ(bridge_->starts[0].preflight, controller->preflightReport());
  // Marks the fallback of this load as used; the second failure further down depends on it.
  EXPECT_TRUE(Access::didAttemptFallbackBridge(*controller));
  EXPECT_EQ(Access::pendingBridgeLoadID(*controller), Access::activeLoadID(*controller));
  // The bridge takes over the request as it was made: position 9, and no autoplay.
  EXPECT_EQ(Access::pendingBridgeResumeSeconds(*controller), 9);
  EXPECT_FALSE(Access::pendingBridgeAutoPlay(*controller));
  // The failed item is taken off the player and its observers are removed before the bridge has a
  // playlist, so a further report from it has nothing to act on.
  EXPECT_TRUE(player_->currentItem() == nullptr);
  EXPECT_FALSE(Access::hasItemObservers(*controller));
  EXPECT_TRUE(controller->isBuffering());
  // Nothing is published as an error yet, since the bridge may still play the file; the failure is
  // only logged as a warning.
  EXPECT_FALSE(controller->errorMessage());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(logged("warn"),
            std::vector<std::string>{"Native AVPlayer failed (Cannot decode) — falling back to fault-tolerant Live "
                                     "Stream Bridge for film.mp4"});

  // The bridge playlist is attached as a bridge stream, then fails as a platform item too.
  const Url playlist = Url::parse("http://127.0.0.1:9/s/index.m3u8").value();
  // The playlist gets the same failing script, so the item the bridge delivers fails in its turn.
  player_->script(playlist, failing);
  bridge_->fireReady(playlist, liveStatus(6, 4000), std::nullopt);
  EXPECT_TRUE(calledPlayer("makeItem(" + playlist.absoluteString() + ", precise=false)"));
  EXPECT_TRUE(calledPlayer("seek(9, 0, 0)"));
  // The item was stored without a length, so the 6 buffered seconds of the status become the
  // duration.
  EXPECT_EQ(controller->duration(), 6);
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(serveUntil([&] { return controller->activeDiagnostic().has_value(); }));
  // Still one start: the fallback of this load is used up, so the second failure is published as a
  // diagnostic.
  EXPECT_EQ(bridge_->starts.size(), 1u);
  const PartialMediaDiagnostic d = *controller->activeDiagnostic();
  EXPECT_EQ(d.code, PartialMediaDiagnosticCode::unreadableOrCorrupt);
  EXPECT_EQ(d.title, "Playback could not decode 'film.mp4'");
  EXPECT_EQ(d.measuredCause, "Cannot decode");
  // With ffmpeg there the advice is to wait and retry. Without it the text asks for the
  // installation and requiresFFmpegInstall is set.
  EXPECT_EQ(d.remediation, "If this file is still downloading, wait a few seconds for more pieces and click Retry.");
  EXPECT_EQ(d.technicalDetails, "avplayer_error=Cannot decode isLiveBridge=true");
  EXPECT_TRUE(d.canRetryWhenMoreDataArrives);
  EXPECT_FALSE(d.requiresFFmpegInstall);
  EXPECT_EQ(controller->errorMessage(), "Cannot decode");
  EXPECT_FALSE(controller->isBuffering());
  EXPECT_EQ(errors_, std::vector<std::string>{"Cannot decode"});
  EXPECT_EQ(logged("error"), std::vector<std::string>{"AVPlayerItem failed: Cannot decode"});
  // One line for each attachment. The native item counts as loaded although it failed afterwards,
  // because the line is written before its status is known.
  EXPECT_EQ(logged("info"),
            (std::vector<std::string>{"Loaded media: film (local)", "Loaded media: film (live-bridge)"}));
}

TEST_F(MediaPlaybackControllerLoadTests, PublishesTheFailureWithoutFallbackWhenFFmpegIsMissing) {
  auto controller = makeController(false);
  const Url url = plainFile("film.mp4");
  platform::SimulatedPlayerItemScript failing;
  // The script gives no error text, so the controller's own "Failed to load media." has to fill
  // the cause, the details and the message.
  failing.statusWhenLoaded = PlayerItemStatus::failed;
  player_->script(url, failing);
  controller->load(item(url), std::nullopt, true, false);
  // The inspection's record comes first, then the failure marks it.
  ASSERT_TRUE(serveUntil([&] { return controller->technicalInfo().has_value(); }));
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(serveUntil([&] { return controller->activeDiagnostic().has_value(); }));
  EXPECT_TRUE(bridge_->starts.empty());
  const PartialMediaDiagnostic d = *controller->activeDiagnostic();
  EXPECT_EQ(d.measuredCause, "Failed to load media.");
  EXPECT_TRUE(d.requiresFFmpegInstall);
  EXPECT_EQ(d.remediation, "Install ffmpeg (`brew install ffmpeg`) for fault-tolerant partial & MKV/AVI playback.");
  EXPECT_EQ(d.technicalDetails, "avplayer_error=Failed to load media. isLiveBridge=false");
  EXPECT_EQ(controller->errorMessage(), "Failed to load media.");
  ASSERT_TRUE(controller->technicalInfo());
  // The inspection's record is kept and only gets the mark. Its size of 4096 bytes is what
  // plainFile() writes.
  EXPECT_TRUE(controller->technicalInfo()->isUnsupportedContainer());
  EXPECT_EQ(controller->technicalInfo()->fileSizeBytes(), 4096);
  EXPECT_FALSE(controller->isPlaying());
}

TEST_F(MediaPlaybackControllerLoadTests, WordsTheDecodeFailureInTurkish) {
  const struct {
    bool withFFmpeg;
    std::string remediation;
  } rows[] = {
      {true, "Dosya hâlâ iniyorsa birkaç parça daha inmesini bekleyip Yeniden Dene'ye tıklayın."},
      {false, "Hata toleranslı yarım dosya ve MKV/AVI oynatımı için `brew install ffmpeg` kurun."},
  };
  for (const auto& row : rows) {
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
    auto controller = makeController(row.withFFmpeg);
    // A remote item, so that the failure leaves its record alone.
    const Url url = Url::parse("http://127.0.0.1:9/live/kanal.m3u8").value();
    platform::SimulatedPlayerItemScript failing;
    failing.statusWhenLoaded = PlayerItemStatus::failed;
    player_->script(url, failing);
    controller->load(item(url), std::nullopt, true, false);
    // With ffmpeg the first failure only starts the fallback, so a second one is needed to reach
    // the published text. Without ffmpeg the first failure is published.
    if (row.withFFmpeg) {
      // The fallback goes to the bridge; its playlist then fails as a platform item.
      player_->finishLoadingCurrentItem();
      ASSERT_TRUE(serveUntil([&] { return !bridge_->starts.empty(); }));
      const Url playlist = Url::parse("http://127.0.0.1:9/s/index.m3u8").value();
      player_->script(playlist, failing);
      bridge_->fireReady(playlist, liveStatus(1, 0), std::nullopt);
    }
    // In the first row this finishes the playlist's item, in the second the remote item itself.
    player_->finishLoadingCurrentItem();
    ASSERT_TRUE(serveUntil([&] { return controller->activeDiagnostic().has_value(); }));
    // The title names the last part of the loaded address and not the playlist's index.m3u8, even
    // when it was the playlist that failed.
    EXPECT_EQ(controller->activeDiagnostic()->title, "'kanal.m3u8' oynatılamadı");
    EXPECT_EQ(controller->activeDiagnostic()->measuredCause, "Medya yüklenemedi.");
    EXPECT_EQ(controller->activeDiagnostic()->remediation, row.remediation);
    EXPECT_EQ(controller->errorMessage(), "Medya yüklenemedi.");
    // A remote item's record is not marked.
    EXPECT_FALSE(controller->technicalInfo() && controller->technicalInfo()->isUnsupportedContainer());
  }
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
}

TEST_F(MediaPlaybackControllerLoadTests, MarksAPlaceholderForAFailedLocalItemWithoutARecord) {
  auto controller = makeController(false);
  const Url url = plainFile("clip.mov");
  platform::SimulatedPlayerItemScript failing;
  failing.statusWhenLoaded = PlayerItemStatus::failed;
  failing.errorMessage = "bad";
  player_->script(url, failing);
  controller->load(item(url), std::nullopt, true, false);
  // The failure arrives before the inspection.
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(serveUntil([&] { return controller->activeDiagnostic().has_value(); }));
  ASSERT_TRUE(controller->technicalInfo());
  // The placeholder takes its label from the extension and its size from the 4096 bytes on disk.
  // Width, height and frame rate are 0, the codecs are empty, and the last argument is the
  // unsupported mark.
  EXPECT_EQ(*controller->technicalInfo(), MediaTechnicalInfo("MOV", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt,
                                                             std::nullopt, false, 4096, true));
}

TEST_F(MediaPlaybackControllerLoadTests, KeepsABridgeDiagnosticWhenThePlatformItemFailsLater) {
  auto controller = makeController();
  controller->load(item(plainFile("show.mkv")), std::nullopt, true, true);
  const Url playlist = Url::parse("http://127.0.0.1:9/s/index.m3u8").value();
  platform::SimulatedPlayerItemScript failing;
  failing.statusWhenLoaded = PlayerItemStatus::failed;
  failing.errorMessage = "Stream broke";
  player_->script(playlist, failing);
  // Attaches the playlist's item, which stays unfinished until finishLoadingCurrentItem() is
  // called. That leaves room for the bridge's own failure to arrive first.
  bridge_->fireReady(playlist, liveStatus(3, 100), std::nullopt);
  PartialMediaDiagnostic fromBridge;
  fromBridge.code = PartialMediaDiagnosticCode::bridgeStartupFailed;
  fromBridge.title = "Bridge trouble";
  fromBridge.measuredCause = "ffmpeg exited";
  bridge_->fireFailed(fromBridge);
  EXPECT_EQ(controller->errorMessage(), "Bridge trouble\nffmpeg exited");
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(serveUntil([&] { return controller->errorMessage() == std::optional<std::string>("Stream broke"); }));
  // The two published values differ from here on: errorMessage takes the newest text, while a
  // diagnostic that is already set is not replaced by the item's failure.
  EXPECT_EQ(controller->activeDiagnostic(), fromBridge);
  EXPECT_EQ(errors_, (std::vector<std::string>{"Bridge trouble\nffmpeg exited", "Stream broke"}));
  // The load went to the bridge from the beginning, so a failing playlist does not start it again.
  EXPECT_EQ(bridge_->starts.size(), 1u);
}

TEST_F(MediaPlaybackControllerLoadTests, PublishesTheBridgeProbeAndBufferedLengthWhenThePlaylistIsReady) {
  auto controller = makeController();
  controller->load(item(plainFile("show.mkv"), 2), std::nullopt, true, true);
  const Url playlist = Url::parse("http://127.0.0.1:9/s/index.m3u8").value();
  // The status has a logical size of 0 and the probe a width of 0 and no audio codec, so this
  // first call shows what happens to values not yet known.
  bridge_->fireReady(
      playlist, liveStatus(12.5, 0, "MATROSKA"),
      BridgeMediaProbe{
          .videoCodec = "h264", .audioCodec = std::nullopt, .width = 0, .height = 360, .frameRate = 25, .isHDR = true});
  // With a width of 0 the picture size is incomplete and is not published, although the record
  // below keeps the height of 360.
  EXPECT_EQ(controller->videoSize(), platform::Size{});
  ASSERT_TRUE(controller->technicalInfo());
  // A logical size of 0 becomes an empty file size and not 0 bytes. The codec name is put in
  // capitals, and the absent one stays empty.
  EXPECT_EQ(*controller->technicalInfo(), MediaTechnicalInfo("MATROSKA", 0, 360, 25, "H264", std::nullopt, std::nullopt,
                                                             std::nullopt, true, std::nullopt, false));
  // The item was stored with 2 seconds; the longer buffered length takes its place.
  EXPECT_EQ(controller->duration(), 12.5);
  EXPECT_TRUE(calledPlayer("makeItem(" + playlist.absoluteString() + ", precise=false)"));
  EXPECT_TRUE(calledPlayer("playImmediately(1)"));
  EXPECT_EQ(logged("info"), std::vector<std::string>{"Loaded media: show (live-bridge)"});
  // The pending load stays, so the session's updates keep arriving.
  EXPECT_EQ(Access::pendingBridgeLoadID(*controller), Access::activeLoadID(*controller));

  // The inspection of the playlist merges into the bridge's record: the file size comes from the report.
  ASSERT_TRUE(serveUntil([&] { return controller->technicalInfo()->fileSizeBytes().has_value(); }));
  EXPECT_EQ(controller->technicalInfo()->fileSizeBytes(), controller->preflightReport()->logicalSizeBytes);
  EXPECT_EQ(controller->technicalInfo()->container(), "MATROSKA");
  EXPECT_EQ(controller->technicalInfo()->height(), 360);
  EXPECT_EQ(controller->technicalInfo()->videoCodec(), "H264");
  EXPECT_TRUE(controller->technicalInfo()->isHDR());

  // A second ready call of the same session is accepted because the load is still pending. Both
  // dimensions are known now, so the picture size is published, and the status's 5000 bytes
  // replace the size taken from the report.
  bridge_->fireReady(playlist, liveStatus(12.5, 5000),
                     BridgeMediaProbe{.videoCodec = "hevc", .audioCodec = "aac", .width = 640, .height = 360});
  EXPECT_EQ(controller->videoSize(), (platform::Size{640, 360}));
  EXPECT_EQ(controller->technicalInfo()->fileSizeBytes(), 5000);
  EXPECT_EQ(controller->technicalInfo()->audioCodec(), "AAC");
}

TEST_F(MediaPlaybackControllerLoadTests, GrowsTheDurationWithTheBridgeStatusAndPassesSubtitlesOn) {
  auto controller = makeController();
  controller->load(item(plainFile("show.mkv.part"), 20), std::nullopt, true, false);
  // The status can only lengthen the duration: 10 against the stored 20 changes nothing, while 31
  // raises both the published value and the item's own.
  bridge_->fireStatus(liveStatus(10, 1));
  EXPECT_EQ(controller->duration(), 20);
  bridge_->fireStatus(liveStatus(31, 1));
  EXPECT_EQ(controller->duration(), 31);
  EXPECT_EQ(controller->currentItem()->durationSeconds, 31);
  std::vector<SubtitleTrack> received;
  controller->onExtractedSubtitles = [&](const std::vector<SubtitleTrack>& tracks) { received = tracks; };
  const SubtitleTrack track(platform::Uuid(), "English", "en", SubtitleFormat::srt, {});
  bridge_->fireSubtitles({track});
  EXPECT_EQ(received, std::vector<SubtitleTrack>{track});
}

TEST_F(MediaPlaybackControllerLoadTests, PublishesABridgeFailureThroughTheGate) {
  auto controller = makeController();
  controller->load(item(plainFile("show.mkv.part")), std::nullopt, true, false);
  PartialMediaDiagnostic d;
  d.title = "No segment";
  d.measuredCause = "ffmpeg wrote nothing";
  // The load that started the bridge is still the pending one, so this failure is acted on at
  // once, without serving the queue.
  bridge_->fireFailed(d);
  EXPECT_EQ(controller->activeDiagnostic(), d);
  EXPECT_EQ(controller->errorMessage(), "No segment\nffmpeg wrote nothing");
  EXPECT_EQ(errors_, std::vector<std::string>{"No segment\nffmpeg wrote nothing"});
  EXPECT_FALSE(controller->isBuffering());
  EXPECT_FALSE(controller->isPlaying());
}

TEST_F(MediaPlaybackControllerLoadTests, MirrorsTheBridgeState) {
  auto controller = makeController();
  controller->load(item(plainFile("show.mkv.part")), std::nullopt, true, false);
  EXPECT_TRUE(controller->partialBridgeState().isPreparing());
  // Goes through the bridge's state and not through one of its callbacks; the controller has to
  // show the same value straight away.
  bridge_->publish(PartialBridgeState::streaming(liveStatus(4, 1)));
  EXPECT_EQ(controller->partialBridgeState(), PartialBridgeState::streaming(liveStatus(4, 1)));
}

TEST_F(MediaPlaybackControllerLoadTests, RetriesFromThePositionOrTheLastRequestWithAutoPlayAndTheBridge) {
  // The retry takes the current time if it is above 0.5 and otherwise the resume position of the
  // last request. At 0.4 and at exactly 0.5 the earlier 8 is kept, at 5 the position 5 is used,
  // and with neither it stays empty.
  const struct {
    double currentTime;
    std::optional<double> lastResume;
    std::optional<double> expected;
  } rows[] = {{0.4, std::nullopt, std::nullopt}, {0.4, 8, 8}, {0.5, 8, 8}, {5, 8, 5}};
  for (const auto& row : rows) {
    auto controller = makeController();
    const Url url = plainFile("show.mkv");
    controller->load(item(url), row.lastResume, false, false);
    EXPECT_TRUE(bridge_->starts.empty());
    const platform::Uuid first = Access::activeLoadID(*controller);
    // load() has published the resume position as the current time, so the time is set afterwards
    // to make the two values differ.
    Access::setCurrentTime(*controller, row.currentTime);
    controller->retryActiveLoad();
    EXPECT_NE(Access::activeLoadID(*controller), first);
    EXPECT_EQ(Access::lastRequestedResumeAt(*controller), row.expected);
    // The first load asked for no autoplay, so the true value comes from the retry.
    EXPECT_TRUE(Access::lastRequestedAutoPlay(*controller));
    // The container the first load only flagged now goes to the bridge.
    ASSERT_EQ(bridge_->starts.size(), 1u);
    EXPECT_EQ(bridge_->starts[0].reason, PartialMediaBridgeReason::nonNativeLocalContainer);
    EXPECT_EQ(Access::pendingBridgeResumeSeconds(*controller), row.expected);
    EXPECT_TRUE(Access::pendingBridgeAutoPlay(*controller));
  }
  auto empty = makeController();
  // Without a current item there is no address to load again, and the call changes nothing.
  empty->retryActiveLoad();
  EXPECT_FALSE(empty->currentItem());
  // bridge_ points at the bridge of the empty controller by now, so the starts counted in the rows
  // above are not in this list.
  EXPECT_TRUE(bridge_->starts.empty());
}

TEST_F(MediaPlaybackControllerLoadTests, StartsTheBridgeByHandWithinTheCurrentLoad) {
  // The names of the reasons are broader than they sound: a complete film.mp4 started by hand gets
  // nonNativeLocalContainer, and partial.mp4, which has no download extension but lacks its index,
  // gets incompleteDownloadExtension.
  const struct {
    std::string source;
    PartialMediaBridgeReason reason;
  } rows[] = {
      {"local", PartialMediaBridgeReason::nonNativeLocalContainer},
      {"partial", PartialMediaBridgeReason::incompleteDownloadExtension},
      {"remote", PartialMediaBridgeReason::nonNativeRemoteStream},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto controller = makeController();
    Url url = plainFile("film.mp4");
    if (row.source == "partial") url = mp4WithoutIndex("partial.mp4");
    if (row.source == "remote") url = Url::parse("http://127.0.0.1:9/film.mp4").value();
    controller->load(item(url), 3, false, false);
    // Emptied so that the single start expected below is the manual one.
    bridge_->starts.clear();
    const platform::Uuid loadID = Access::activeLoadID(*controller);
    // 0.2 is too early to count as a position, so the bridge is given the 3 seconds of the load's
    // own request.
    Access::setCurrentTime(*controller, 0.2);
    controller->startLiveStreamBridgeManually();
    // Unlike retryActiveLoad(), the manual start does not begin a new load. The ID, the preflight
    // report and the last resume position stay in use.
    EXPECT_EQ(Access::activeLoadID(*controller), loadID);
    EXPECT_EQ(Access::pendingBridgeLoadID(*controller), loadID);
    EXPECT_EQ(Access::pendingBridgeResumeSeconds(*controller), 3);
    EXPECT_TRUE(Access::pendingBridgeAutoPlay(*controller));
    EXPECT_TRUE(controller->isBuffering());
    EXPECT_FALSE(controller->errorMessage());
    // The partial file was blocked with a diagnostic when it was loaded; the manual start has to
    // clear it.
    EXPECT_FALSE(controller->activeDiagnostic());
    ASSERT_EQ(bridge_->starts.size(), 1u);
    EXPECT_EQ(bridge_->starts[0].reason, row.reason);
    // For the remote row both sides are empty, as a remote load has no report.
    EXPECT_EQ(bridge_->starts[0].preflight, controller->preflightReport());
  }
  auto empty = makeController();
  empty->startLiveStreamBridgeManually();
  EXPECT_TRUE(bridge_->starts.empty());
}

TEST_F(MediaPlaybackControllerLoadTests, ReleasesTheNativeItemsObserversWhenTheManualBridgePlaylistIsAttached) {
  auto controller = makeController();
  const Url url = plainFile("film.mp4");
  controller->load(item(url), std::nullopt, true, false);
  // Kept because the test makes this item report again after the playlist has replaced it on the
  // player.
  const std::shared_ptr<platform::SimulatedPlayerItem> native = player_->simulatedCurrentItem();
  controller->startLiveStreamBridgeManually();
  // The native item keeps playing until the playlist is attached.
  EXPECT_EQ(player_->currentItem(), native);
  const Url playlist = Url::parse("http://127.0.0.1:9/s/index.m3u8").value();
  bridge_->fireReady(playlist, liveStatus(5, 1), std::nullopt);
  ASSERT_NE(player_->currentItem(), native);

  // The same generation is still current: a leaked registration of the native item would act on this.
  native->setStatus(PlayerItemStatus::failed, std::string("late native failure"));
  // An end that got through would raise endings_ while the playlist is the current item.
  native->playToEnd();
  settle();
  EXPECT_FALSE(controller->errorMessage());
  EXPECT_FALSE(controller->activeDiagnostic());
  EXPECT_EQ(endings_, 0);
  // The one start is the manual one. A second would be the fallback for the native item's late
  // failure.
  EXPECT_EQ(bridge_->starts.size(), 1u);
  EXPECT_TRUE(logged("error").empty());
}

TEST_F(MediaPlaybackControllerLoadTests, PublishesTheBridgesFFmpegDiagnosticOfAManualStartWithoutFFmpeg) {
  // The real bridge without ffmpeg fails inside start; the failure passes the gate.
  MediaPlaybackController::Options options;
  // No liveBridge is passed, so the controller makes its own from bridgeOptions; with an empty
  // ffmpeg address it has no program to run.
  options.ffmpegURL = std::optional<Url>();
  options.ffprobeURL = std::optional<Url>();
  options.player = player_;
  options.logger = logger_;
  options.bridgeOptions.logger = logger_;
  MediaPlaybackController controller(std::move(options));
  controller.onError = [this](const std::string& text) { errors_.push_back(text); };
  controller.load(item(plainFile("film.mp4")), std::nullopt, true, false);
  controller.startLiveStreamBridgeManually();
  // Checked without serving the queue, because the failure comes back while the bridge is still
  // being started. The pending load ID therefore has to be set before the start, or the gate would
  // drop the failure.
  ASSERT_TRUE(controller.activeDiagnostic());
  EXPECT_EQ(controller.activeDiagnostic()->code, PartialMediaDiagnosticCode::ffmpegRequired);
  EXPECT_TRUE(controller.activeDiagnostic()->requiresFFmpegInstall);
  // Buffering is switched on for the manual start and off by the failure within the same call, so
  // switching it on after the start would leave it on.
  EXPECT_FALSE(controller.isBuffering());
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(controller.partialBridgeState().diagnostic().has_value());
}

TEST_F(MediaPlaybackControllerLoadTests, RefreshesGrowthThroughTheBridgeAndGrowsTheDuration) {
  auto controller = makeController();
  controller->load(item(plainFile("show.mkv.part"), 10), std::nullopt, true, false);
  bridge_->growthOutcome.kind = PartialGrowthRefreshOutcome::Kind::extended;
  bridge_->growthOutcome.headline = "More";
  // The state carries a buffered length of 44 seconds, more than the 10 stored with the item, so
  // the duration stands at 44 after the refresh.
  bridge_->publish(PartialBridgeState::completed(liveStatus(44, 1)));
  PartialGrowthRefreshOutcome outcome;
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { outcome = co_await controller->refreshPartialMediaGrowth(); }());
  EXPECT_EQ(outcome, bridge_->growthOutcome);
  EXPECT_EQ(bridge_->growthChecks, 1);
  EXPECT_EQ(controller->duration(), 44);

  // The fake bridge still answers "extended", but its state now holds only 20 seconds. The
  // duration stays at 44, so a refresh does not shorten it.
  bridge_->publish(PartialBridgeState::streaming(liveStatus(20, 1)));
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { outcome = co_await controller->refreshPartialMediaGrowth(); }());
  EXPECT_EQ(controller->duration(), 44);
}

}  // namespace
}  // namespace strevio
