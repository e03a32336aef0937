// The libmpv player, headless (no video or audio output), on media made at test time. Each wait has a
// deadline; the tests skip only when libmpv cannot be started here.
#include "Platform/Player/MpvPlayerBackend.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using strevio::test::serveMainQueueFor;
using strevio::test::serveMainQueueUntil;

// The limit for a wait that fails, not an expected time: a wait ends as soon as its condition
// holds, so a generous value costs nothing when the tests pass.
constexpr auto kDeadline = 30s;

std::unique_ptr<MpvPlayerBackend> headlessPlayer() {
  return std::make_unique<MpvPlayerBackend>(MpvPlayerBackend::Options{"null", "null"});
}

// A macro rather than a function because GTEST_SKIP returns from the function it stands in, which
// has to be the test itself. It expands to more than one statement, so it cannot be the body of an
// if without braces, and the text after the skip is closed by the caller's semicolon.
#define PLAYER_OR_SKIP(variable)                                 \
  std::unique_ptr<MpvPlayerBackend> variable = headlessPlayer(); \
  if (!variable->isRunning()) GTEST_SKIP() << "libmpv cannot be loaded here: " << variable->startupError()

// 8 s of a moving test picture with a tone, key frames every second.
std::optional<std::string> makeMovie(const strevio::test::TemporaryDirectory& folder) {
  // At 25 frames per second, a group size of 25 puts a key frame at least once a second, and the
  // film has about 200 frames of 0.04 s. The seek and step tests take their expected positions
  // from these numbers, so changing the rate or the group size changes what they must expect.
  const std::string path = folder.file("movie.mp4");
  if (!strevio::test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=8", "-c:v", "libx264", "-g", "25", "-c:a", "aac",
                                 "-shortest", "-movflags", "+faststart", path})) {
    return std::nullopt;
  }
  return path;
}

TEST(MpvPlayerBackend, AnMP4LoadsPlaysSeeksExactlyPausesAndEnds) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";

  // The callbacks below hold references to these counters and to ticks. Being declared before the
  // observations, they are destroyed after them.
  int statusChanges = 0;
  int ends = 0;
  int timeControlChanges = 0;
  std::vector<double> ticks;
  std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(*path), {true});
  PlayerObservation status = item->observeStatus([&] { ++statusChanges; });
  PlayerObservation end = item->observeDidPlayToEnd([&] { ++ends; });
  PlayerObservation control = player->observeTimeControlStatus([&] { ++timeControlChanges; });
  PlayerObservation time = player->addPeriodicTimeObserver(0.1, [&](double seconds) { ticks.push_back(seconds); });
  // Making an item and observing it starts nothing. Loading begins when the player is given the
  // item, so the state here has to be the untouched one.
  EXPECT_EQ(item->status(), PlayerItemStatus::unknown);
  EXPECT_EQ(player->timeControlStatus(), PlayerTimeControlStatus::paused);

  player->replaceCurrentItem(item);
  // Waits for any answer, not just success, so that a failed load ends the wait at once and the
  // next assertion can print the item's own error text.
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != PlayerItemStatus::unknown; }, kDeadline));
  ASSERT_EQ(item->status(), PlayerItemStatus::readyToPlay) << item->errorMessage().value_or("");
  // One step from unknown to ready, told once. A second notification for the same state would fail
  // here.
  EXPECT_EQ(statusChanges, 1);
  EXPECT_NEAR(item->duration(), 8.0, 0.1);
  EXPECT_TRUE(item->canStepForward());
  EXPECT_FALSE(item->hostsAudioProcessingTaps());
  EXPECT_EQ(item->audioTracks().size(), 1u);
  const std::optional<PlayerMediaSelectionGroup> audible =
      item->mediaSelectionGroup(PlayerMediaCharacteristic::audible);
  ASSERT_TRUE(audible);
  EXPECT_EQ(audible->options.size(), 1u);
  // The single audio track is already chosen without being asked for. With no subtitle streams,
  // the legible group is missing altogether rather than present and empty.
  EXPECT_EQ(item->selectedMediaOption(PlayerMediaCharacteristic::audible), std::optional<std::size_t>(0));
  EXPECT_FALSE(item->mediaSelectionGroup(PlayerMediaCharacteristic::legible));
  EXPECT_TRUE(ticks.empty()) << "no reports while paused";

  // Plays: the position moves on and is reported.
  player->playImmediately(1);
  ASSERT_TRUE(
      serveMainQueueUntil([&] { return player->timeControlStatus() == PlayerTimeControlStatus::playing; }, kDeadline));
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->currentTime() > 0.5; }, kDeadline));
  // Half a second at one report per 0.1 s would give about five. Asking for two leaves room for a
  // slow machine while still showing that reports repeat.
  EXPECT_GE(ticks.size(), 2u);
  EXPECT_GE(timeControlChanges, 1);

  // An exact seek lands on the target.
  player->pause();
  EXPECT_EQ(player->timeControlStatus(), PlayerTimeControlStatus::paused);
  player->seek(5.0, 0, 0);
  EXPECT_EQ(item->currentTime(), 5.0) << "a seek on its way reports its target";
  // The target is reported from the moment of the seek, so this wait can be met at once. The check
  // after the next 300 ms is the one that shows where the player really landed and that it stays
  // there.
  ASSERT_TRUE(serveMainQueueUntil([&] { return std::abs(item->currentTime() - 5.0) < 0.1; }, kDeadline))
      << item->currentTime();
  serveMainQueueFor(300ms);
  EXPECT_NEAR(item->currentTime(), 5.0, 0.1) << "paused: the position stays";
  EXPECT_EQ(ends, 0);

  // Played to the end: the end notification, and the player pauses on the last frame.
  player->setVolume(0.5);
  player->setMuted(true);
  player->playImmediately(2);
  ASSERT_TRUE(serveMainQueueUntil([&] { return ends == 1; }, kDeadline));
  // Waited for separately from the end notification, so the test does not depend on which of the
  // two comes first.
  ASSERT_TRUE(
      serveMainQueueUntil([&] { return player->timeControlStatus() == PlayerTimeControlStatus::paused; }, kDeadline));
  EXPECT_EQ(player->rate(), 0);
  // The last frame starts at about 7.96 s, so the position may rest slightly short of the full
  // length.
  EXPECT_NEAR(item->currentTime(), 8.0, 0.2);
  // Gives a repeated end notification time to arrive before the count is checked again.
  serveMainQueueFor(200ms);
  EXPECT_EQ(ends, 1) << "told once";
  EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
}

TEST(MpvPlayerBackend, AKeyframeSeekMayLandBeforeTheTarget) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";
  std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(*path), {});
  player->replaceCurrentItem(item);
  // Asked before the file is open: applied once it is.
  player->seek(4.6, 0.25, 0.25);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }, kDeadline));
  // The position is not a number until the file is open, hence the isfinite check. Going past 3.5
  // shows that the early seek was kept and not lost when the file opened.
  ASSERT_TRUE(
      serveMainQueueUntil([&] { return std::isfinite(item->currentTime()) && item->currentTime() > 3.5; }, kDeadline));
  // Lets the reported target give way to the real position. The target 4.6 is 0.6 s past the key
  // frame at 4.0, more than the 0.25 s tolerance passed in, so a tolerance above zero allows a key
  // frame seek but does not limit how far it may land from the target.
  serveMainQueueFor(300ms);
  // The nearest key frame at or before the target: key frames stand every second.
  EXPECT_NEAR(item->currentTime(), 4.0, 0.1);
}

TEST(MpvPlayerBackend, ATextFileNamedMP4FailsWithAnErrorText) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::string path = folder.write("notes.mp4", "These are notes, not a movie.\n");
  std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(path), {});
  int statusChanges = 0;
  PlayerObservation status = item->observeStatus([&] { ++statusChanges; });
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != PlayerItemStatus::unknown; }, kDeadline));
  EXPECT_EQ(item->status(), PlayerItemStatus::failed);
  ASSERT_TRUE(item->errorMessage());
  // Looks for the opening words alone, so the rest of the message may carry details that differ
  // between systems.
  EXPECT_NE(item->errorMessage()->find("The media could not be opened"), std::string::npos) << *item->errorMessage();
  EXPECT_EQ(statusChanges, 1);
  // A failed item answers like one that was never opened: no position, no stepping and no track
  // groups, instead of stale or zero values.
  EXPECT_TRUE(std::isnan(item->currentTime()));
  EXPECT_FALSE(item->canStepForward());
  EXPECT_FALSE(item->mediaSelectionGroup(PlayerMediaCharacteristic::audible));
}

TEST(MpvPlayerBackend, ReplacingTheItemLeavesTheOldOneAloneAndNoneStops) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";
  std::shared_ptr<PlayerItem> first = player->makeItem(Url::fileURL(*path), {});
  std::shared_ptr<PlayerItem> second = player->makeItem(Url::fileURL(*path), {});
  int firstChanges = 0;
  PlayerObservation firstStatus = first->observeStatus([&] { ++firstChanges; });
  // The second replacement follows without serving the main queue in between, so whatever loading
  // the first item set off can be reported just when the second is already current. Such late
  // events must not be credited to either item wrongly.
  player->replaceCurrentItem(first);
  player->replaceCurrentItem(second);
  ASSERT_TRUE(serveMainQueueUntil([&] { return second->status() == PlayerItemStatus::readyToPlay; }, kDeadline));
  serveMainQueueFor(200ms);
  EXPECT_EQ(firstChanges, 0) << "the replaced item hears nothing of the new one";
  EXPECT_TRUE(std::isnan(first->currentTime()));
  EXPECT_EQ(player->currentItem(), second);

  // Null takes the current item away. The item that was playing must lose its position at once,
  // without the main queue being served first.
  player->replaceCurrentItem(nullptr);
  EXPECT_FALSE(player->currentItem());
  EXPECT_TRUE(std::isnan(second->currentTime()));
  // Asking to play with no item is remembered as a wish to play: the state is waiting, neither
  // paused nor playing.
  player->playImmediately(1);
  EXPECT_EQ(player->timeControlStatus(), PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate);
}

TEST(MpvPlayerBackend, NothingIsCalledAfterThePlayerIsDestroyed) {
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";
  int calls = 0;
  // The item and the observations are declared outside the inner block so that they outlive the
  // player. That is the situation under test: callers may still hold them when it is gone.
  std::shared_ptr<PlayerItem> item;
  PlayerObservation status;
  PlayerObservation time;
  PlayerObservation control;
  {
    // A skip in here leaves the whole test, not just the inner block.
    PLAYER_OR_SKIP(player);
    item = player->makeItem(Url::fileURL(*path), {});
    status = item->observeStatus([&] { ++calls; });
    time = player->addPeriodicTimeObserver(0.05, [&](double) { ++calls; });
    control = player->observeTimeControlStatus([&] { ++calls; });
    player->replaceCurrentItem(item);
    player->playImmediately(1);
    // Destroyed with its events still on their way.
  }
  // Taken after the player's destruction, so calls made during its lifetime do not matter. Serving
  // the queue for half a second then gives events already queued the chance to run, and none may
  // reach a callback.
  const int before = calls;
  serveMainQueueFor(500ms);
  EXPECT_EQ(calls, before);
  EXPECT_TRUE(std::isnan(item->currentTime()));
  EXPECT_FALSE(item->mediaSelectionGroup(PlayerMediaCharacteristic::audible));
  // Stepping an item without its player and cancelling observations of a destroyed player must
  // both be harmless. There is nothing to compare afterwards; getting through these calls is the
  // test.
  item->stepByCount(1);
  time.cancel();
  control.cancel();
}

TEST(MpvPlayerBackend, TheTrackMenusListEveryStreamOnceTheFileIsOpenAndFollowTheSelection) {
  PLAYER_OR_SKIP(player);
  STREVIO_SAMPLE_OR_SKIP(sample, strevio::test::SampleMedia::dubbedMKV);
  const strevio::test::TemporaryDirectory folder;
  // A sidecar file beside the film is the player's own discovery to find, not mpv's.
  const std::string path = folder.write("film.mkv", strevio::test::readFileOrEmpty(sample));
  folder.write("film.srt", "1\n00:00:00,000 --> 00:00:01,000\nSidecar\n\n");
  folder.write("film.en.srt", "1\n00:00:00,000 --> 00:00:01,000\nSidecar\n\n");
  std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(path), {true});
  int changes = 0;
  PlayerObservation selection = item->observeMediaSelectionChange([&] { ++changes; });
  // Nothing is known before the file is open.
  EXPECT_FALSE(item->mediaSelectionGroup(PlayerMediaCharacteristic::audible));
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != PlayerItemStatus::unknown; }, kDeadline));
  ASSERT_EQ(item->status(), PlayerItemStatus::readyToPlay) << item->errorMessage().value_or("");
  const std::optional<PlayerMediaSelectionGroup> audible =
      item->mediaSelectionGroup(PlayerMediaCharacteristic::audible);
  const std::optional<PlayerMediaSelectionGroup> legible =
      item->mediaSelectionGroup(PlayerMediaCharacteristic::legible);
  ASSERT_TRUE(audible);
  ASSERT_TRUE(legible);
  // Asserted, not expected, because the lines below index into the options. Their order is what
  // selectMediaOption's index refers to, so option 1 is the Turkish track.
  ASSERT_EQ(audible->options.size(), 2u);
  EXPECT_EQ(audible->options[0].extendedLanguageTag, std::optional<std::string>("eng"));
  EXPECT_EQ(audible->options[1].extendedLanguageTag, std::optional<std::string>("tur"));
  ASSERT_EQ(legible->options.size(), 2u) << "only the embedded streams";
  EXPECT_EQ(legible->options[1].extendedLanguageTag, std::optional<std::string>("tur"));
  EXPECT_EQ(item->audioTracks().size(), 2u);

  // Opening the file may already have reported a selection, so the switch is measured from here
  // instead of from zero.
  const int before = changes;
  item->selectMediaOption(PlayerMediaCharacteristic::audible, 1);
  // The choice takes effect later, through the player's own report, so the new selection is waited
  // for and not read straight after the call.
  ASSERT_TRUE(serveMainQueueUntil(
      [&] { return item->selectedMediaOption(PlayerMediaCharacteristic::audible) == std::optional<std::size_t>(1); },
      kDeadline));
  ASSERT_TRUE(serveMainQueueUntil([&] { return changes > before; }, kDeadline)) << "the switch is told";
}

TEST(MpvPlayerBackend, OnlyFileAndWebAddressesAreLoaded) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";
  // mpv's own protocols would read the player's descriptors, close them, or play local files.
  const std::vector<std::string> addresses = {"fd://0",       "fdclose://7",          "edl://" + *path,
                                              "memory://abc", "av://lavfi:sine",      "lavf://file:" + *path,
                                              "dvd://1",      "smb://127.0.0.1/a.mp4"};
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    const std::optional<Url> url = Url::parse(address);
    // An address that does not parse never becomes an item, so there is nothing for the player to
    // refuse.
    if (!url) continue;
    std::shared_ptr<PlayerItem> item = player->makeItem(*url, {});
    player->replaceCurrentItem(item);
    // A refusal arrives through the item's status like any other failure, so callers need no
    // second way of learning about it.
    ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != PlayerItemStatus::unknown; }, kDeadline));
    EXPECT_EQ(item->status(), PlayerItemStatus::failed);
    // The whole text is compared, because it differs from the message for a file that cannot be
    // read. It shows that the address was turned down for its kind and not because opening it
    // happened to fail.
    EXPECT_EQ(item->errorMessage(),
              std::optional<std::string>("The media could not be opened: only files and web addresses play."));
  }
  // A playlist may not reach other protocols either: FFmpeg's nested opens keep to the same few, and a
  // list that mpv would read itself instead stands for no media of the item's own.
  const std::string playlist =
      folder.write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:8\n#EXTINF:8,\nconcat:" + *path + "\n#EXT-X-ENDLIST\n");
  // Names the playable film by its bare path. The film itself is fine, so a failure here comes
  // from the list, not from what it points to.
  const std::string plainList = folder.write("list.m3u", *path + "\n");
  // These are ordinary file addresses and pass the check on the address. The failure comes later,
  // while opening, so just the status is compared and not the message.
  for (const std::string& list : {playlist, plainList}) {
    SCOPED_TRACE(list);
    std::shared_ptr<PlayerItem> nested = player->makeItem(Url::fileURL(list), {});
    player->replaceCurrentItem(nested);
    ASSERT_TRUE(serveMainQueueUntil([&] { return nested->status() != PlayerItemStatus::unknown; }, kDeadline));
    EXPECT_EQ(nested->status(), PlayerItemStatus::failed);
  }
  // A plain file still plays.
  std::shared_ptr<PlayerItem> movie = player->makeItem(Url::fileURL(*path), {});
  // The same player is used after all those failures, which shows that a refused item does not
  // keep the next one from loading.
  player->replaceCurrentItem(movie);
  ASSERT_TRUE(serveMainQueueUntil([&] { return movie->status() != PlayerItemStatus::unknown; }, kDeadline));
  EXPECT_EQ(movie->status(), PlayerItemStatus::readyToPlay) << movie->errorMessage().value_or("");
}

TEST(MpvPlayerBackend, APausedItemThatStepsOrSeeksReportsWhereItWent) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";
  std::vector<double> ticks;
  // Added before the item, so a report caused by merely opening the file would be caught by the
  // check that ticks is still empty.
  PlayerObservation time = player->addPeriodicTimeObserver(0.1, [&](double seconds) { ticks.push_back(seconds); });
  std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(*path), {true});
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }, kDeadline));
  serveMainQueueFor(300ms);
  EXPECT_TRUE(ticks.empty()) << "opening is no move";

  player->seek(3.0, 0, 0);
  ASSERT_TRUE(serveMainQueueUntil([&] { return !ticks.empty(); }, kDeadline));
  // The tolerance stays below one frame of 0.04 s, so landing on a neighbouring frame would fail.
  EXPECT_NEAR(ticks.back(), 3.0, 0.03);
  item->stepByCount(1);
  // The threshold lies half a frame past 3.0, so a repeated report of the old frame does not end
  // the wait, while the next frame at 3.04 does. The narrow band of 0.015 afterwards rules out
  // both no step and a double step to 3.08.
  ASSERT_TRUE(serveMainQueueUntil([&] { return ticks.back() > 3.02; }, kDeadline));
  EXPECT_NEAR(ticks.back(), 3.04, 0.015) << "one frame at 25 per second";
}

TEST(MpvPlayerBackend, AnExactSeekInAnAudioFileLandsOnItsTarget) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  // One player goes through all four formats. The pause at the end of the inner loop matters for
  // that: without it the next file's first round, meant to be paused, would start with the player
  // running.
  for (const std::string name : {"tone.m4a", "tone.mp3", "tone.flac", "tone.ogg"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    if (!strevio::test::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=5", path})) {
      GTEST_SKIP() << "ffmpeg is missing";
    }
    std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(path), {true});
    player->replaceCurrentItem(item);
    ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }, kDeadline));
    for (const bool playing : {false, true}) {
      SCOPED_TRACE(playing ? "playing" : "paused");
      if (playing) player->playImmediately(1);
      // The first seek goes forward and the second back, so both directions are covered in each
      // state.
      for (double target : {3.0, 1.25}) {
        SCOPED_TRACE(target);
        player->seek(target, 0, 0);
        // A fixed time instead of a wait for the position: a seek on its way already reports its
        // target, so a condition on the position would hold before anything had landed.
        serveMainQueueFor(400ms);
        // Playing, it has moved on by the time it is read.
        const double landed = item->currentTime();
        EXPECT_GE(landed, target - 0.03);
        // While playing, up to 0.4 s of playback belongs to the time just served, and the other
        // 0.2 s is slack. The lower bound is the same in both states, since an exact seek may not
        // land early.
        EXPECT_LE(landed, target + (playing ? 0.6 : 0.03));
      }
      player->pause();
    }
  }
}

TEST(MpvPlayerBackend, AudioEffectsThatCannotBeBuiltAreRefusedAndLeaveNoneBehind) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  const std::optional<std::string> path = makeMovie(folder);
  if (!path) GTEST_SKIP() << "ffmpeg is missing";
  EXPECT_TRUE(player->appliesAudioEffects());
  PlayerAudioEffects valid;
  valid.bands = {{1000, 6, 1.414}};
  valid.compressor = PlayerAudioEffects::Compressor{0.24, 2.38, 0.008, 0.14, 1.45};
  valid.gain = 1.5;
  valid.balance = -0.3;
  valid.delaySeconds = 0.2;
  valid.monoDownmix = true;
  // FFmpeg's peaking filter takes gains within ±900 dB.
  PlayerAudioEffects broken = valid;
  // The gain is the one difference from the valid set, so a refusal can be put down to it alone.
  broken.bands = {{1000, 5000, 1.414}};
  // Accepted with nothing loaded, so settings may be made before the first item arrives.
  EXPECT_TRUE(player->setAudioEffects(valid)) << "before any file";
  std::shared_ptr<PlayerItem> item = player->makeItem(Url::fileURL(*path), {});
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }, kDeadline));
  player->playImmediately(1);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->currentTime() > 0.3; }, kDeadline));
  // From here the effects change while sound is running. A refused set lies between accepted ones,
  // which shows that a refusal does not block later changes, and nullopt takes the effects off
  // before they are set again.
  EXPECT_TRUE(player->setAudioEffects(valid));
  EXPECT_FALSE(player->setAudioEffects(broken));
  EXPECT_TRUE(player->setAudioEffects(std::nullopt));
  EXPECT_TRUE(player->setAudioEffects(valid));
  // Playback goes on through every change.
  const double before = item->currentTime();
  // Needs 0.3 s of progress beyond the position after the last change, so a player that had
  // stalled on any of these changes would run into the deadline.
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->currentTime() > before + 0.3; }, kDeadline));
}

// The live bridge serves a growing session as a playlist without its end; a player that opens it late
// must still start at the first segment, not near the live edge where FFmpeg would start by itself.
TEST(MpvPlayerBackend, AGrowingLoopbackPlaylistPlaysFromItsFirstSegment) {
  PLAYER_OR_SKIP(player);
  const strevio::test::TemporaryDirectory folder;
  // Twelve seconds with a key frame each second let ffmpeg cut one-second segments, numbered from
  // seg00.ts. That first name is what the test looks for among the requests.
  if (!strevio::test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=12", "-c:v", "libx264",
                                 "-g", "25", "-pix_fmt", "yuv420p", "-f", "hls", "-hls_time", "1", "-hls_playlist_type",
                                 "event", "-hls_segment_filename", folder.file("seg%02d.ts"),
                                 folder.file("live.m3u8")})) {
    GTEST_SKIP() << "ffmpeg is missing";
  }
  std::string playlist = strevio::test::readFileOrEmpty(folder.file("live.m3u8"));
  const std::size_t end = playlist.find("#EXT-X-ENDLIST");
  ASSERT_NE(end, std::string::npos);
  // Cuts everything from the end mark on. Without that mark a player has to treat the list as
  // still growing, although no segment is added during the test.
  playlist.erase(end);  // still growing
  strevio::test::FakeHttpServer server;
  // The handler refers to the playlist and the folder, so both are declared before the server and
  // outlive it.
  server.respond([&](const strevio::test::FakeHttpRequest& request) {
    strevio::test::FakeHttpAnswer answer;
    // Drops the leading slash, so "/seg00.ts" becomes the plain file name "seg00.ts". Names with a
    // slash or ".." are not looked up, which keeps the answers inside the folder.
    const std::string name = request.target.substr(1);
    if (name == "live.m3u8") {
      answer.body = playlist;
      answer.headers = {{"Content-Type", "application/vnd.apple.mpegurl"}};
    } else if (name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
      answer.body = strevio::test::readFileOrEmpty(folder.file(name));
      answer.headers = {{"Content-Type", "video/mp2t"}};
    }
    // An unknown name and a file that cannot be read both leave the body empty, so one check turns
    // them into a 404.
    if (answer.body.empty()) answer.status = 404;
    return answer;
  });
  std::shared_ptr<PlayerItem> item = player->makeItem(*Url::parse(server.baseURL() + "/live.m3u8"), {});
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != PlayerItemStatus::unknown; }, kDeadline));
  ASSERT_EQ(item->status(), PlayerItemStatus::readyToPlay) << item->errorMessage().value_or("");
  // Ready does not yet mean that a position is known, and comparing one that is not a number would
  // fail the last check for the wrong reason.
  ASSERT_TRUE(serveMainQueueUntil([&] { return std::isfinite(item->currentTime()); }, kDeadline));
  bool askedForTheFirstSegment = false;
  // The position alone could mislead, because a live stream's times may be counted from wherever
  // playback began. The request for seg00.ts shows that the first segment was really fetched.
  for (const auto& request : server.requests()) askedForTheFirstSegment |= request.target == "/seg00.ts";
  EXPECT_TRUE(askedForTheFirstSegment);
  EXPECT_LT(item->currentTime(), 3.0) << "the first of 12 one-second segments";
}

}  // namespace
}  // namespace platform
