// The playback controller's state and transport on the simulated player: every call the controller makes
// is recorded by the player, and time moves only when a test says so.
#include "StrevioCore/Services/MediaPlaybackController.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Player/SimulatedPlayerBackend.h"
#include "StrevioCore/Engine/AudioMixTapBuilder.h"
#include "StrevioCore/Engine/RemuxCandidateExtensions.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "TarnKit/System/TarnBinaryLocator.h"
#include "tests/StrevioCore/Services/MediaPlaybackControllerTestAccess.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Access = MediaPlaybackControllerTestAccess;
using platform::PlayerPitchAlgorithm;
using platform::PlayerTimeControlStatus;
using platform::SimulatedPlayerBackend;
using platform::Url;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so tests that feed it in check that the old value is still
// there.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Frame rate is the one value that callers vary; the rest is fixed filler that makes the info
// complete enough to publish.
MediaTechnicalInfo infoWithFrameRate(double frameRate) {
  return MediaTechnicalInfo("MP4", 320, 240, frameRate, "H.264", "AAC", 2, 900, false, 1000, false);
}

// Shared ground for the transport tests. Each controller made here drives the same player_, whose
// call log keeps growing across controllers and steps, so a test clears the log or swaps the
// player before it compares exact calls. The published state is put in place through Access,
// because no load runs.
class MediaPlaybackControllerTests : public testing::Test {
 protected:
  // The log files go below the scoped home directory, which already exists at this point because
  // members are built before the constructor body runs.
  MediaPlaybackControllerTests() {
    logger_ = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home_.root().path() + "/logs", true),
                                                    tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                    tarn::TarnAppLogger::VersionProvider{});
  }

  // A controller on the simulated player with the given tools (none by default).
  std::unique_ptr<MediaPlaybackController> makeController(std::optional<Url> ffmpeg = std::nullopt,
                                                          std::optional<Url> ffprobe = std::nullopt) {
    MediaPlaybackController::Options options;
    // An empty optional assigned here means "no tool". Leaving the option untouched makes the
    // controller look for the tool itself, as the test with default options shows, so both
    // assignments are needed even when the argument is empty.
    options.ffmpegURL = ffmpeg;
    options.ffprobeURL = ffprobe;
    // The test keeps its own pointer to the same player, so it can read the recorded calls and
    // push time and status into it.
    options.player = player_;
    options.logger = logger_;
    options.bridgeOptions.logger = logger_;
    return std::make_unique<MediaPlaybackController>(std::move(options));
  }

  // Puts a loaded item of the given length in the player and publishes it, as a load would.
  void attach(MediaPlaybackController& controller, double duration, const std::string& name = "film.mp4") {
    const Url url = Url::fileURL(home_.root().path() + "/" + name);
    // The script is registered under the URL before makeItem asks for an item with that URL, so
    // that the item gets this duration.
    platform::SimulatedPlayerItemScript script;
    script.duration = duration;
    player_->script(url, script);
    player_->replaceCurrentItem(player_->makeItem(url, {}));
    player_->finishLoadingCurrentItem();
    // Player and controller are filled separately, with the same URL and length. Nothing links the
    // two here, so changing one without the other leaves them disagreeing.
    Access::setCurrentItem(
        controller, StrevioMediaItem(platform::Uuid(), std::nullopt, url, false, duration, 0, platform::Date(0)));
    Access::setDuration(controller, duration);
    // Work that the item change put on the main queue runs now, so it can't add calls or state
    // changes in the middle of a test.
    test::serveMainQueueFor(std::chrono::milliseconds(1));
    // The set-up calls and the tear-down calls of an earlier controller on this player are
    // dropped, so an expected list holds just what the test itself causes.
    player_->clearCalls();
  }

  // Serves the main queue until the time-control updates the player has announced are through.
  void settle() { test::serveMainQueueFor(std::chrono::milliseconds(20)); }

  // Declared first, so it is destroyed last and the directory outlives the logger that writes into
  // it.
  test::ScopedHome home_;
  std::shared_ptr<tarn::TarnAppLogger> logger_;
  // Some table tests replace this pointer between rows to begin with an empty seek history.
  std::shared_ptr<SimulatedPlayerBackend> player_ = std::make_shared<SimulatedPlayerBackend>();
};

// Pins down the defaults a new controller shows, then the calls its construction makes on the
// player.
TEST_F(MediaPlaybackControllerTests, StartsWithEveryFieldAtItsInitialValue) {
  auto controller = makeController();
  // Compares addresses: the controller must drive the injected player itself, not another one.
  EXPECT_EQ(&controller->player(), player_.get());
  EXPECT_FALSE(controller->currentItem());
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_EQ(controller->currentTime(), 0);
  EXPECT_EQ(controller->duration(), 0);
  EXPECT_FALSE(controller->isBuffering());
  EXPECT_EQ(controller->playbackRate(), 1.0);
  EXPECT_EQ(controller->volume(), 0.85);
  EXPECT_FALSE(controller->isMuted());
  EXPECT_EQ(controller->videoSize(), platform::Size{});
  EXPECT_FALSE(controller->technicalInfo());
  EXPECT_TRUE(controller->embeddedAudioTracks().empty());
  EXPECT_TRUE(controller->embeddedSubtitleTracks().empty());
  EXPECT_EQ(controller->equalizerConfig(), AudioEqualizerConfig::neutral());
  EXPECT_FALSE(controller->errorMessage());
  EXPECT_EQ(controller->partialBridgeState(), PartialBridgeState::idle());
  EXPECT_FALSE(controller->activeDiagnostic());
  EXPECT_FALSE(controller->preflightReport());
  EXPECT_FALSE(controller->ffmpegURL());
  EXPECT_FALSE(controller->ffprobeURL());
  EXPECT_FALSE(controller->isFFmpegAvailable());
  EXPECT_FALSE(controller->isFFprobeAvailable());
  EXPECT_FALSE(controller->onTimeUpdate);
  EXPECT_FALSE(controller->onPlaybackEnded);
  EXPECT_FALSE(controller->onError);
  EXPECT_FALSE(controller->onExtractedSubtitles);

  EXPECT_FALSE(Access::pendingBridgeLoadID(*controller));
  EXPECT_FALSE(Access::pendingBridgeResumeSeconds(*controller));
  // Auto-play starts out true in both places, although no load has been asked for.
  EXPECT_TRUE(Access::pendingBridgeAutoPlay(*controller));
  EXPECT_FALSE(Access::didAttemptFallbackBridge(*controller));
  EXPECT_FALSE(Access::lastRequestedResumeAt(*controller));
  EXPECT_TRUE(Access::lastRequestedAutoPlay(*controller));
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
  // These three belong to the controller and are in place from construction, while item observers
  // and tasks are absent because no item was loaded.
  EXPECT_TRUE(Access::hasTimeObserverToken(*controller));
  EXPECT_TRUE(Access::hasTimeControlObservation(*controller));
  EXPECT_TRUE(Access::hasBridgeStateMirror(*controller));
  EXPECT_FALSE(Access::hasItemObservers(*controller));
  EXPECT_FALSE(Access::hasTasks(*controller));
  // Two controllers that never loaded anything still have different load IDs. The second is a
  // temporary that lives until the end of this statement, which keeps the returned reference
  // valid, and its whole life shows up in the log below. That tear-down has no audio mix call,
  // because the player holds no item.
  EXPECT_NE(Access::activeLoadID(*controller), Access::activeLoadID(*makeController()));

  // The player is configured, then observed; nothing plays.
  EXPECT_EQ(player_->calls(),
            (std::vector<std::string>{
                "setAutomaticallyWaitsToMinimizeStalling(true)", "setActionAtItemEnd(pause)",
                "setAllowsExternalPlayback(false)", "addPeriodicTimeObserver(0.1)", "observeTimeControlStatus()",
                // the second controller made above, torn down when it was dropped
                "setAutomaticallyWaitsToMinimizeStalling(true)", "setActionAtItemEnd(pause)",
                "setAllowsExternalPlayback(false)", "addPeriodicTimeObserver(0.1)", "observeTimeControlStatus()",
                "removeTimeObserver()", "removeTimeControlObserver()", "pause()", "replaceCurrentItem(none)"}));
}

// Injected paths are taken as they are, and the live bridge has to end up with the same tools as
// the controller.
TEST_F(MediaPlaybackControllerTests, TakesInjectedToolsAndLocatesThemByDefault) {
  const Url ffmpeg = Url::fileURL("/opt/tools/ffmpeg");
  const Url ffprobe = Url::fileURL("/opt/tools/ffprobe");
  auto injected = makeController(ffmpeg, ffprobe);
  EXPECT_EQ(injected->ffmpegURL(), ffmpeg);
  EXPECT_EQ(injected->ffprobeURL(), ffprobe);
  EXPECT_TRUE(injected->isFFmpegAvailable());
  EXPECT_TRUE(injected->isFFprobeAvailable());
  EXPECT_TRUE(Access::liveBridge(*injected).isFFmpegAvailable());
  EXPECT_EQ(Access::liveBridge(*injected).ffprobeURL(), ffprobe);

  // Built by hand instead of with makeController, which would set both tool options and so switch
  // the lookup off.
  MediaPlaybackController::Options options;
  options.player = player_;
  options.logger = logger_;
  options.bridgeOptions.logger = logger_;
  MediaPlaybackController located(std::move(options));
  // The expectation comes from the same lookup call, so the test holds whether or not the tools
  // are installed on the machine.
  EXPECT_EQ(located.ffmpegURL(), tarn::TarnBinaryLocator::locate("ffmpeg", platform::Bundle::main(), {}));
  EXPECT_EQ(located.ffprobeURL(), tarn::TarnBinaryLocator::locate("ffprobe", platform::Bundle::main(), {}));
  EXPECT_EQ(Access::liveBridge(located).ffmpegURL(), located.ffmpegURL());
}

TEST_F(MediaPlaybackControllerTests, PlayRestartsFromTheBeginningOnlyNearTheEnd) {
  const struct {
    double duration;
    double currentTime;
    bool restarts;
  } rows[] = {{100, 99.9, true}, {100, 99.85, true}, {100, 99.8, false}, {100, 0, false}, {0, 5, false}};
  for (const auto& row : rows) {
    auto controller = makeController();
    attach(*controller, row.duration);
    Access::setDuration(*controller, row.duration);
    Access::setCurrentTime(*controller, row.currentTime);
    std::vector<double> reported;
    controller->onTimeUpdate = [&](double seconds) { reported.push_back(seconds); };
    controller->play();
    std::vector<std::string> expected;
    // The rewind has zero tolerance and must reach the player before the play call, or playback
    // would begin at the old position.
    if (row.restarts) expected.push_back("seek(0, 0, 0)");
    expected.push_back("playImmediately(1)");
    EXPECT_EQ(player_->calls(), expected) << row.currentTime;
    // A restart reports the new position 0 once; a plain play reports no time at all.
    EXPECT_EQ(reported, row.restarts ? std::vector<double>{0} : std::vector<double>{}) << row.currentTime;
    EXPECT_EQ(controller->currentTime(), row.restarts ? 0 : row.currentTime);
    EXPECT_TRUE(controller->isPlaying());
  }
}

TEST_F(MediaPlaybackControllerTests, PlayWithoutAnItemDoesNothing) {
  auto controller = makeController();
  // Drops the calls made by the constructor, so an empty log proves that play and toggle never
  // reached the player.
  player_->clearCalls();
  controller->play();
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_TRUE(player_->calls().empty());
  controller->togglePlayPause();
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_TRUE(player_->calls().empty());
}

TEST_F(MediaPlaybackControllerTests, TogglePlayPauseFollowsThePublishedStateNotThePlayer) {
  auto controller = makeController();
  attach(*controller, 100);
  controller->togglePlayPause();
  EXPECT_TRUE(controller->isPlaying());
  // The player pauses behind the controller's back; the toggle still pauses, as the interface shows playing.
  player_->pause();
  // Removes the test's own pause from the log, so the single pause below can only come from the
  // toggle.
  player_->clearCalls();
  controller->togglePlayPause();
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"pause()"}));
  // Pause needs no item.
  controller->stop();
  // Stop has just emptied the player and logged its own pause. The one expected next is sent even
  // though no item is left.
  player_->clearCalls();
  controller->pause();
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"pause()"}));
}

// An ordinary seek allows 0.25 seconds on either side, an exact one allows none. Targets are held
// between 0 and the duration, so -5 becomes 0 and 500 becomes 100. With a duration of 0 there is
// no upper limit and 500 goes through. For 1.2345 the player gets 1.2345 * 600 = 740.7, rounded to
// 741 units, or 1.235 seconds.
TEST_F(MediaPlaybackControllerTests, SeekClampsToTheDurationWithItsTolerances) {
  const struct {
    double duration;
    double target;
    bool exact;
    SimulatedPlayerBackend::Seek seek;
    double published;
  } rows[] = {
      {100, -5, false, {0, 0.25, 0.25}, 0},
      {100, 500, true, {100, 0, 0}, 100},
      {0, 500, true, {500, 0, 0}, 500},
      {100, 42.5, false, {42.5, 0.25, 0.25}, 42.5},
      // The player gets whole units of 1/600 s; the published position is the target itself.
      {100, 1.2345, true, {741.0 / 600.0, 0, 0}, 1.2345},
  };
  for (const auto& row : rows) {
    auto controller = makeController();
    attach(*controller, row.duration);
    Access::setDuration(*controller, row.duration);
    std::vector<double> reported;
    controller->onTimeUpdate = [&](double seconds) { reported.push_back(seconds); };
    controller->seek(row.target, row.exact);
    // Stops the test if the count is wrong, since back() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(player_->seeks().size(), 1u) << row.target;
    EXPECT_EQ(player_->seeks().back(), row.seek) << row.target;
    EXPECT_EQ(controller->currentTime(), row.published);
    // One seek gives one report, carrying the clamped target and not the rounded time sent to the
    // player.
    EXPECT_EQ(reported, std::vector<double>{row.published});
    // The next row gets a fresh player, so its count of one seek isn't spoiled by this row.
    player_ = std::make_shared<SimulatedPlayerBackend>();
  }
}

TEST_F(MediaPlaybackControllerTests, SeekByIsAnExactSeekFromThePublishedPosition) {
  auto controller = makeController();
  attach(*controller, 100);
  // Only the published position is moved; the player's own is left alone. The result 30 - 10 = 20
  // therefore shows which of the two seekBy starts from.
  Access::setCurrentTime(*controller, 30);
  controller->seekBy(-10);
  EXPECT_EQ(player_->seeks().back(), (SimulatedPlayerBackend::Seek{20, 0, 0}));
  EXPECT_EQ(controller->currentTime(), 20);
  // From 20 this asks for 220, which the clamp cuts to the duration of 100.
  controller->seekBy(200);
  EXPECT_EQ(player_->seeks().back(), (SimulatedPlayerBackend::Seek{100, 0, 0}));
}

TEST_F(MediaPlaybackControllerTests, NonFiniteInputChangesNothing) {
  auto controller = makeController();
  attach(*controller, 100);
  // A position other than 0 makes an unwanted reset visible.
  Access::setCurrentTime(*controller, 12);
  int reports = 0;
  controller->onTimeUpdate = [&](double) { ++reports; };
  // The infinities matter as much as NaN: a clamp alone would turn them into valid limits, such as
  // 0 or 100 for a seek, so non-finite input has to be refused before clamping.
  for (const double bad : {kInfinity, -kInfinity, kNaN}) {
    controller->seek(bad, true);
    controller->seek(bad, false);
    controller->seekBy(bad);
    controller->setPlaybackRate(bad);
    controller->setVolume(bad);
  }
  // One empty log covers seeks, rate, pitch and volume for all three values.
  EXPECT_TRUE(player_->calls().empty());
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(controller->currentTime(), 12);
  EXPECT_EQ(controller->playbackRate(), 1.0);
  EXPECT_EQ(controller->volume(), 0.85);
}

TEST_F(MediaPlaybackControllerTests, SeekAndFrameStepWithoutAnItemDoNothing) {
  auto controller = makeController();
  // With a duration in place, 10 is a valid target, so the missing item is what holds the seek
  // back.
  Access::setDuration(*controller, 100);
  player_->clearCalls();
  int reports = 0;
  controller->onTimeUpdate = [&](double) { ++reports; };
  controller->seek(10, true);
  controller->seekBy(5);
  controller->stepFrame(true);
  controller->stepFrame(false);
  EXPECT_TRUE(player_->calls().empty());
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(controller->currentTime(), 0);
}

// Rates are kept from 0.25 to 4, so 0.1 and -3 become 0.25 and 10 becomes 4. The spectral
// algorithm covers 0.6 to 2.2 with both ends included; 0.59 and 2.21 sit just outside and get the
// time-domain one.
TEST_F(MediaPlaybackControllerTests, RateIsClampedAndPicksThePitchAlgorithmAtItsThresholds) {
  const struct {
    double rate;
    double stored;
    PlayerPitchAlgorithm algorithm;
  } rows[] = {
      {0.1, 0.25, PlayerPitchAlgorithm::timeDomain}, {0.59, 0.59, PlayerPitchAlgorithm::timeDomain},
      {0.6, 0.6, PlayerPitchAlgorithm::spectral},    {1.0, 1.0, PlayerPitchAlgorithm::spectral},
      {2.2, 2.2, PlayerPitchAlgorithm::spectral},    {2.21, 2.21, PlayerPitchAlgorithm::timeDomain},
      {10, 4, PlayerPitchAlgorithm::timeDomain},     {-3, 0.25, PlayerPitchAlgorithm::timeDomain},
  };
  auto controller = makeController();
  attach(*controller, 100);
  for (const auto& row : rows) {
    // From the other algorithm, so that each row shows its own choice.
    const PlayerPitchAlgorithm other = row.algorithm == PlayerPitchAlgorithm::spectral
                                           ? PlayerPitchAlgorithm::timeDomain
                                           : PlayerPitchAlgorithm::spectral;
    player_->currentItem()->setAudioTimePitchAlgorithm(other);
    controller->setPlaybackRate(row.rate);
    EXPECT_EQ(controller->playbackRate(), row.stored) << row.rate;
    EXPECT_EQ(player_->currentItem()->audioTimePitchAlgorithm(), row.algorithm) << row.rate;
  }
}

TEST_F(MediaPlaybackControllerTests, RateWhilePausedIsOnlyStoredAndTheNextPlayStartsAtIt) {
  auto controller = makeController();
  attach(*controller, 100);
  controller->setPlaybackRate(2);
  // The pitch algorithm is set on the item at once, but no rate is sent while paused, because
  // giving a player a rate above 0 starts it.
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"item.setAudioTimePitchAlgorithm(spectral)"}));
  EXPECT_EQ(player_->rate(), 0);
  controller->play();
  EXPECT_EQ(player_->calls().back(), "playImmediately(2)");
  player_->clearCalls();
  controller->setPlaybackRate(1.5);
  // While playing, a new rate goes straight to the player, after the pitch algorithm that suits
  // it.
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"item.setAudioTimePitchAlgorithm(spectral)", "setRate(1.5)"}));

  // Without an item the rate is still stored.
  controller->stop();
  player_->clearCalls();
  // Neither a rate nor a pitch call is made without an item, yet the value is kept.
  controller->setPlaybackRate(3);
  EXPECT_EQ(controller->playbackRate(), 3);
  EXPECT_TRUE(player_->calls().empty());
}

// Volume and mute need no item, so nothing is attached here. The range is 0 to 1.
TEST_F(MediaPlaybackControllerTests, VolumeIsClampedAndAPositiveVolumeUnmutes) {
  auto controller = makeController();
  controller->setVolume(1.5);
  EXPECT_EQ(controller->volume(), 1);
  EXPECT_EQ(player_->volume(), 1);

  controller->setMuted(true);
  EXPECT_TRUE(controller->isMuted());
  EXPECT_TRUE(player_->isMuted());
  // Clamped to 0, which is not positive, so this call doesn't lift the mute set above.
  controller->setVolume(-1);
  EXPECT_EQ(controller->volume(), 0);
  EXPECT_EQ(player_->volume(), 0);
  EXPECT_TRUE(controller->isMuted()) << "a volume of 0 leaves the mute on";

  controller->setVolume(0.3);
  EXPECT_EQ(controller->volume(), 0.3);
  // The controller keeps the double and the player a float. 0.3 differs between the two types, so
  // the literal has to be a float to compare equal.
  EXPECT_EQ(player_->volume(), 0.3f);
  EXPECT_FALSE(controller->isMuted());
  EXPECT_FALSE(player_->isMuted());

  controller->toggleMute();
  EXPECT_TRUE(controller->isMuted());
  EXPECT_TRUE(player_->isMuted());
  controller->toggleMute();
  EXPECT_FALSE(controller->isMuted());
  EXPECT_FALSE(player_->isMuted());

  // Unmuted already: a positive volume does not touch the mute.
  player_->clearCalls();
  controller->setVolume(0.5);
  // An exact list, so a needless mute call would fail the test.
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"setVolume(0.5)"}));
}

TEST_F(MediaPlaybackControllerTests, FrameStepPausesAndStepsTheItem) {
  auto controller = makeController();
  attach(*controller, 100);
  // The item's position and the published one are set separately. They have to agree here, because
  // a step publishes what the item reports afterwards.
  player_->simulatedCurrentItem()->setCurrentTime(10);
  Access::setCurrentTime(*controller, 10);
  controller->play();
  player_->clearCalls();
  std::vector<double> reported;
  controller->onTimeUpdate = [&](double seconds) { reported.push_back(seconds); };

  controller->stepFrame(true);
  // The pause comes before the step, so the picture isn't moving while the item steps.
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"pause()", "item.stepByCount(1)"}));
  EXPECT_FALSE(controller->isPlaying());
  // The simulated item moves 0.04 seconds per step: 10 to 10.04 here, and back to 10 below.
  EXPECT_DOUBLE_EQ(controller->currentTime(), 10.04);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_DOUBLE_EQ(reported[0], 10.04);

  player_->clearCalls();
  controller->stepFrame(false);
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"item.stepByCount(-1)"})) << "paused already";
  EXPECT_DOUBLE_EQ(controller->currentTime(), 10.0);

  // An item position that is not finite publishes nothing.
  player_->simulatedCurrentItem()->setCurrentTime(kNaN);
  reported.clear();
  controller->stepFrame(true);
  EXPECT_DOUBLE_EQ(controller->currentTime(), 10.0);
  EXPECT_TRUE(reported.empty());
}

// The fallback step is one frame long, but never longer than 1/24 second when a frame rate is
// given: 60 gives 1/60, while 0, 23.976 and NaN all give 1/24. With no technical info at all the
// step is 1/30.
TEST_F(MediaPlaybackControllerTests, FrameStepWithoutSteppingSeeksOneFrameOfTheMediaRate) {
  const struct {
    std::optional<double> frameRate;
    bool forward;
    double seconds;
  } rows[] = {
      {60, true, 10 + 1.0 / 60},
      {0, true, 10 + 1.0 / 24},
      {23.976, true, 10 + 1.0 / 24},
      {kNaN, true, 10 + 1.0 / 24},
      {std::nullopt, true, 10 + 1.0 / 30},
      {60, false, 10 - 1.0 / 60},
      {std::nullopt, false, 10 - 1.0 / 30},
  };
  for (const auto& row : rows) {
    auto controller = makeController();
    platform::SimulatedPlayerItemScript script;
    // With both directions refused by the item, stepFrame has to fall back to a seek. The script
    // needs these flags, so attach can't be used here.
    script.canStepForward = false;
    script.canStepBackward = false;
    const Url url = Url::fileURL(home_.root().path() + "/still.mp4");
    player_->script(url, script);
    player_->replaceCurrentItem(player_->makeItem(url, {}));
    player_->finishLoadingCurrentItem();
    Access::setCurrentItem(*controller,
                           StrevioMediaItem(platform::Uuid(), std::nullopt, url, false, 100, 0, platform::Date(0)));
    Access::setDuration(*controller, 100);
    Access::setCurrentTime(*controller, 10);
    // Rows without a rate leave the technical info unset, which is a different case from info that
    // holds a rate of 0.
    if (row.frameRate) Access::setTechnicalInfo(*controller, infoWithFrameRate(*row.frameRate));
    controller->stepFrame(row.forward);
    ASSERT_EQ(player_->seeks().size(), 1u);
    EXPECT_DOUBLE_EQ(controller->currentTime(), row.seconds) << row.frameRate.value_or(-1);
    EXPECT_EQ(player_->seeks()[0].toleranceBefore, 0);
    EXPECT_EQ(player_->seeks()[0].toleranceAfter, 0);
    // Seeks are sent in units of 1/600 second, so rounding can move one by at most half a unit,
    // 1/1200.
    EXPECT_NEAR(player_->seeks()[0].seconds, row.seconds, 1.0 / 1200);
    player_ = std::make_shared<SimulatedPlayerBackend>();
  }
}

// Ticks take two paths. The callback hears of each finite tick, while the published field changes
// only when the time has moved far enough.
TEST_F(MediaPlaybackControllerTests, TheTimeObserverIgnoresJitterButReportsEveryTick) {
  auto controller = makeController();
  attach(*controller, 100);
  Access::setCurrentTime(*controller, 5);
  std::vector<double> reported;
  controller->onTimeUpdate = [&](double seconds) { reported.push_back(seconds); };
  int publications = 0;
  auto subscription = controller->subscribeToCurrentTime([&](const double&) { ++publications; });
  // Zeroed after subscribing, so a value handed over by the subscription itself isn't counted.
  publications = 0;

  // A move of 0.01 from 5 is too small to publish; the next tick, 0.03 away, is enough.
  player_->deliverTimeTick(5.01);
  EXPECT_EQ(controller->currentTime(), 5);
  player_->deliverTimeTick(5.03);
  EXPECT_EQ(controller->currentTime(), 5.03);
  // Negative time is raised to 0, both in the field and in the report.
  player_->deliverTimeTick(-1);
  EXPECT_EQ(controller->currentTime(), 0);
  // Non-finite ticks are dropped completely and don't even reach the callback.
  player_->deliverTimeTick(kNaN);
  player_->deliverTimeTick(kInfinity);
  EXPECT_EQ(reported, (std::vector<double>{5.01, 5.03, 0}));
  // The two changes are 5.03 and 0.
  EXPECT_EQ(publications, 2);

  // Played time arrives ten times a second.
  controller->play();
  reported.clear();
  // A single advance gives one report however much time it covers. The ten short ones that follow
  // bring the total to eleven.
  player_->advance(1.0);
  EXPECT_EQ(reported.size(), 1u);
  for (int i = 0; i < 10; ++i) player_->advance(0.1);
  EXPECT_EQ(reported.size(), 11u);
  // Position 1.0 plus ten times 0.1 should be 2, but 0.1 is not exact in binary, hence the small
  // margin.
  EXPECT_NEAR(controller->currentTime(), 2.0, 1e-9);
}

TEST_F(MediaPlaybackControllerTests, TheTimeControlStatusReachesTheStateOnTheMainQueue) {
  auto controller = makeController();
  attach(*controller, 100);
  // Waiting switches buffering on and leaves the play state as it was, so it is tried once from
  // paused and once from playing. The playing and paused statuses set the play state and end
  // buffering.
  player_->setTimeControlStatus(PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate);
  EXPECT_FALSE(controller->isBuffering()) << "handed to the main queue, not applied at once";
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return controller->isBuffering(); }));
  EXPECT_FALSE(controller->isPlaying()) << "waiting leaves the play state alone";

  player_->setTimeControlStatus(PlayerTimeControlStatus::playing);
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return controller->isPlaying(); }));
  EXPECT_FALSE(controller->isBuffering());

  player_->setTimeControlStatus(PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate);
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return controller->isBuffering(); }));
  EXPECT_TRUE(controller->isPlaying());

  player_->setTimeControlStatus(PlayerTimeControlStatus::paused);
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return !controller->isPlaying(); }));
  EXPECT_FALSE(controller->isBuffering());

  // Play sets the state at once, and the player's playing status confirms it later.
  controller->play();
  // Checked before the main queue is served, so the value can only come from play itself.
  EXPECT_TRUE(controller->isPlaying());
  settle();
  EXPECT_TRUE(controller->isPlaying());
  EXPECT_FALSE(controller->isBuffering());
}

TEST_F(MediaPlaybackControllerTests, AStatusDeliveredAfterTheControllerIsGoneDoesNothing) {
  auto controller = makeController();
  attach(*controller, 100);
  // The update is queued but not served, and the controller goes away on the next line. When
  // settle runs the queue, the handler must notice that its controller is gone instead of using
  // freed memory.
  player_->setTimeControlStatus(PlayerTimeControlStatus::playing);
  controller.reset();
  settle();
  player_->deliverTimeTick(3);
  // There is no value to compare; the test passes by reaching this point without a crash.
  SUCCEED();
}

TEST_F(MediaPlaybackControllerTests, ExternalPlaybackIsOnlyEverTurnedOn) {
  auto controller = makeController();
  EXPECT_FALSE(player_->allowsExternalPlayback());
  player_->clearCalls();
  controller->enableAirPlayExternalPlayback();
  // The second call finds external playback already on and sends nothing, so the log holds one
  // entry.
  controller->enableAirPlayExternalPlayback();
  EXPECT_TRUE(player_->allowsExternalPlayback());
  EXPECT_EQ(player_->calls(), (std::vector<std::string>{"setAllowsExternalPlayback(true)"}));
}

// Fills as much state as possible first, so that each reset has something to clear and each
// setting that survives differs from its default.
TEST_F(MediaPlaybackControllerTests, StopClearsTheItemStateInOrderAndKeepsTheSettings) {
  auto controller = makeController();
  attach(*controller, 100);
  controller->setPlaybackRate(1.5);
  controller->setVolume(0.4);
  controller->setMuted(true);
  std::vector<double> bands(10, 0.0);
  // One raised band and the enabled flag make this differ from the neutral configuration, so a
  // reset of the equalizer would show.
  bands[3] = 6;
  const AudioEqualizerConfig boost(true, 1, bands, AudioEqualizerPreset::custom, false, 0, 0, false);
  Access::setEqualizerConfig(*controller, boost);
  auto mix = AudioMixTapBuilder::buildAudioMix({{1}}, boost);
  ASSERT_TRUE(mix);
  player_->currentItem()->setAudioMix(mix->mix);
  Access::addTapHandle(*controller, mix->handles[0]);
  Access::setTechnicalInfo(*controller, infoWithFrameRate(25));
  Access::setErrorMessage(*controller, "broken");
  Access::setPendingBridgeLoadID(*controller, Access::activeLoadID(*controller));
  // Changes the controller's published copy alone; the live bridge itself was never started.
  Access::setPartialBridgeState(*controller, PartialBridgeState::preparing("film.mkv", "Probing", 0.1, false));
  controller->play();
  player_->seek(50, 0, 0);
  Access::setCurrentTime(*controller, 50);
  // Taken as a copy. A reference would be compared with itself after the stop and always match.
  const platform::Uuid loadID = Access::activeLoadID(*controller);
  int endCalls = 0;
  controller->onPlaybackEnded = [&] { ++endCalls; };
  controller->onTimeUpdate = [](double) {};
  controller->onError = [](const std::string&) {};

  // The order of the published resets, from subscribers of every field.
  std::vector<std::string> order;
  // Keeps the subscriptions alive until the test ends. They may have different types per field,
  // and a shared_ptr<void> can hold any of them while still destroying each one correctly.
  std::vector<std::shared_ptr<void>> keep;
  auto watch = [&](auto subscription) {
    keep.push_back(std::make_shared<decltype(subscription)>(std::move(subscription)));
  };
  watch(controller->subscribeToCurrentItem([&](const auto&) { order.push_back("currentItem"); }));
  watch(controller->subscribeToIsPlaying([&](const auto&) { order.push_back("isPlaying"); }));
  watch(controller->subscribeToIsBuffering([&](const auto&) { order.push_back("isBuffering"); }));
  watch(controller->subscribeToCurrentTime([&](const auto&) { order.push_back("currentTime"); }));
  watch(controller->subscribeToDuration([&](const auto&) { order.push_back("duration"); }));
  watch(controller->subscribeToVideoSize([&](const auto&) { order.push_back("videoSize"); }));
  watch(controller->subscribeToTechnicalInfo([&](const auto&) { order.push_back("technicalInfo"); }));
  watch(controller->subscribeToEmbeddedAudioTracks([&](const auto&) { order.push_back("embeddedAudioTracks"); }));
  watch(controller->subscribeToEmbeddedSubtitleTracks([&](const auto&) { order.push_back("embeddedSubtitleTracks"); }));
  watch(controller->subscribeToErrorMessage([&](const auto&) { order.push_back("errorMessage"); }));
  watch(controller->subscribeToActiveDiagnostic([&](const auto&) { order.push_back("activeDiagnostic"); }));
  watch(controller->subscribeToPreflightReport([&](const auto&) { order.push_back("preflightReport"); }));
  watch(controller->subscribeToPartialBridgeState([&](const auto&) { order.push_back("partialBridgeState"); }));
  // These last four fields are settings that stop must not touch. They are watched so that even a
  // write of the same value would add a name to the list.
  watch(controller->subscribeToPlaybackRate([&](const auto&) { order.push_back("playbackRate"); }));
  watch(controller->subscribeToVolume([&](const auto&) { order.push_back("volume"); }));
  watch(controller->subscribeToIsMuted([&](const auto&) { order.push_back("isMuted"); }));
  watch(controller->subscribeToEqualizerConfig([&](const auto&) { order.push_back("equalizerConfig"); }));
  // Forgets anything the subscribers received while subscribing, leaving only what stop publishes.
  order.clear();
  player_->clearCalls();
  // Holds on to the item, because the player lets go of it during stop and its audio mix is
  // checked afterwards.
  const std::shared_ptr<platform::SimulatedPlayerItem> item = player_->simulatedCurrentItem();

  controller->stop();

  // The bridge is reset before the item is cleared. Fields this test never filled, such as the
  // preflight report, are in the list too, so stop publishes them even when the value stays the
  // same.
  EXPECT_EQ(order, (std::vector<std::string>{"partialBridgeState", "currentItem", "isPlaying", "isBuffering",
                                             "currentTime", "duration", "videoSize", "technicalInfo",
                                             "embeddedAudioTracks", "embeddedSubtitleTracks", "errorMessage",
                                             "activeDiagnostic", "preflightReport"}));
  EXPECT_EQ(player_->calls(),
            (std::vector<std::string>{"pause()", "item.setAudioMix(none)", "replaceCurrentItem(none)"}));
  // The mix is taken off the item itself, so whoever still holds the item no longer holds the tap
  // through it.
  EXPECT_FALSE(item->audioMix());
  EXPECT_FALSE(player_->currentItem());
  EXPECT_EQ(controller->partialBridgeState(), PartialBridgeState::idle());
  EXPECT_FALSE(controller->currentItem());
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_EQ(controller->currentTime(), 0);
  EXPECT_EQ(controller->duration(), 0);
  EXPECT_FALSE(controller->technicalInfo());
  EXPECT_FALSE(controller->errorMessage());
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
  EXPECT_FALSE(Access::pendingBridgeLoadID(*controller));

  // What survives.
  EXPECT_EQ(controller->playbackRate(), 1.5);
  EXPECT_EQ(controller->volume(), 0.4);
  EXPECT_TRUE(controller->isMuted());
  EXPECT_EQ(controller->equalizerConfig(), boost);
  EXPECT_TRUE(controller->onPlaybackEnded);
  EXPECT_TRUE(controller->onTimeUpdate);
  EXPECT_TRUE(controller->onError);
  EXPECT_EQ(endCalls, 0) << "stop calls no callback";
  // Stopping does not start a new load, so the ID stays the same.
  EXPECT_EQ(Access::activeLoadID(*controller), loadID);
  // The observers belong to the controller and not to the item. They stay in place, once each, and
  // serve the next item.
  EXPECT_TRUE(Access::hasTimeObserverToken(*controller));
  EXPECT_TRUE(Access::hasTimeControlObservation(*controller));
  EXPECT_TRUE(Access::hasBridgeStateMirror(*controller));
  EXPECT_EQ(player_->periodicObserverCount(), 1u);
  EXPECT_EQ(player_->timeControlObserverCount(), 1u);
}

// Unlike stop, tearing down removes the controller's own observers and leaves the published fields
// as they were.
TEST_F(MediaPlaybackControllerTests, TearDownRemovesEverythingInOrderAndKeepsThePublishedState) {
  auto controller = makeController();
  attach(*controller, 100);
  auto mix = AudioMixTapBuilder::buildAudioMix({{1}}, AudioEqualizerConfig::neutral());
  ASSERT_TRUE(mix);
  player_->currentItem()->setAudioMix(mix->mix);
  Access::addTapHandle(*controller, mix->handles[0]);
  Access::setCurrentTime(*controller, 40);
  const PartialBridgeState preparing = PartialBridgeState::preparing("film.mkv", "Probing", 0.1, false);
  Access::setPartialBridgeState(*controller, preparing);
  Access::setPendingBridgeLoadID(*controller, Access::activeLoadID(*controller));
  controller->play();
  // Lets the playing status from play arrive now; a late one would blur what happens after the
  // tear-down.
  settle();
  player_->clearCalls();
  std::vector<double> reported;
  controller->onTimeUpdate = [&](double seconds) { reported.push_back(seconds); };

  controller->tearDown();

  // Both observers come off before the pause, so the player's change to paused is not reported
  // back. That is why isPlaying still reads true further down.
  EXPECT_EQ(player_->calls(),
            (std::vector<std::string>{"removeTimeObserver()", "removeTimeControlObserver()", "pause()",
                                      "item.setAudioMix(none)", "replaceCurrentItem(none)"}));
  EXPECT_EQ(controller->partialBridgeState(), preparing) << "the mirror was cancelled before the bridge stopped";
  // The bridge reads idle while the controller still shows its last copy, which proves that the
  // link between them was cut.
  EXPECT_EQ(Access::liveBridge(*controller).state(), PartialBridgeState::idle());
  EXPECT_FALSE(Access::hasTimeObserverToken(*controller));
  EXPECT_FALSE(Access::hasTimeControlObservation(*controller));
  EXPECT_FALSE(Access::hasBridgeStateMirror(*controller));
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
  EXPECT_EQ(player_->periodicObserverCount(), 0u);
  EXPECT_EQ(player_->timeControlObserverCount(), 0u);
  // The published fields and the pending bridge load stay.
  EXPECT_TRUE(controller->currentItem());
  EXPECT_EQ(controller->currentTime(), 40);
  EXPECT_EQ(controller->duration(), 100);
  EXPECT_TRUE(controller->isPlaying());
  EXPECT_TRUE(Access::pendingBridgeLoadID(*controller));

  // No further time or play-state updates.
  player_->deliverTimeTick(70);
  player_->setTimeControlStatus(PlayerTimeControlStatus::paused);
  settle();
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(controller->currentTime(), 40);
  EXPECT_TRUE(controller->isPlaying());
}

// The destructor must do the same work in the same order as an explicit tearDown. No mix was
// attached here, yet the call that clears it appears, because it depends on there being an item
// and not on a mix.
TEST_F(MediaPlaybackControllerTests, DroppingTheControllerWithoutTearDownTearsItDown) {
  auto controller = makeController();
  attach(*controller, 100);
  controller->play();
  settle();
  player_->clearCalls();
  controller.reset();
  EXPECT_EQ(player_->calls(),
            (std::vector<std::string>{"removeTimeObserver()", "removeTimeControlObserver()", "pause()",
                                      "item.setAudioMix(none)", "replaceCurrentItem(none)"}));
  EXPECT_EQ(player_->periodicObserverCount(), 0u);
  EXPECT_EQ(player_->timeControlObserverCount(), 0u);
  EXPECT_FALSE(player_->currentItem());

  // After an explicit tear-down, dropping it does not tear down again.
  auto second = makeController();
  // A second pass would at least log another pause, so an empty log shows that the destructor
  // knows the work is done.
  second->tearDown();
  player_->clearCalls();
  second.reset();
  EXPECT_TRUE(player_->calls().empty());
}

class MediaPlaybackErrorTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override { LocalizedTextTest::SetUp(); }
  void TearDown() override {
    // The chosen language is shared by the whole process and the last row leaves it on Turkish, so
    // it is put back before the base class cleans up.
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
    LocalizedTextTest::TearDown();
  }
};

// The errors are built once, before the language is switched, and the same object then gives both
// texts. The translation must therefore be looked up on reading and not stored. Details such as
// "exit 1" pass through untranslated, and the extension keeps its case, as in "WebM".
TEST_F(MediaPlaybackErrorTests, DescribesItselfInTheLanguageInForceWhenRead) {
  const struct {
    MediaPlaybackError error;
    MediaPlaybackError::Case errorCase;
    std::string english;
    std::string turkish;
  } rows[] = {
      {MediaPlaybackError::frameCaptureFailed("no frame"), MediaPlaybackError::Case::frameCaptureFailed,
       "Could not capture video frame: no frame", "Video karesi yakalanamadı: no frame"},
      {MediaPlaybackError::remuxFailed("exit 1"), MediaPlaybackError::Case::remuxFailed,
       "Lossless remux failed: exit 1", "Kayıpsız remux başarısız oldu: exit 1"},
      {MediaPlaybackError::unsupportedContainer("mkv"), MediaPlaybackError::Case::unsupportedContainer,
       "Container '.mkv' is not natively playable by AVPlayer. Remux to MP4 with ffmpeg.",
       "'.mkv' kapsayıcısı AVPlayer tarafından doğal olarak oynatılamıyor. ffmpeg ile MP4'e remux edin."},
      {MediaPlaybackError::unsupportedContainer("WebM"), MediaPlaybackError::Case::unsupportedContainer,
       "Container '.WebM' is not natively playable by AVPlayer. Remux to MP4 with ffmpeg.",
       "'.WebM' kapsayıcısı AVPlayer tarafından doğal olarak oynatılamıyor. ffmpeg ile MP4'e remux edin."},
      {MediaPlaybackError::noActiveMedia(), MediaPlaybackError::Case::noActiveMedia, "No media is currently loaded.",
       "Şu anda yüklü bir medya yok."},
      {MediaPlaybackError::ffmpegUnavailable(), MediaPlaybackError::Case::ffmpegUnavailable,
       "ffmpeg was not found. Install it via `brew install ffmpeg` to remux MKV/WebM containers.",
       "ffmpeg bulunamadı. MKV/WebM kapsayıcılarını remux etmek için `brew install ffmpeg` ile kurun."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.errorCase(), row.errorCase);
    // Needed for each row, because the row before it ended in Turkish.
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
    EXPECT_EQ(row.error.errorDescription(), row.english);
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
    EXPECT_EQ(row.error.errorDescription(), row.turkish);
  }
}

TEST(MediaPlaybackControllerExtensions, ExposesTheTwoSetsAndTheRemuxSetIsTheEnginesOwn) {
  const auto& native = MediaPlaybackController::nativeSupportedExtensions();
  const auto& remux = MediaPlaybackController::remuxCandidateExtensions();
  // The sizes are pinned, so adding or removing an extension means changing these numbers too.
  EXPECT_EQ(native.size(), 24u);
  EXPECT_EQ(remux.size(), 28u);
  // Equal addresses mean one shared set rather than a copy, so the controller and the engine
  // cannot drift apart.
  EXPECT_EQ(&remux, &strevio::remuxCandidateExtensions());
  // Repeated calls give the same object, so callers may keep the reference.
  EXPECT_EQ(&native, &MediaPlaybackController::nativeSupportedExtensions());
  // An extension must not be in both sets, or a file could count as playable and as needing a
  // remux at once.
  for (const std::string& extension : native) EXPECT_FALSE(remux.contains(extension)) << extension;
  for (const char* extension : {"mp4", "m3u8", "ts", "flac", "m4r", "aifc"}) EXPECT_TRUE(native.contains(extension));
  for (const char* extension : {"mkv", "webm", "wv", "opus"}) EXPECT_TRUE(remux.contains(extension));
}

}  // namespace
}  // namespace strevio
