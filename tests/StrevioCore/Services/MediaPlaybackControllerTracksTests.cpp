// The equalizer hookup and the embedded track menus on the simulated player, and the discovery of
// sibling media and sidecar subtitles in temporary folders.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Player/SimulatedPlayerBackend.h"
#include "Platform/Text/Collation.h"
#include "StrevioCore/Engine/AudioEqualizerDSP.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "tests/StrevioCore/Services/FakeLiveBridge.h"
#include "tests/StrevioCore/Services/MediaPlaybackControllerTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Access = MediaPlaybackControllerTestAccess;
using platform::PlayerMediaSelectionGroup;
using platform::PlayerMediaSelectionOption;
using platform::SimulatedPlayerBackend;
using platform::Url;

// Builds an enabled, custom-preset configuration in which only the first band differs from 0, so
// two calls with different arguments differ in that one value. The argument is passed on
// unclamped: boosted(15) relies on the code under test to bring it down to 12.
AudioEqualizerConfig boosted(double firstBand) {
  std::vector<double> bands(AudioEqualizerConfig::bandCount, 0.0);
  bands[0] = firstBand;
  return AudioEqualizerConfig(true, 1, bands, AudioEqualizerPreset::custom, false, 0, 0, false);
}

// The tests' "off" state: applying it makes the controller take away the mix and the tap handles,
// or hand the player no effects at all.
AudioEqualizerConfig bypassed() { return AudioEqualizerConfig::neutral(); }

// Compares whole log lines, so "item.setAudioMix(2 inputs)" does not match the same call with
// another input count. The result covers everything logged since the player was made or its log
// was last cleared.
std::size_t countCalls(const SimulatedPlayerBackend& player, const std::string& line) {
  std::size_t count = 0;
  for (const std::string& call : player.calls()) count += call == line ? 1 : 0;
  return count;
}

// A player that runs effects in its own audio chain (as libmpv does) and says whether it could build
// them; everything else is the simulated player's.
class AudioChainPlayer final : public platform::PlayerBackend {
 public:
  // The answer given to the next setAudioEffects call. A test flips it between two changes to play
  // a player that suddenly cannot build its chain.
  bool buildsChain = true;
  // Every value received, in order, including those answered with a refusal. An empty optional
  // stands for effects turned off.
  std::vector<std::optional<platform::PlayerAudioEffects>> applied;

  // Answering true steers the controller to setAudioEffects instead of audio taps, which is why
  // the tap handle count has to stay at zero with this player.
  bool appliesAudioEffects() const override { return true; }
  // Records before answering, so a refused chain still leaves its entry and back() is the latest
  // request whatever the answer was.
  bool setAudioEffects(const std::optional<platform::PlayerAudioEffects>& effects) override {
    applied.push_back(effects);
    return buildsChain;
  }

  // Items come from the inner player, so scripts registered on the fixture's player_ do not apply
  // here and its call log does not see them.
  std::shared_ptr<platform::PlayerItem> makeItem(const Url& url, const ItemOptions& options) override {
    return simulated.makeItem(url, options);
  }
  std::shared_ptr<platform::PlayerItem> currentItem() const override { return simulated.currentItem(); }
  void replaceCurrentItem(std::shared_ptr<platform::PlayerItem> item) override { simulated.replaceCurrentItem(item); }
  void playImmediately(float rate) override { simulated.playImmediately(rate); }
  void pause() override { simulated.pause(); }
  float rate() const override { return simulated.rate(); }
  void setRate(float rate) override { simulated.setRate(rate); }
  void seek(double seconds, double before, double after) override { simulated.seek(seconds, before, after); }
  float volume() const override { return simulated.volume(); }
  void setVolume(float volume) override { simulated.setVolume(volume); }
  bool isMuted() const override { return simulated.isMuted(); }
  void setMuted(bool muted) override { simulated.setMuted(muted); }
  bool allowsExternalPlayback() const override { return simulated.allowsExternalPlayback(); }
  void setAllowsExternalPlayback(bool allows) override { simulated.setAllowsExternalPlayback(allows); }
  bool automaticallyWaitsToMinimizeStalling() const override {
    return simulated.automaticallyWaitsToMinimizeStalling();
  }
  void setAutomaticallyWaitsToMinimizeStalling(bool waits) override {
    simulated.setAutomaticallyWaitsToMinimizeStalling(waits);
  }
  platform::PlayerActionAtItemEnd actionAtItemEnd() const override { return simulated.actionAtItemEnd(); }
  void setActionAtItemEnd(platform::PlayerActionAtItemEnd action) override { simulated.setActionAtItemEnd(action); }
  platform::PlayerTimeControlStatus timeControlStatus() const override { return simulated.timeControlStatus(); }
  platform::PlayerObservation observeTimeControlStatus(std::function<void()> observer) override {
    return simulated.observeTimeControlStatus(std::move(observer));
  }
  platform::PlayerObservation addPeriodicTimeObserver(double interval, std::function<void(double)> observer) override {
    return simulated.addPeriodicTimeObserver(interval, std::move(observer));
  }

 private:
  // A separate instance from the fixture's player_; the two share neither current item nor call
  // log.
  SimulatedPlayerBackend simulated;
};

class MediaPlaybackControllerTracksTests : public testing::Test {
 protected:
  // Without an argument the controller gets the shared player_, so several controllers made in one
  // test see the same current item and write to the same call log. Tests that count calls have to
  // allow for that or clear the log first.
  std::unique_ptr<MediaPlaybackController> makeController(std::shared_ptr<platform::PlayerBackend> player = nullptr) {
    MediaPlaybackController::Options options;
    // Both tool addresses are passed as empty, so these tests do not point the controller at any
    // ffmpeg or ffprobe program.
    options.ffmpegURL = std::optional<Url>();
    options.ffprobeURL = std::optional<Url>();
    options.player = player ? std::move(player) : player_;
    // Log files go under the fixture's own home folder, next to the media files the tests write
    // there.
    options.logger = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home_.root().path() + "/logs", true),
                                                           tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                           tarn::TarnAppLogger::VersionProvider{});
    // The live bridge is a fake handed over by unique_ptr, so each controller owns its own.
    options.liveBridge = std::make_unique<test::FakeLiveBridge>();
    return std::make_unique<MediaPlaybackController>(std::move(options));
  }

  // Loads a native local file with the script and waits for its inspection and track refresh.
  Url loadNative(MediaPlaybackController& controller, const platform::SimulatedPlayerItemScript& script,
                 const std::string& name = "film.mp4") {
    // The content is 2048 filler bytes, not real media; what the item reports comes from the
    // script. The script is registered under the address before load, because the load makes the
    // item for that address.
    const Url url = Url::fileURL(home_.root().write(name, std::string(2048, 'x')));
    player_->script(url, script);
    controller.load(StrevioMediaItem(platform::Uuid(), std::nullopt, url, false, 0, 0, platform::Date(0)), std::nullopt,
                    false, false);
    // Technical info appearing marks the end of the inspection. This is an EXPECT because gtest's
    // ASSERT macros need a function returning void, and this one returns the address; after a
    // timeout the test therefore carries on.
    EXPECT_TRUE(
        test::serveMainQueueUntil([&] { return controller.technicalInfo().has_value(); }, std::chrono::seconds(10)));
    // Technical info alone does not show that the track refresh and the tap attach have run, so
    // the queue is served a little longer before the caller looks at the menus or handles.
    settle();
    return url;
  }

  // Serves the main queue for a fixed time. It suits checks that something did not happen, where
  // there is no condition to wait for; expected changes that may take longer use
  // serveMainQueueUntil instead.
  void settle() { test::serveMainQueueFor(std::chrono::milliseconds(20)); }

  // As fixture members, the home folder and the player outlive the controllers, which are locals
  // of the test bodies.
  test::ScopedHome home_;
  std::shared_ptr<SimulatedPlayerBackend> player_ = std::make_shared<SimulatedPlayerBackend>();
};

TEST_F(MediaPlaybackControllerTracksTests, PublishesAnEqualizerConfigurationOnceAndClampsItFirst) {
  auto controller = makeController();
  int published = 0;
  auto subscription = controller->subscribeToEqualizerConfig([&](const AudioEqualizerConfig&) { ++published; });
  // Subscribing may itself deliver the current configuration, so the count starts over here and
  // covers only the changes below.
  published = 0;
  controller->applyEqualizer(boosted(15));
  EXPECT_EQ(published, 1);
  EXPECT_EQ(controller->equalizerConfig().bandsDB[0], 12);
  // +12 and +15 clamp alike: nothing changes.
  controller->applyEqualizer(boosted(12));
  controller->applyEqualizer(boosted(15));
  EXPECT_EQ(published, 1);
  // Without an item the attach task ends without a mix.
  settle();
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
}

TEST_F(MediaPlaybackControllerTracksTests, APlayerThatRunsTheEffectsItselfGetsEachChangeAndARefusedChainIsUnavailable) {
  // This player replaces player_ for the controller, so the checks below read its own record
  // instead of the simulated call log.
  auto player = std::make_shared<AudioChainPlayer>();
  auto controller = makeController(player);
  EXPECT_TRUE(controller->isEqualizerAvailable());
  std::vector<bool> published;
  auto subscription =
      controller->subscribeToIsEqualizerAvailable([&](const bool& value) { published.push_back(value); });
  controller->applyEqualizer(boosted(6));
  // These are ASSERTs because the following lines index the vector and dereference the optional,
  // which would be undefined behaviour on empty ones.
  ASSERT_EQ(player->applied.size(), 1u);
  ASSERT_TRUE(player->applied[0]);
  // The configuration has a value for every band but only the first is not 0, and only that one
  // reaches the player: flat bands are left out of the effects.
  ASSERT_EQ(player->applied[0]->bands.size(), 1u);
  // The band carries the configured gain of 6 and takes its Q from the constant in
  // AudioEqualizerDSP, so both ways of equalizing refer to one value.
  EXPECT_EQ(player->applied[0]->bands[0], (platform::PlayerAudioEffects::Band{32, 6, AudioEqualizerDSP::bandQ}));
  EXPECT_TRUE(controller->isEqualizerAvailable());
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u) << "no taps on such a player";

  // A chain the player cannot build: unavailable, never on, while the configuration stays published.
  player->buildsChain = false;
  controller->applyEqualizer(boosted(9));
  EXPECT_FALSE(controller->isEqualizerAvailable());
  // A refusal changes the availability only. The requested 9 is kept and can still be read back.
  EXPECT_EQ(controller->equalizerConfig().bandsDB[0], 9);
  // Off needs no chain.
  controller->applyEqualizer(bypassed());
  // buildsChain is still false here, so the player answers even this call with false. Availability
  // comes back all the same, because the answer does not count when there is no chain to build.
  EXPECT_EQ(player->applied.back(), std::nullopt);
  EXPECT_TRUE(controller->isEqualizerAvailable());
  // The two leading true values show that availability is published without filtering out repeats,
  // unlike the configuration. The false belongs to the refused chain and the last true to the
  // bypass.
  EXPECT_EQ(published, (std::vector<bool>{true, true, false, true}));
}

TEST_F(MediaPlaybackControllerTracksTests, AttachesTheTapsAfterALoadAndPushesLaterChangesThroughThem) {
  auto controller = makeController();
  // Applied before there is an item, so the load itself has to pick up the configuration and
  // attach the taps.
  controller->applyEqualizer(boosted(6));
  platform::SimulatedPlayerItemScript script;
  // Two audio tracks lead to two tap handles and to a mix with two inputs, the numbers checked
  // throughout this test.
  script.audioTrackIDs = {1, 2};
  loadNative(*controller, script);
  EXPECT_EQ(Access::tapHandleCount(*controller), 2u);
  ASSERT_TRUE(player_->currentItem()->audioMix());
  EXPECT_EQ(countCalls(*player_, "item.setAudioMix(2 inputs)"), 1u);

  // A later change reaches the handles; the mix is not rebuilt.
  auto handle = Access::tapHandle(*controller, 0);
  // The version serves as a change counter: a configuration pushed through the handle raises it by
  // one, so version + 1 means exactly one push.
  const auto version = handle->version();
  controller->applyEqualizer(boosted(9));
  settle();
  EXPECT_EQ(handle->version(), version + 1);
  // The log has not been cleared since the load, so a count still at 1 proves the existing mix
  // stayed in place.
  EXPECT_EQ(countCalls(*player_, "item.setAudioMix(2 inputs)"), 1u);
  // The same configuration again never reaches them.
  controller->applyEqualizer(boosted(9));
  EXPECT_EQ(handle->version(), version + 1);

  // Off removes the mix and the handles; on again builds a new mix.
  controller->applyEqualizer(bypassed());
  // Checked without serving the queue: turning the equalizer off must remove handles and mix
  // within the call. Attaching needs queued work, so turning it on again is followed by a wait.
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
  EXPECT_FALSE(player_->currentItem()->audioMix());
  EXPECT_EQ(countCalls(*player_, "item.setAudioMix(none)"), 1u);
  controller->applyEqualizer(boosted(3));
  ASSERT_TRUE(
      test::serveMainQueueUntil([&] { return Access::tapHandleCount(*controller) == 2u; }, std::chrono::seconds(10)));
  // The total for the whole test: one mix from the first load and one from switching on again.
  EXPECT_EQ(countCalls(*player_, "item.setAudioMix(2 inputs)"), 2u);

  // A new load drops the handles at once; the first audible configuration attaches to the new item.
  const Url next = Url::fileURL(home_.root().write("next.mp4", std::string(2048, 'x')));
  player_->script(next, script);
  controller->load(StrevioMediaItem(platform::Uuid(), std::nullopt, next, false, 0, 0, platform::Date(0)), std::nullopt,
                   false, false);
  // Also read before the queue is served, so load itself must have dropped the old handles.
  // Otherwise a change made at this point would go to the taps of the replaced item.
  EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
  ASSERT_TRUE(
      test::serveMainQueueUntil([&] { return Access::tapHandleCount(*controller) == 2u; }, std::chrono::seconds(10)));
  EXPECT_TRUE(player_->currentItem()->audioMix());
}

TEST_F(MediaPlaybackControllerTracksTests, BuildsNoMixWhenBypassedOrTheItemCannotCarryTaps) {
  // Each row breaks exactly one condition for attaching and leaves the others good. The "no taps"
  // row, for example, is audible, loads its tracks and has one, so only the missing tap support
  // can keep the mix away.
  const struct {
    const char* name;
    bool audible;
    bool hostsTaps;
    bool failsTrackLoad;
    std::vector<std::int32_t> tracks;
  } rows[] = {
      {"bypassed", false, true, false, {1}},
      {"no taps", true, false, false, {1}},
      {"track load fails", true, true, true, {1}},
      {"no audio", true, true, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new controller for each row keeps the equalizer state of one row out of the next, while
    // the simulated player is shared by all of them.
    auto controller = makeController();
    if (row.audible) controller->applyEqualizer(boosted(4));
    platform::SimulatedPlayerItemScript script;
    script.hostsAudioProcessingTaps = row.hostsTaps;
    script.failsAudioTrackLoad = row.failsTrackLoad;
    script.audioTrackIDs = row.tracks;
    player_->clearCalls();
    // The row name goes into the file name, so each row has its own address and its own script.
    loadNative(*controller, script, std::string(row.name) + ".mp4");
    // loadNative has already served the queue past the inspection, so an attach that was wrongly
    // started has had time to show up here.
    EXPECT_EQ(Access::tapHandleCount(*controller), 0u);
    EXPECT_FALSE(player_->currentItem()->audioMix());
  }
}

TEST_F(MediaPlaybackControllerTracksTests, DropsAnAttachOfAnEarlierLoad) {
  auto controller = makeController();
  controller->applyEqualizer(boosted(4));
  platform::SimulatedPlayerItemScript script;
  const Url first = Url::fileURL(home_.root().write("first.mp4", std::string(2048, 'x')));
  // Loaded directly instead of through loadNative, which would serve the queue and let the first
  // attach finish before the second load could overtake it.
  controller->load(StrevioMediaItem(platform::Uuid(), std::nullopt, first, false, 0, 0, platform::Date(0)),
                   std::nullopt, false, false);
  // A change that starts an attach for the first load, then a newer load before it runs.
  controller->applyEqualizer(boosted(5));
  // Keeps the first item alive after the second load replaces it, so that it can still be asked
  // for its mix.
  const std::shared_ptr<platform::PlayerItem> firstItem = player_->currentItem();
  loadNative(*controller, script, "second.mp4");
  EXPECT_FALSE(firstItem->audioMix());
  EXPECT_EQ(Access::tapHandleCount(*controller), 1u);
  // The log spans both loads. A stale attach would show as a second call here, even if it had put
  // its mix on the new item.
  EXPECT_EQ(countCalls(*player_, "item.setAudioMix(1 inputs)"), 1u);
}

TEST_F(MediaPlaybackControllerTracksTests, PublishesTheEmbeddedTracksWithIdsSelectionAndLanguages) {
  auto controller = makeController();
  platform::SimulatedPlayerItemScript script;
  script.audibleGroup = PlayerMediaSelectionGroup{
      {PlayerMediaSelectionOption{"English", "en-US", "en"}, PlayerMediaSelectionOption{"Deutsch", std::nullopt, "de"},
       PlayerMediaSelectionOption{"Commentary", std::nullopt, std::nullopt}},
      false};
  // Counts from 0 within the group's options, so 1 is Deutsch.
  script.selectedAudible = 1;
  script.legibleGroup = PlayerMediaSelectionGroup{{PlayerMediaSelectionOption{"Türkçe", std::nullopt, "tr"}}, true};
  loadNative(*controller, script);
  // The id is a prefix plus the position in the group. The first language code wins over the
  // second: English gives "en-US" and not "en", Deutsch has only the second and gives "de", and
  // Commentary has neither and stays without a language.
  EXPECT_EQ(controller->embeddedAudioTracks(),
            (std::vector<MediaTrackOption>{{"aud-0", 0, "English", "en-US", false},
                                           {"aud-1", 1, "Deutsch", "de", true},
                                           {"aud-2", 2, "Commentary", std::nullopt, false}}));
  EXPECT_EQ(controller->embeddedSubtitleTracks(), (std::vector<MediaTrackOption>{{"sub-0", 0, "Türkçe", "tr", false}}));

  // Choosing switches the item and refreshes the lists.
  controller->selectEmbeddedSubtitleTrack(0);
  controller->selectEmbeddedAudioTrack(2);
  // Choosing a track runs as queued work, so the lists show the new selection only after the queue
  // has been served.
  settle();
  EXPECT_TRUE(controller->embeddedSubtitleTracks()[0].isSelected());
  EXPECT_TRUE(controller->embeddedAudioTracks()[2].isSelected());
  // Deutsch was selected at load; the choice has to move to the new track and not merely be added
  // to it.
  EXPECT_FALSE(controller->embeddedAudioTracks()[1].isSelected());
}

// A player like libmpv knows the streams only once the media is open, which is after the inspection
// that first reads the menus.
TEST_F(MediaPlaybackControllerTracksTests, ReadsTheMenusAgainWhenTheItemIsReadyAndWhenItsStreamsChange) {
  auto controller = makeController();
  const Url native = Url::fileURL(home_.root().write("film.mp4", std::string(2048, 'x')));
  // The empty script has no selection groups, so the first reading of the menus finds nothing, as
  // the check below confirms.
  player_->script(native, {});
  controller->load(StrevioMediaItem(platform::Uuid(), std::nullopt, native, false, 0, 0, platform::Date(0)),
                   std::nullopt, false, false);
  ASSERT_TRUE(
      test::serveMainQueueUntil([&] { return controller->technicalInfo().has_value(); }, std::chrono::seconds(10)));
  settle();
  EXPECT_TRUE(controller->embeddedAudioTracks().empty());
  const PlayerMediaSelectionGroup audible{
      {PlayerMediaSelectionOption{"eng", std::nullopt, "eng"}, PlayerMediaSelectionOption{"tur", std::nullopt, "tur"}},
      false};
  const PlayerMediaSelectionGroup legible{{PlayerMediaSelectionOption{"eng", std::nullopt, "eng"}}, true};
  // The streams are known by the time the item is ready; nothing else is said.
  player_->simulatedCurrentItem()->changeMediaSelection(audible, 0, legible, std::nullopt, false);
  // The selection was changed without a notice, so becoming ready is the only event that can make
  // the controller read the menus again.
  player_->finishLoadingCurrentItem();
  ASSERT_TRUE(test::serveMainQueueUntil([&] { return controller->embeddedAudioTracks().size() == 2; },
                                        std::chrono::seconds(10)));
  EXPECT_EQ(controller->embeddedSubtitleTracks().size(), 1u);
  EXPECT_TRUE(controller->embeddedAudioTracks()[0].isSelected());

  // The player switches to the dub by itself and says so.
  player_->simulatedCurrentItem()->changeMediaSelection(audible, 1, legible, 0, true);
  // The number of tracks stays the same this time, so the wait looks at the selected flags: the
  // second audio track and the first subtitle track.
  ASSERT_TRUE(test::serveMainQueueUntil(
      [&] {
        return controller->embeddedAudioTracks()[1].isSelected() &&
               controller->embeddedSubtitleTracks()[0].isSelected();
      },
      std::chrono::seconds(10)));
}

TEST_F(MediaPlaybackControllerTracksTests, TurnsSubtitlesOffForNoOrABadIndexAndIgnoresABadAudioIndex) {
  auto controller = makeController();
  platform::SimulatedPlayerItemScript script;
  script.audibleGroup =
      PlayerMediaSelectionGroup{{PlayerMediaSelectionOption{"Main", std::nullopt, std::nullopt}}, false};
  script.selectedAudible = 0;
  script.legibleGroup = PlayerMediaSelectionGroup{{PlayerMediaSelectionOption{"English", "en", "en"}}, true};
  script.selectedLegible = 0;
  loadNative(*controller, script);
  // The group has one option, so 0 is the only valid index. The three cases are no index, one
  // below the range and one just past its end.
  for (const std::optional<int64_t> index :
       {std::optional<int64_t>(), std::optional<int64_t>(-1), std::optional<int64_t>(1)}) {
    // Turns the track on again in each round; otherwise the later rounds would start with
    // subtitles already off and prove nothing.
    controller->selectEmbeddedSubtitleTrack(0);
    settle();
    ASSERT_TRUE(controller->embeddedSubtitleTracks()[0].isSelected());
    // Clears the log after the track was turned on, so the count below belongs to this one
    // selection.
    player_->clearCalls();
    controller->selectEmbeddedSubtitleTrack(index);
    settle();
    EXPECT_EQ(countCalls(*player_, "item.selectMediaOption(legible, none)"), 1u);
    EXPECT_FALSE(controller->embeddedSubtitleTracks()[0].isSelected());
  }
  player_->clearCalls();
  // A bad audio index is not treated like a bad subtitle index: it leaves the current track
  // playing instead of switching it off. The three indexes account for the three log lines
  // expected below.
  for (const int64_t index : {-1, 1, 7}) controller->selectEmbeddedAudioTrack(index);
  settle();
  // Each task only loaded the group: nothing selected, nothing refreshed.
  EXPECT_EQ(player_->calls(), std::vector<std::string>(3, "item.mediaSelectionGroup(audible)"));
}

TEST_F(MediaPlaybackControllerTracksTests, LeavesTheListsAsTheyWereWhenGroupsCannotBeLoaded) {
  auto controller = makeController();
  platform::SimulatedPlayerItemScript script;
  script.failsGroupLoads = true;
  loadNative(*controller, script);
  EXPECT_TRUE(controller->embeddedAudioTracks().empty());
  EXPECT_TRUE(controller->embeddedSubtitleTracks().empty());
  player_->clearCalls();
  // Even turning subtitles off needs the loaded group, so with failing loads no selection reaches
  // the item.
  controller->selectEmbeddedSubtitleTrack(std::nullopt);
  settle();
  EXPECT_EQ(countCalls(*player_, "item.selectMediaOption(legible, none)"), 0u);

  auto idle = makeController();
  // The second controller shares player_ with the first, whose item is still current. It is
  // removed to leave the player empty, and the log is cleared afterwards so that the removal
  // itself is not counted.
  player_->replaceCurrentItem(nullptr);
  player_->clearCalls();
  idle->selectEmbeddedAudioTrack(0);
  idle->selectEmbeddedSubtitleTrack(0);
  settle();
  // Without an item the selections end before the player is asked for anything, not even for its
  // groups.
  EXPECT_TRUE(player_->calls().empty());
}

class MediaPlaybackControllerDiscoveryTests : public testing::Test {
 protected:
  // One byte is enough for most files here because sibling discovery goes by name and type, not by
  // content. Only the sidecar tests supply text that has to be parsed.
  Url touch(const std::string& name, std::string_view bytes = "x") { return Url::fileURL(folder_.write(name, bytes)); }
  static std::vector<std::string> names(const std::vector<StrevioMediaItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.url.lastPathComponent());
    return result;
  }
  // Dereferences sourceURL unchecked, so it is only for tracks that came from a file, as
  // discovered sidecars do.
  static std::vector<std::string> names(const std::vector<SubtitleTrack>& tracks) {
    std::vector<std::string> result;
    for (const auto& track : tracks) result.push_back(track.sourceURL->lastPathComponent());
    return result;
  }

  test::ScopedHome home_;
  // gtest builds a new fixture for each test, so the folder starts empty and holds only what the
  // test puts in it.
  test::TemporaryDirectory folder_;
};

TEST_F(MediaPlaybackControllerDiscoveryTests, ListsPlayableSiblingsInNumericNameOrder) {
  // The media file is itself part of the result. Numeric order puts ep2 before ep10, where plain
  // character order would give ep1, ep10, ep2; the upper-case AVI shows that the extension's case
  // does not matter.
  const Url media = touch("ep10.mkv");
  touch("ep2.mp4");
  touch("notes.txt");
  touch("ep1.AVI");
  touch(".hidden.mp4");
  touch("README");
  // A folder with a playable extension has to be left out, so the name alone does not decide.
  std::filesystem::create_directories(folder_.file("extras.mkv"));
  std::filesystem::create_directories(folder_.file("Season 2"));
  const std::vector<StrevioMediaItem> items = MediaPlaybackController::discoverSiblingMediaItems(media);
  EXPECT_EQ(names(items), (std::vector<std::string>{"ep1.AVI", "ep2.mp4", "ep10.mkv"}));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].url, media);
  EXPECT_EQ(items[2].title, StrevioMediaItem::inferTitle(media));
  EXPECT_FALSE(items[2].isRemoteStream);
  EXPECT_EQ(items[2].durationSeconds, 0);
  EXPECT_EQ(items[2].lastPositionSeconds, 0);
  // Each discovered item gets its own id.
  EXPECT_NE(items[0].id(), items[1].id());
}

TEST_F(MediaPlaybackControllerDiscoveryTests, KeepsAnEntryWhoseTypeCannotBeRead) {
  const Url media = touch("a.mp4");
  // A link to nothing: the system cannot say what it is.
  std::filesystem::create_symlink(folder_.file("missing-target"), folder_.file("b.mkv"));
  // Only an entry known to be something other than a file is dropped, such as the extras.mkv
  // folder in the previous test. One of unknown type stays in the list on the strength of its
  // extension.
  EXPECT_EQ(names(MediaPlaybackController::discoverSiblingMediaItems(media)),
            (std::vector<std::string>{"a.mp4", "b.mkv"}));
}

TEST_F(MediaPlaybackControllerDiscoveryTests, FindsSidecarsNamedAfterTheMedia) {
  const Url media = touch("Movie.mkv");
  touch("Movie.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
  touch("MOVIE.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n");
  touch("movie.en.srt", "");
  touch("Movie_forced.ass",
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Forced\n");
  touch("Movie-tr.ssa", "");
  // After the media's name, a sidecar must go straight to its extension or continue with a
  // separator; dot, underscore and hyphen are covered above. Here the 2 continues the name itself,
  // so this file belongs to another title.
  touch("Movie2.srt", "");
  touch("Movie.en.txt", "");
  touch("Other.srt", "");
  touch(".Movie.srt", "");
  const std::vector<SubtitleTrack> tracks = MediaPlaybackController::discoverSidecarSubtitles(media);
  const std::vector<std::string> found = names(tracks);
  // Compared as sets, so that this check covers only which files are found; their order is checked
  // separately below.
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
            (std::set<std::string>{"Movie.srt", "MOVIE.vtt", "movie.en.srt", "Movie_forced.ass", "Movie-tr.ssa"}));
  ASSERT_EQ(tracks.size(), 5u);
  // Compares each name with the one before it. Strictly less than 0 also rules out the same file
  // being listed twice.
  for (std::size_t i = 1; i < found.size(); ++i) {
    EXPECT_LT(platform::Collation::localizedStandardCompare(found[i - 1], found[i]), 0);
  }
  for (const SubtitleTrack& track : tracks) {
    const std::string file = track.sourceURL->lastPathComponent();
    // Only the last extension is cut off: "movie.en.srt" becomes "movie.en", so the language part
    // stays visible in the name.
    EXPECT_EQ(track.name, file.substr(0, file.rfind('.')));
    EXPECT_EQ(track.offsetSeconds, 0);
    if (file == "Movie.srt") {
      EXPECT_EQ(track.format, SubtitleFormat::srt);
      ASSERT_EQ(track.cues.size(), 1u);
      EXPECT_EQ(track.cues[0].text, "Hello");
    } else if (file == "MOVIE.vtt") {
      EXPECT_EQ(track.format, SubtitleFormat::vtt);
      EXPECT_EQ(track.cues.size(), 1u);
    } else if (file == "Movie_forced.ass") {
      EXPECT_EQ(track.format, SubtitleFormat::ass);
      EXPECT_EQ(track.cues.size(), 1u);
    } else if (file == "movie.en.srt") {
      // The expected value comes from the parser's own inference, so this checks that the
      // controller passes the result on, not which code is inferred.
      EXPECT_EQ(track.languageCode, SubtitleParser::inferLanguageCode(*track.sourceURL));
      // An empty file still counts, with no cues.
      EXPECT_TRUE(track.cues.empty());
    }
  }
}

TEST_F(MediaPlaybackControllerDiscoveryTests, SkipsASidecarThatCannotBeRead) {
  const Url media = touch("Movie.mkv");
  touch("Movie.srt", "");
  // A folder named like a sidecar is listed (no resource keys are asked) but cannot be read as a file.
  std::filesystem::create_directories(folder_.file("Movie.fr.srt"));
  // The failed read costs only that one entry; Movie.srt beside it is still returned.
  EXPECT_EQ(names(MediaPlaybackController::discoverSidecarSubtitles(media)), std::vector<std::string>{"Movie.srt"});
  // Permission bits do not stop root from reading, so the locked file below would be found and the
  // check would fail.
  if (::geteuid() == 0) return;  // root reads every file
  const std::string locked = folder_.write("Movie.en.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
  // Mode 0 takes the read permission even from the owner. The chmod is asserted because the next
  // check means nothing if the file is still readable.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(names(MediaPlaybackController::discoverSidecarSubtitles(media)), std::vector<std::string>{"Movie.srt"});
  ::chmod(locked.c_str(), 0644);
}

TEST_F(MediaPlaybackControllerDiscoveryTests, GivesNothingForARemoteAddressOrAMissingFolder) {
  // The address ends in a playable name, so it is its being remote that leaves both lists empty,
  // not its extension.
  const Url remote = Url::parse("http://127.0.0.1:9/videos/ep1.mkv").value();
  EXPECT_TRUE(MediaPlaybackController::discoverSiblingMediaItems(remote).empty());
  EXPECT_TRUE(MediaPlaybackController::discoverSidecarSubtitles(remote).empty());
  // The parent folder does not exist, so it cannot be listed; both functions answer with an empty
  // list instead of an error.
  const Url gone = Url::fileURL(folder_.path() + "/missing/ep1.mkv");
  EXPECT_TRUE(MediaPlaybackController::discoverSiblingMediaItems(gone).empty());
  EXPECT_TRUE(MediaPlaybackController::discoverSidecarSubtitles(gone).empty());
}

}  // namespace
}  // namespace strevio
