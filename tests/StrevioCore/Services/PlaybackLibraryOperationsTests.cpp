/*
 * Runs a PlaybackLibraryStore against library.json in a temporary folder and checks what its calls
 * return, what its snapshot then holds and how the change reaches the file. The fixture's helpers
 * do the last part: they plant a sentinel document, run one change, and compare the file with the
 * snapshot or with the sentinel. This tells apart calls that write before returning, calls that
 * leave the write to the store's queue, and calls that commit nothing. Entries are matched by
 * media key, so many cases use two spellings of one path to show that both reach the same entry.
 */
#include "StrevioCore/Services/PlaybackLibraryStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Files/FileIO.h"
#include "tests/StrevioCore/Services/LibraryFixtures.h"
#include "tests/StrevioCore/Services/LibraryStoreSupport.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::bookmarkAt;
using test::documentAt;
using test::fileURL;
using test::mediaItem;
using test::noteAt;

// Compares unequal even to itself, so the cases using it expect the stored position to stay as it
// was, not to become NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A valid document the store never writes: whether it is still there tells whether a change was written.
constexpr const char* kSentinel = "{\"sentinel\" : true}";

// The medium most cases share. Its key is /media/film.mkv, which /media/show/../film.mkv and
// /media/x/../film.mkv also reduce to.
const platform::Url kFilm = fileURL("/media/film.mkv");

// Members are initialised in declaration order, and the store depends on that: it is opened from
// base and clock, and base comes from folder. Being last, it is also destroyed first, while the
// clock and the folder still exist. Keep new members that the store needs above it.
class LibraryOperationsTest : public ::testing::Test {
 protected:
  test::ScopedHome home;
  test::TemporaryDirectory folder;
  std::string base = folder.file("Strevio");
  std::string document = base + "/library.json";
  platform::ManualClock clock{test::kFixedDate};
  std::unique_ptr<PlaybackLibraryStore> store = open(30);

  // Opens another store on the same folder and clock, which is how a case gets a different recent
  // limit or loads what an earlier store wrote. The default of 30 is above the number of recent
  // items these cases record, so it cuts nothing by accident.
  std::unique_ptr<PlaybackLibraryStore> open(int64_t maxRecent) {
    return std::make_unique<PlaybackLibraryStore>(platform::Url::fileURL(base, true), maxRecent, clock);
  }

  void plantSentinel() {
    // A write still queued from earlier setup could land after the sentinel and replace it. The
    // next check would then blame the wrong change, so the queue is emptied first.
    store->flushPendingWrites();
    // The sentinel may be planted before the store has written anything, so the folder is created
    // here and not assumed.
    platform::FileIO::createDirectories(base);
    platform::FileIO::writeFileAtomically(document, kSentinel);
  }

  // A synchronous change: when it returns, the document holds the library.
  void expectSynchronousWrite(const std::function<void()>& change) {
    plantSentinel();
    change();
    // There is deliberately no flush before this line. A write that was merely queued could leave
    // the sentinel in place, and a flush would hide that.
    EXPECT_EQ(documentAt(document), store->currentSnapshot());
  }

  // An asynchronous change: it returns while the queue is held, and writes once the queue runs.
  void expectAsynchronousWrite(const std::function<void()>& change) {
    plantSentinel();
    {
      // The gate holds the queue only inside this block. It has to be gone before the flush below,
      // which needs the queue to run.
      test::QueueGate gate(store->ioQueue());
      change();
      // With the queue held, a change that wrote on the calling thread would already have replaced
      // the sentinel here.
      EXPECT_EQ(platform::FileIO::readFile(document), kSentinel);
    }
    store->flushPendingWrites();
    EXPECT_EQ(documentAt(document), store->currentSnapshot());
  }

  // Asserts that a change leaves both the file and the library in memory alone. Either check by
  // itself would miss a half-done change, such as one that alters memory but skips the write.
  void expectNoCommit(const std::function<void()>& change) {
    plantSentinel();
    const PlaybackLibrarySnapshot before = store->currentSnapshot();
    change();
    // Gives an unwanted queued write the chance to land. Without the flush the sentinel could
    // survive just because the queue had not run yet.
    store->flushPendingWrites();
    EXPECT_EQ(platform::FileIO::readFile(document), kSentinel);
    EXPECT_EQ(store->currentSnapshot(), before);
  }
};

// For a file URL the key is the decoded path with dot segments resolved and accents composed, so e
// plus U+0301 becomes U+00E9. Other URLs keep their text, including host case and "..". In the
// last row %e9 alone is not valid UTF-8, so no path can be decoded and the key stays a URL, though
// with dot segments resolved and the escape in upper case.
TEST(PlaybackLibraryMediaKey, Rule) {
  const struct {
    const char* url;
    const char* key;
  } rows[] = {
      {"file:///media/show/../film.mkv", "/media/film.mkv"},
      {"file:///media/./a%20b.mkv", "/media/a b.mkv"},
      {"file:///media/cafe%CC%81.mkv", "/media/caf\u00e9.mkv"},
      {"https://Example.com/a/../b.m3u8", "https://Example.com/a/../b.m3u8"},
      {"file:///media/x/../caf%e9.mkv", "file:///media/caf%E9.mkv"},
  };
  for (const auto& row : rows) {
    const platform::Url url = *platform::Url::parse(row.url);
    EXPECT_EQ(PlaybackLibraryStore::mediaKey(url), row.key) << row.url;
    // The store and the item share the rule.
    EXPECT_EQ(mediaItem(1, url).canonicalKey(), row.key) << row.url;
  }
}

// --- Playlist.

TEST_F(LibraryOperationsTest, AddToPlaylistUpdatesTheEntryOfTheSameMedium) {
  const StrevioMediaItem first = mediaItem(1, kFilm, "Old", 100, 40);
  expectSynchronousWrite([&] { EXPECT_EQ(store->addToPlaylist(first), std::vector<StrevioMediaItem>{first}); });

  std::vector<StrevioMediaItem> result;
  // The second item has another id and spelling but the same key, so it merges. Title and duration
  // come from the new item, while id, URL, position 40 and the added date stay with the old entry.
  expectSynchronousWrite(
      [&] { result = store->addToPlaylist(mediaItem(2, fileURL("/media/show/../film.mkv"), "New", 120)); });
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].title, "New");
  EXPECT_EQ(result[0].durationSeconds, 120);
  EXPECT_EQ(result[0].id(), first.id());
  EXPECT_EQ(result[0].url, first.url);
  EXPECT_EQ(result[0].lastPositionSeconds, 40);
  EXPECT_EQ(result[0].addedAt, first.addedAt);

  // A duration of 0 counts as unknown: the title changes, but the 120 seconds learned earlier are
  // kept.
  result = store->addToPlaylist(mediaItem(3, kFilm, "Newer", 0));
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].title, "Newer");
  EXPECT_EQ(result[0].durationSeconds, 120);

  // Precomposed and decomposed spellings name one medium.
  store->addToPlaylist(mediaItem(4, fileURL("/media/caf\u00e9.mkv"), "A"));
  result = store->addToPlaylist(mediaItem(5, fileURL("/media/cafe\u0301.mkv"), "B"));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[1].title, "B");
  EXPECT_EQ(result[1].id(), test::fixedUuid(4));
  EXPECT_EQ(store->playlist(), result);
}

TEST_F(LibraryOperationsTest, RemoveAndClearPlaylist) {
  store->addToPlaylist(mediaItem(1, kFilm, "A"));
  store->addToPlaylist(mediaItem(2, fileURL("/media/b.mkv"), "B"));
  std::vector<StrevioMediaItem> result;
  // An unknown id removes nothing and returns the list unchanged, yet the call still writes.
  expectSynchronousWrite([&] { result = store->removeFromPlaylist(test::fixedUuid(99)); });
  EXPECT_EQ(result.size(), 2u);
  expectSynchronousWrite([&] { result = store->removeFromPlaylist(test::fixedUuid(1)); });
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].title, "B");

  // Fills the other collections for the same medium, so that the counts of 1 below show clearing
  // the playlist does not cascade to them.
  store->setResumePosition(kFilm, 50);
  store->recordRecent(mediaItem(3, kFilm, "A"));
  store->addBookmark(bookmarkAt(4, 10), kFilm);
  store->upsertNote(noteAt(5, 1, "n"), kFilm);
  expectSynchronousWrite([&] { store->clearPlaylist(); });
  const PlaybackLibrarySnapshot library = store->currentSnapshot();
  EXPECT_TRUE(library.playlist.empty());
  EXPECT_EQ(library.resumePositions.size(), 1u);
  EXPECT_EQ(library.recentItems.size(), 1u);
  EXPECT_EQ(library.bookmarksByMedia.size(), 1u);
  EXPECT_EQ(library.notesByMedia.size(), 1u);
  // Clearing an empty playlist still commits.
  expectSynchronousWrite([&] { store->clearPlaylist(); });
}

TEST_F(LibraryOperationsTest, UpdatePlaylistItem) {
  store->addToPlaylist(mediaItem(1, kFilm, "First"));
  store->addToPlaylist(mediaItem(2, fileURL("/media/b.mkv"), "Second"));
  store->addToPlaylist(mediaItem(3, fileURL("/media/c.mkv"), "Third"));
  expectNoCommit([&] { store->updatePlaylistItem(mediaItem(9, fileURL("/media/none.mkv"), "Nobody")); });

  // The id matches the third entry and the media key the first: the first match from the start wins.
  const StrevioMediaItem replacement = mediaItem(3, fileURL("/media/x/../film.mkv"), "Replaced", 7, 3);
  // Unlike addToPlaylist, this takes the new item whole, with its id, URL and position 3. The
  // first entry now carries id 3, while the third entry, which matched by id, is left alone.
  expectSynchronousWrite([&] { store->updatePlaylistItem(replacement); });
  const std::vector<StrevioMediaItem> playlist = store->playlist();
  ASSERT_EQ(playlist.size(), 3u);
  EXPECT_EQ(playlist[0], replacement);
  EXPECT_EQ(playlist[2].title, "Third");
}

TEST_F(LibraryOperationsTest, RecordRecent) {
  store->recordRecent(mediaItem(1, kFilm, "A", 10, 5));
  store->recordRecent(mediaItem(2, fileURL("/media/b.mkv"), "B"));
  clock.advance(60);
  // Recording a known medium drops its old entry and puts the new item in front, so the list has
  // two items and not three. The new item keeps its own id, and addedAt is taken from the store's
  // clock, here 60 seconds after the fixed date.
  expectSynchronousWrite([&] { store->recordRecent(mediaItem(3, fileURL("/media/show/../film.mkv"), "A again")); });
  const std::vector<StrevioMediaItem> recent = store->recentItems();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].title, "A again");
  EXPECT_EQ(recent[0].id(), test::fixedUuid(3));
  EXPECT_EQ(recent[0].addedAt, test::kFixedDate.addingTimeInterval(60));
  EXPECT_EQ(recent[1].title, "B");
}

TEST_F(LibraryOperationsTest, RecentItemsAreCutOnlyByRecordRecent) {
  {
    // Writes four items under a generous limit. The inner scope destroys this store before the
    // document is loaded again with a limit of 1.
    auto roomy = open(30);
    for (int i = 0; i < 4; ++i) roomy->recordRecent(mediaItem(i, fileURL("/media/" + std::to_string(i)), "x"));
  }
  store = open(1);
  // Neither loading nor an unrelated commit applies the limit, so four items survive under a limit
  // of 1 until the next recordRecent, which keeps just the newest.
  EXPECT_EQ(store->recentItems().size(), 4u);
  store->addToPlaylist(mediaItem(10, kFilm, "A"));
  EXPECT_EQ(store->recentItems().size(), 4u);
  store->recordRecent(mediaItem(11, kFilm, "Newest"));
  const std::vector<StrevioMediaItem> recent = store->recentItems();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].title, "Newest");
}

// --- Resume positions.

TEST_F(LibraryOperationsTest, RecordPlaybackProgressThresholds) {
  // Below 2 seconds, or with a non-finite position, the call is ignored and 50 stays. From 97% of
  // the duration the position is cleared: 97 of 100 clears, 96.9 of 100 is stored. A 30-second
  // clip is stored even at its very end, so the finish rule needs a longer duration. An unknown
  // duration (0, NaN or infinity) also never counts as finished.
  const struct {
    double seconds;
    double duration;
    std::optional<double> stored;  // the position afterwards, with 50 stored before
    bool commits;
  } rows[] = {
      {1.9, 0, 50, false},
      {2.0, 0, 2.0, true},
      {97.0, 100, std::nullopt, true},
      {96.9, 100, 96.9, true},
      {30.0, 30.0, 30.0, true},
      {29.0, 29.9, 29.0, true},
      {31.0, kNaN, 31.0, true},
      {31.0, kInf, 31.0, true},
      {kNaN, 100, 50, false},
      {kInf, 100, 50, false},
      {-kInf, 100, 50, false},
      {-3, 100, 50, false},
      {1000, 100, std::nullopt, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.seconds << " of " << row.duration);
    // Every row starts from 50 again, since the row before may have cleared or replaced it. A
    // stored value of 50 therefore means that the call left the position alone.
    store->setResumePosition(kFilm, 50);
    if (row.commits) {
      expectSynchronousWrite([&] { store->recordPlaybackProgress(kFilm, row.seconds, row.duration); });
    } else {
      expectNoCommit([&] { store->recordPlaybackProgress(kFilm, row.seconds, row.duration); });
    }
    EXPECT_EQ(store->resumePosition(kFilm), row.stored);
  }
}

TEST_F(LibraryOperationsTest, ApplyPositionTouchesTheFirstMatchingEntries) {
  store->addToPlaylist(mediaItem(1, kFilm, "A", 0, 7));
  store->recordRecent(mediaItem(2, kFilm, "A", 0, 7));
  // A second entry of the same medium, as a document may hold it.
  PlaybackLibrarySnapshot library = store->currentSnapshot();
  // addToPlaylist would merge this entry into the first one, so the duplicate has to come in
  // through the document and a reload.
  library.playlist.push_back(mediaItem(3, kFilm, "A duplicate", 0, 7));
  platform::FileIO::writeFileAtomically(document, library.encodeDocument());
  store->reload();

  store->recordPlaybackProgress(kFilm, 42, 0);
  std::vector<StrevioMediaItem> playlist = store->playlist();
  EXPECT_EQ(playlist[0].lastPositionSeconds, 42);
  EXPECT_EQ(playlist[1].lastPositionSeconds, 7);
  EXPECT_EQ(store->recentItems()[0].lastPositionSeconds, 42);

  // A negative position means clear: the map entry goes away, and the first match in both the
  // playlist and the recent items drops to 0. The duplicate keeps its 7.
  expectSynchronousWrite([&] { store->setResumePosition(kFilm, -3.0); });
  EXPECT_FALSE(store->resumePosition(kFilm));
  EXPECT_EQ(store->playlist()[0].lastPositionSeconds, 0);
  EXPECT_EQ(store->playlist()[1].lastPositionSeconds, 7);
  EXPECT_EQ(store->recentItems()[0].lastPositionSeconds, 0);

  // Non-finite values are ignored, not taken as a clear, so a bad reading cannot erase a position.
  expectNoCommit([&] { store->setResumePosition(kFilm, kNaN); });
  expectNoCommit([&] { store->setResumePosition(kFilm, kInf); });
  // The 2-second minimum belongs to recordPlaybackProgress. A position set directly is stored even
  // at 0.5.
  expectSynchronousWrite([&] { store->setResumePosition(kFilm, 0.5); });
  EXPECT_EQ(store->resumePosition(kFilm), 0.5);
}

TEST_F(LibraryOperationsTest, ClearResumePositionLeavesRecentItems) {
  store->addToPlaylist(mediaItem(1, kFilm, "A"));
  store->recordRecent(mediaItem(2, kFilm, "A"));
  store->setResumePosition(kFilm, 80);
  // Differs from setting a negative position: the map and the playlist entry are cleared, but the
  // recent item keeps the 80 that setResumePosition gave it.
  expectSynchronousWrite([&] { store->clearResumePosition(kFilm); });
  EXPECT_FALSE(store->resumePosition(kFilm));
  EXPECT_EQ(store->playlist()[0].lastPositionSeconds, 0);
  EXPECT_EQ(store->recentItems()[0].lastPositionSeconds, 80);
  // Nothing left to clear: the synchronous form still writes, the asynchronous one commits nothing.
  expectSynchronousWrite([&] { store->clearResumePosition(kFilm); });
  expectNoCommit([&] { store->clearResumePositionAsync(kFilm); });
}

TEST_F(LibraryOperationsTest, ClearResumePositionAsync) {
  // The 9 sits in the playlist entry and not in the position map. That alone is enough for the
  // asynchronous clear to commit.
  store->addToPlaylist(mediaItem(1, kFilm, "A", 0, 9));
  // Only the playlist entry holds a position.
  expectAsynchronousWrite([&] { store->clearResumePositionAsync(kFilm); });
  EXPECT_EQ(store->playlist()[0].lastPositionSeconds, 0);
  store->setResumePosition(kFilm, 20);
  expectAsynchronousWrite([&] { store->clearResumePositionAsync(kFilm); });
  EXPECT_FALSE(store->resumePosition(kFilm));
  expectNoCommit([&] { store->clearResumePositionAsync(fileURL("/media/unknown.mkv")); });
}

TEST_F(LibraryOperationsTest, RecordPlaybackProgressAsyncStep) {
  // Sets the reference for the next steps. Moves of 0.2 in either direction are skipped and leave
  // 100.0 stored, so 100.25 is measured from 100.0 and its step of 0.25 is just large enough to
  // commit.
  expectAsynchronousWrite([&] { store->recordPlaybackProgressAsync(kFilm, 100.0, 0); });
  expectNoCommit([&] { store->recordPlaybackProgressAsync(kFilm, 100.2, 0); });
  expectNoCommit([&] { store->recordPlaybackProgressAsync(kFilm, 99.8, 0); });
  expectAsynchronousWrite([&] { store->recordPlaybackProgressAsync(kFilm, 100.25, 0); });
  EXPECT_EQ(store->resumePosition(kFilm), 100.25);
  expectNoCommit([&] { store->recordPlaybackProgressAsync(kFilm, 1.9, 0); });
  expectNoCommit([&] { store->recordPlaybackProgressAsync(kFilm, kNaN, 0); });
  // Finishing clears asynchronously, and only when there is something to clear.
  expectAsynchronousWrite([&] { store->recordPlaybackProgressAsync(kFilm, 970, 1000); });
  EXPECT_FALSE(store->resumePosition(kFilm));
  expectNoCommit([&] { store->recordPlaybackProgressAsync(kFilm, 970, 1000); });
}

TEST_F(LibraryOperationsTest, ResumePositionReadsOnlyTheMap) {
  // The playlist entry's 33 is not used as a fallback when the map has no position for the medium.
  store->addToPlaylist(mediaItem(1, kFilm, "A", 0, 33));
  EXPECT_FALSE(store->resumePosition(kFilm));
  store->setResumePosition(fileURL("/media/cafe\u0301.mkv"), 12);
  EXPECT_EQ(store->resumePosition(fileURL("/media/caf\u00e9.mkv")), 12);
}

// --- Bookmarks.

TEST_F(LibraryOperationsTest, Bookmarks) {
  std::vector<MediaBookmark> result;
  expectSynchronousWrite([&] { result = store->addBookmark(bookmarkAt(1, 30, "late"), kFilm); });
  store->addBookmark(bookmarkAt(2, 10, "early"), kFilm);
  // Bookmarks are sorted by time, and equal times keep the order in which they were added, so
  // "late" stays ahead of "late too" at 30 seconds.
  result = store->addBookmark(bookmarkAt(3, 30, "late too"), kFilm);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0].label, "early");
  EXPECT_EQ(result[1].label, "late");
  EXPECT_EQ(result[2].label, "late too");
  EXPECT_EQ(store->bookmarks(fileURL("/media/x/../film.mkv")), result);

  // No check for a repeated id; removing it removes both.
  store->addBookmark(bookmarkAt(1, 5, "same id"), kFilm);
  EXPECT_EQ(store->bookmarks(kFilm).size(), 4u);
  // Four bookmarks are stored, two of them with id 1 (at 30 and at 5 seconds), so one call leaves
  // two.
  expectSynchronousWrite([&] { result = store->removeBookmark(test::fixedUuid(1), kFilm); });
  EXPECT_EQ(result.size(), 2u);
  expectSynchronousWrite([&] { result = store->removeBookmark(test::fixedUuid(99), kFilm); });
  EXPECT_EQ(result.size(), 2u);
  // Removing the last two bookmarks has to drop the medium's map entry as well, not leave an empty
  // list behind.
  store->removeBookmark(test::fixedUuid(2), kFilm);
  result = store->removeBookmark(test::fixedUuid(3), kFilm);
  EXPECT_TRUE(result.empty());
  EXPECT_TRUE(store->currentSnapshot().bookmarksByMedia.empty());
  // A medium without bookmarks still commits.
  expectSynchronousWrite([&] { store->removeBookmark(test::fixedUuid(3), fileURL("/media/other.mkv")); });
  EXPECT_TRUE(store->bookmarks(fileURL("/media/other.mkv")).empty());
}

// --- Notes.

TEST_F(LibraryOperationsTest, Notes) {
  std::vector<MediaNote> result;
  expectAsynchronousWrite([&] { result = store->upsertNote(noteAt(1, 50, "middle"), kFilm); });
  store->upsertNote(noteAt(2, std::nullopt, "general"), kFilm);
  // Notes are sorted by time, and a note without a time goes after those that have one, whatever
  // the order of adding.
  result = store->upsertNote(noteAt(3, 10, "start"), kFilm);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0].text, "start");
  EXPECT_EQ(result[1].text, "middle");
  EXPECT_EQ(result[2].text, "general");

  // Replacing a note by id re-sorts the list; the store sets none of its fields.
  MediaNote moved = noteAt(1, 5, "moved", platform::Date(1));
  // Id 1 already exists at 50 seconds, so it is replaced and not added. At 5 seconds it now comes
  // before the note at 10, and its own date is kept.
  result = store->upsertNote(moved, kFilm);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0], moved);
  EXPECT_EQ(store->notes(kFilm), result);

  expectAsynchronousWrite([&] { result = store->removeNote(test::fixedUuid(99), kFilm); });
  EXPECT_EQ(result.size(), 3u);
  result = store->removeNote(test::fixedUuid(2), kFilm);
  EXPECT_EQ(result.size(), 2u);

  expectAsynchronousWrite([&] {
    // The result is sorted by exact time: 3, then 3.0005, then 9. Times half a millisecond apart
    // are not treated as equal.
    result = store->replaceNotes({noteAt(7, 9, "b"), noteAt(8, 3, "a"), noteAt(9, 3.0005, "c")}, kFilm);
  });
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0].text, "a");
  EXPECT_EQ(result[1].text, "c");
  EXPECT_EQ(result[2].text, "b");
  EXPECT_EQ(store->notes(kFilm), result);

  // Replacing with an empty list removes the medium's entry from the map, as does removing its
  // last note below.
  expectAsynchronousWrite([&] { result = store->replaceNotes({}, kFilm); });
  EXPECT_TRUE(result.empty());
  EXPECT_TRUE(store->currentSnapshot().notesByMedia.empty());
  store->upsertNote(noteAt(1, 1, "only"), kFilm);
  store->removeNote(test::fixedUuid(1), kFilm);
  EXPECT_TRUE(store->currentSnapshot().notesByMedia.empty());
}

// --- TV channels and settings.

TEST_F(LibraryOperationsTest, SaveTVChannelsAsync) {
  const std::vector<TVChannel> channels = {test::channel(1, 5, "Five"), test::channel(2, 9, "Nine")};
  // The store renumbers channels by their place in the list, so 5 and 9 become 1 and 2.
  expectAsynchronousWrite([&] { store->saveTVChannelsAsync(channels); });
  const std::vector<TVChannel> stored = store->tvChannels();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].channelNumber, 1);
  EXPECT_EQ(stored[1].channelNumber, 2);
  EXPECT_EQ(stored[0].name, "Five");
  // Still passes the numbers 5 and 9. It is no change because the comparison is made after
  // renumbering.
  expectNoCommit([&] { store->saveTVChannelsAsync(channels); });
  expectNoCommit([&] { store->saveTVChannelsAsync(stored); });

  std::vector<TVChannel> changed = stored;
  changed[1].markVideoWatched("abc");
  expectAsynchronousWrite([&] { store->saveTVChannelsAsync(changed); });
  expectAsynchronousWrite([&] { store->saveTVChannelsAsync({}); });
  EXPECT_TRUE(store->tvChannels().empty());
}

TEST_F(LibraryOperationsTest, Settings) {
  StrevioSettings louder;
  louder.volume = 1;
  // The asynchronous form skips settings equal to the stored ones, while the synchronous form
  // writes even then. The same pair is repeated with the louder settings below.
  expectNoCommit([&] { store->saveSettingsAsync(StrevioSettings()); });
  expectSynchronousWrite([&] { store->saveSettings(StrevioSettings()); });
  expectAsynchronousWrite([&] { store->saveSettingsAsync(louder); });
  EXPECT_EQ(store->settings(), louder);
  expectNoCommit([&] { store->saveSettingsAsync(louder); });
  expectSynchronousWrite([&] { store->saveSettings(louder); });
}

TEST_F(LibraryOperationsTest, SaveTerminationState) {
  StrevioSettings settings;
  settings.isMuted = true;
  // Without a medium the position 50 of 100 is dropped, but the settings are still saved.
  expectSynchronousWrite([&] { store->saveTerminationState(settings, std::nullopt, 50, 100); });
  EXPECT_EQ(store->settings(), settings);
  EXPECT_TRUE(store->currentSnapshot().resumePositions.empty());

  store->addToPlaylist(mediaItem(1, kFilm, "A"));
  // The position follows the same limits as recordPlaybackProgress: 97 of 100 clears, 1.5 and NaN
  // leave 50, and an unknown duration stores the position.
  const struct {
    double seconds;
    double duration;
    std::optional<double> stored;  // with 50 stored before
  } rows[] = {
      {60, 100, 60}, {97, 100, std::nullopt}, {1.5, 100, 50}, {kNaN, 100, 50}, {2, 0, 2}, {40, kNaN, 40},
  };
  double volume = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.seconds << " of " << row.duration);
    store->setResumePosition(kFilm, 50);
    // A new volume for each row proves that the settings are saved even in rows whose position is
    // ignored.
    volume += 0.1;
    settings.volume = volume;
    expectSynchronousWrite([&] { store->saveTerminationState(settings, kFilm, row.seconds, row.duration); });
    EXPECT_EQ(store->resumePosition(kFilm), row.stored);
    EXPECT_EQ(store->settings().volume, settings.volume);
  }
  // The last row stored 40, and that position reached the playlist entry too.
  EXPECT_EQ(store->playlist()[0].lastPositionSeconds, 40);
}

}  // namespace
}  // namespace strevio
