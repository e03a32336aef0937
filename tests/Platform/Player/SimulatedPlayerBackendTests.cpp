// The simulated player that the controller's tests stand on: scripts, the manual clock, the recorded
// calls and the audio mix's taps over supplied PCM.
#include "Platform/Player/SimulatedPlayerBackend.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Audio/AudioProcessingTapFactory.h"
#include "Platform/Player/PlayerError.h"

namespace platform {
namespace {

// A test that registers no script for this URL gets the default one, which gives a length of 10
// seconds.
const Url kMovie = Url::fileURL("/media/movie.mp4");

// A tap that doubles every sample it fetches from its source.
void doublingProcess(AudioProcessingTap* tap, long numberFrames, std::uint32_t, AudioBufferList* buffers,
                     long* framesOut, std::uint32_t* flagsOut) {
  // The source is fetched into the very buffers that are doubled next, and the flag and frame
  // outputs are handed on, so this callback sets neither of them itself.
  tap->getSourceAudio(numberFrames, *buffers, flagsOut, framesOut);
  for (AudioBuffer& buffer : buffers->buffers) {
    auto* samples = static_cast<float*>(buffer.data);
    // dataByteSize counts bytes, not samples or frames: 4096 bytes are 1024 floats, over whatever
    // channels the buffer holds.
    for (std::size_t i = 0; i < buffer.dataByteSize / sizeof(float); ++i) samples[i] *= 2;
  }
}

std::shared_ptr<AudioProcessingTap> doublingTap() {
  AudioProcessingTapCallbacks callbacks;
  callbacks.process = &doublingProcess;
  return AudioProcessingTapFactory::standard().create(callbacks, AudioProcessingTapFactory::creationFlagPreEffects).tap;
}

TEST(SimulatedPlayerBackend, ItemsFollowTheirScriptOnceTheyFinishLoading) {
  SimulatedPlayerBackend player;
  SimulatedPlayerItemScript failing;
  failing.statusWhenLoaded = PlayerItemStatus::failed;
  failing.errorMessage = "Cannot decode";
  const Url broken = Url::fileURL("/media/broken.mp4");
  player.script(broken, failing);

  std::shared_ptr<PlayerItem> good = player.makeItem(kMovie, {true});
  std::shared_ptr<PlayerItem> bad = player.makeItem(broken, {});
  int goodChanges = 0;
  int badChanges = 0;
  PlayerObservation goodObservation = good->observeStatus([&] { ++goodChanges; });
  PlayerObservation badObservation = bad->observeStatus([&] { ++badChanges; });
  // Making an item loads nothing: until finishLoadingCurrentItem() its status is unknown and its
  // length is NaN, which equals nothing, not even itself, hence isnan.
  EXPECT_EQ(good->status(), PlayerItemStatus::unknown);
  EXPECT_TRUE(std::isnan(good->duration()));

  player.replaceCurrentItem(good);
  // Loading is finished for the current item alone, so each item has to be made current before its
  // script can take effect.
  player.finishLoadingCurrentItem();
  EXPECT_EQ(good->status(), PlayerItemStatus::readyToPlay);
  EXPECT_EQ(good->duration(), 10);
  EXPECT_EQ(goodChanges, 1);
  player.replaceCurrentItem(bad);
  player.finishLoadingCurrentItem();
  EXPECT_EQ(bad->status(), PlayerItemStatus::failed);
  EXPECT_EQ(bad->errorMessage(), std::optional<std::string>("Cannot decode"));
  EXPECT_EQ(badChanges, 1);
  player.finishLoadingCurrentItem();
  EXPECT_EQ(badChanges, 1) << "the same status again tells nobody";

  // The whole log is compared, so this also shows that script(), observeStatus() and
  // finishLoadingCurrentItem() leave no entry in it.
  EXPECT_EQ(player.calls(),
            (std::vector<std::string>{
                "makeItem(file:///media/movie.mp4, precise=true)", "makeItem(file:///media/broken.mp4, precise=false)",
                "replaceCurrentItem(file:///media/movie.mp4)", "replaceCurrentItem(file:///media/broken.mp4)"}));
  EXPECT_EQ(player.madeItems().size(), 2u);
}

TEST(SimulatedPlayerBackend, TheClockMovesAPlayingItemAndTicksTheObserversToTheEnd) {
  SimulatedPlayerBackend player;
  SimulatedPlayerItemScript script;
  script.duration = 1.0;
  player.script(kMovie, script);
  std::vector<double> ticks;
  std::vector<PlayerTimeControlStatus> statuses;
  PlayerObservation time = player.addPeriodicTimeObserver(0.25, [&](double seconds) { ticks.push_back(seconds); });
  PlayerObservation control = player.observeTimeControlStatus([&] { statuses.push_back(player.timeControlStatus()); });
  std::shared_ptr<PlayerItem> item = player.makeItem(kMovie, {});
  int ends = 0;
  PlayerObservation end = item->observeDidPlayToEnd([&] { ++ends; });
  player.replaceCurrentItem(item);

  // Play is asked for before the item has loaded, so the player waits; finishing the load then
  // turns waiting into playing without a second call.
  player.playImmediately(2);
  EXPECT_EQ(player.timeControlStatus(), PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate);
  player.advance(0.25);
  EXPECT_EQ(item->currentTime(), 0) << "a waiting player does not move";
  player.finishLoadingCurrentItem();
  EXPECT_EQ(player.timeControlStatus(), PlayerTimeControlStatus::playing);
  // Drops whatever was reported before playing began, so that the list below holds only ticks of
  // the moving clock.
  ticks.clear();
  // At rate 2 a quarter second of clock moves the item by 0.5 and gives one tick. The 0.1 after it
  // brings the item to about 0.7 and gives none.
  player.advance(0.25);
  EXPECT_EQ(item->currentTime(), 0.5);
  player.advance(0.1);
  EXPECT_EQ(ticks, (std::vector<double>{0.5})) << "a tick per interval that passed";
  // Would reach about 1.2, but the item stops at its length of 1.0, reports the end once, and the
  // player falls back to rate 0 and paused.
  player.advance(0.25);
  EXPECT_EQ(item->currentTime(), 1.0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player.rate(), 0);
  EXPECT_EQ(player.timeControlStatus(), PlayerTimeControlStatus::paused);
  EXPECT_EQ(statuses,
            (std::vector<PlayerTimeControlStatus>{PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate,
                                                  PlayerTimeControlStatus::playing, PlayerTimeControlStatus::paused}));

  // Hands the observers a value directly, without the clock: the player is paused at 1.0 here, and
  // a time no item can have still arrives as given.
  player.deliverTimeTick(-3);
  EXPECT_EQ(ticks.back(), -3);
  // Cancelling removes the observer from the player and logs the removal, so the tick of 4 reaches
  // nobody and -3 stays the last one.
  time.cancel();
  EXPECT_EQ(player.periodicObserverCount(), 0u);
  player.deliverTimeTick(4);
  EXPECT_EQ(ticks.back(), -3);
  EXPECT_EQ(player.calls().back(), "removeTimeObserver()");
}

TEST(SimulatedPlayerBackend, SeeksAndStepsMoveTheItemWithinItsLength) {
  SimulatedPlayerBackend player;
  std::shared_ptr<PlayerItem> item = player.makeItem(kMovie, {});
  player.replaceCurrentItem(item);
  player.finishLoadingCurrentItem();
  // The tolerances are recorded but do not shift the result: the item lands exactly on 4.
  player.seek(4, 0.25, 0.25);
  EXPECT_EQ(item->currentTime(), 4);
  player.seek(40, 0, 0);
  EXPECT_EQ(item->currentTime(), 10);
  player.seek(-1, 0, 0);
  EXPECT_EQ(item->currentTime(), 0);
  // The log keeps what was asked for, 40 and -1 included, while the item itself was held within 0
  // and 10.
  EXPECT_EQ(player.seeks(), (std::vector<SimulatedPlayerBackend::Seek>{{4, 0.25, 0.25}, {40, 0, 0}, {-1, 0, 0}}));
  // A step is 0.04 seconds, so two give 0.08. Five steps back from there would be -0.12, and the
  // item stops at 0.
  item->stepByCount(2);
  EXPECT_DOUBLE_EQ(item->currentTime(), 0.08);
  item->stepByCount(-5);
  EXPECT_EQ(item->currentTime(), 0);
}

TEST(SimulatedPlayerBackend, TracksAndSelectionGroupsComeFromTheScript) {
  SimulatedPlayerBackend player;
  SimulatedPlayerItemScript script;
  script.audioTrackIDs = {1, 3};
  script.audibleGroup = PlayerMediaSelectionGroup{{{"English", "en-US", "en"}, {"Türkçe", "tr", "tr"}}, false};
  // An index into the options above, counted from 0, so 1 is the Turkish one.
  script.selectedAudible = 1;
  player.script(kMovie, script);
  std::shared_ptr<PlayerItem> item = player.makeItem(kMovie, {});
  EXPECT_EQ(item->audioTracks(), (std::vector<AudioAssetTrack>{{1}, {3}}));
  ASSERT_TRUE(item->mediaSelectionGroup(PlayerMediaCharacteristic::audible));
  EXPECT_EQ(item->mediaSelectionGroup(PlayerMediaCharacteristic::audible)->options[1].displayName, "Türkçe");
  // A group the script does not mention is reported as absent; an exception is kept for loads that
  // are scripted to fail, as below.
  EXPECT_FALSE(item->mediaSelectionGroup(PlayerMediaCharacteristic::legible));
  EXPECT_EQ(item->selectedMediaOption(PlayerMediaCharacteristic::audible), std::optional<std::size_t>(1));
  item->selectMediaOption(PlayerMediaCharacteristic::audible, 0);
  EXPECT_EQ(item->selectedMediaOption(PlayerMediaCharacteristic::audible), std::optional<std::size_t>(0));

  SimulatedPlayerItemScript failing;
  failing.failsAudioTrackLoad = true;
  failing.failsGroupLoads = true;
  const Url other = Url::fileURL("/media/other.mp4");
  player.script(other, failing);
  std::shared_ptr<PlayerItem> broken = player.makeItem(other, {});
  EXPECT_THROW((void)broken->audioTracks(), PlayerError);
  EXPECT_THROW((void)broken->mediaSelectionGroup(PlayerMediaCharacteristic::legible), PlayerError);
}

TEST(SimulatedPlayerBackend, RunsTheAudioMixsTapOverSuppliedPCM) {
  SimulatedPlayerBackend player;
  // renderAudio() is called through the simulated item's own type, so the item that makeItem()
  // returns is cast first.
  auto item = std::dynamic_pointer_cast<SimulatedPlayerItem>(player.makeItem(kMovie, {}));
  ASSERT_TRUE(item);
  std::vector<float> pcm;
  // 1500 stereo frames make 3000 samples. The values repeat every 7 samples, an odd count, so
  // neighbouring channels differ and a shifted or swapped sample would show.
  for (int i = 0; i < 1500 * 2; ++i) pcm.push_back(static_cast<float>(i % 7) / 10.0f);
  EXPECT_EQ(item->renderAudio(1, pcm, 2, 48000), pcm) << "no mix: unchanged";

  std::shared_ptr<AudioProcessingTap> tap = doublingTap();
  ASSERT_TRUE(tap);
  item->setAudioMix(AudioMix{{AudioMixInputParameters{1, tap}}});
  // 1500 is not a multiple of 512 but 2 * 512 + 476, so a render in blocks of that size has to
  // cope with a short last one.
  const std::vector<float> doubled = item->renderAudio(1, pcm, 2, 48000, 512);
  // Stops the test on a length mismatch, since the loop below indexes both vectors by the size of
  // pcm.
  ASSERT_EQ(doubled.size(), pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_FLOAT_EQ(doubled[i], 2 * pcm[i]) << i;
  EXPECT_FALSE(tap->isPrepared()) << "unprepared after the render";
  // The mix names track 1 only, so track 2 comes back untouched although the mix is still set.
  EXPECT_EQ(item->renderAudio(2, pcm, 2, 48000), pcm) << "a track without a tap is left alone";
  item->setAudioMix(std::nullopt);
  EXPECT_EQ(player.calls().back(), "item.setAudioMix(none)");
}

TEST(SimulatedPlayerBackend, ObservationsAndItemsMayOutliveThePlayer) {
  PlayerObservation time;
  PlayerObservation control;
  std::shared_ptr<PlayerItem> item;
  {
    // The inner scope destroys the player while the two observations and the item are still held
    // outside it.
    SimulatedPlayerBackend player;
    time = player.addPeriodicTimeObserver(0.1, [](double) {});
    control = player.observeTimeControlStatus([] {});
    item = player.makeItem(kMovie, {});
  }
  // These calls run after the player is gone, so neither cancelling nor changing an item may
  // depend on a living player. The item also keeps its own settings, as the pitch algorithm read
  // back shows.
  time.cancel();
  control.cancel();
  item->setAudioTimePitchAlgorithm(PlayerPitchAlgorithm::timeDomain);
  EXPECT_EQ(item->audioTimePitchAlgorithm(), PlayerPitchAlgorithm::timeDomain);
}

}  // namespace
}  // namespace platform
