/*
 * Drives the playback library store against real files and compares what it holds in memory with
 * the JSON document it leaves on disk. A change is committed to memory first and then written by a
 * job on the store's own I/O queue; synchronous calls wait for that job, asynchronous ones need a
 * flush before the document can be compared. Tests that depend on job order hold the queue with a
 * gate, line up changes and a probe behind it, then release it. Others put damaged files, wrong
 * permissions or blocked folders in the way and check what is kept, what is said on standard error
 * and when the next write recovers.
 */
#include "StrevioCore/Services/PlaybackLibraryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "tests/StrevioCore/Services/LibraryFixtures.h"
#include "tests/StrevioCore/Services/LibraryStoreSupport.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

namespace fs = std::filesystem;
using test::documentAt;
using test::fileURL;
using test::QueueGate;

platform::Url folderURL(const std::string& path) { return platform::Url::fileURL(path, /*isDirectory=*/true); }

// Lists the names in a folder, sorted because directory iteration has no defined order. A folder
// that does not exist sets the error code and gives an empty list instead of throwing. Comparing
// the whole list also reveals temporary files left beside the document.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own home, folder and fixed clock. The members initialise in order: base is
// built from folder, and document from base. The clock is handed to the stores that open() makes,
// and those are locals of the test bodies, so they are gone before it is.
class PlaybackLibraryStoreTest : public ::testing::Test {
 protected:
  test::ScopedHome home;
  test::TemporaryDirectory folder;
  // Just a path: nothing creates these folders up front, so a test can tell whether the store made
  // them.
  std::string base = folder.file("Library/Strevio");
  std::string document = base + "/library.json";
  // Standing still at 2024-05-01 12:00:00 UTC, this clock is why kept files can be expected under
  // the exact stamp 20240501T120000Z.
  platform::ManualClock clock{test::kFixedDate};

  // Makes a new store on the same folder at each call. Two stores opened one after the other share
  // nothing but the document, so a second open() shows what really reached the disk.
  std::unique_ptr<PlaybackLibraryStore> open(int64_t maxRecent = 30) {
    return std::make_unique<PlaybackLibraryStore>(folderURL(base), maxRecent, clock);
  }
};

TEST_F(PlaybackLibraryStoreTest, Locations) {
  // Without a directory the store picks its place under the data folder of the scoped home, so
  // this test stays out of the real user's library.
  PlaybackLibraryStore standard(std::nullopt, 30);
  EXPECT_EQ(standard.baseDirectory().path(), home.root().path() + "/data/Veyra/Strevio");
  EXPECT_EQ(standard.libraryFileURL().path(), home.root().path() + "/data/Veyra/Strevio/library.json");
  EXPECT_TRUE(standard.libraryFileURL().isFileURL());
  EXPECT_EQ(standard.maxRecentItems(), 30);
  EXPECT_EQ(standard.ioQueue().label(), "com.veyra.strevio.libraryStore.io");

  // Made without the directory flag, unlike folderURL(). The store must hand the URL back
  // unchanged and still put a slash before library.json.
  const platform::Url given = platform::Url::fileURL(base);
  PlaybackLibraryStore custom(given, 1);
  EXPECT_EQ(custom.baseDirectory(), given);
  EXPECT_EQ(custom.libraryFileURL().path(), document);
}

TEST_F(PlaybackLibraryStoreTest, MaxRecentItems) {
  // The limit is raised to at least 1: 0 and -5 both come out as 1, while 1, 2 and 30 pass
  // through.
  const struct {
    int64_t given;
    int64_t expected;
  } rows[] = {{0, 1}, {1, 1}, {-5, 1}, {30, 30}, {2, 2}};
  for (const auto& row : rows) EXPECT_EQ(open(row.given)->maxRecentItems(), row.expected) << row.given;
}

TEST_F(PlaybackLibraryStoreTest, NewLibraryWritesNothingUntilTheFirstChange) {
  {
    auto store = open();
    EXPECT_EQ(store->currentSnapshot(), PlaybackLibrarySnapshot());
    // With no change committed, neither the flush nor the reload may create a folder, not even the
    // outermost one.
    store->flushPendingWrites();
    store->reload();
    EXPECT_FALSE(fs::exists(folder.file("Library")));
  }
  auto store = open();
  // These settings equal the defaults the library already has, yet the synchronous save still
  // produces a document. The asynchronous save of an equal record behaves differently and commits
  // nothing.
  store->saveSettings(StrevioSettings());
  EXPECT_EQ(entries(base), std::vector<std::string>{"library.json"});
  EXPECT_EQ(documentAt(document), PlaybackLibrarySnapshot());
}

TEST_F(PlaybackLibraryStoreTest, LoadsAnExistingDocument) {
  // A null settings value falls back to the defaults and an absent playlist key to an empty list,
  // so a sparse document loads without a failure.
  folder.write("Library/Strevio/library.json",
               R"({"tvChannels": [{"name": "Space", "interestQuery": "uzay"}], "settings": null})");
  auto store = open();
  const PlaybackLibrarySnapshot loaded = store->currentSnapshot();
  ASSERT_EQ(loaded.tvChannels.size(), 1u);
  EXPECT_EQ(loaded.tvChannels[0].name, "Space");
  EXPECT_EQ(loaded.settings, StrevioSettings::defaultSettings());
  EXPECT_TRUE(loaded.playlist.empty());
}

TEST_F(PlaybackLibraryStoreTest, ReloadKeepsTheLibraryWhenTheDocumentCannotBeRead) {
  auto store = open();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  PlaybackLibrarySnapshot edited = store->currentSnapshot();
  edited.playlist[0].title = "Edited elsewhere";
  // Half a second past the fixed date. Dates are stored in whole seconds, so 1714564800.5 comes
  // back as 1714564800.
  edited.playlist[0].addedAt = platform::Date(1714564800.5);
  platform::FileIO::writeFileAtomically(document, edited.encodeDocument());
  store->reload();
  EXPECT_EQ(store->playlist()[0].title, "Edited elsewhere");
  // The fraction of a second did not survive the document.
  EXPECT_EQ(store->playlist()[0].addedAt, test::kFixedDate);

  const PlaybackLibrarySnapshot before = store->currentSnapshot();
  // A wrong type, a truncated text and an empty file: after each, the reload must leave the
  // library in memory as it was rather than replace it with an empty one.
  for (const char* bad : {R"({"playlist": 5})", "{\"playlist\": [", ""}) {
    platform::FileIO::writeFileAtomically(document, bad);
    store->reload();
    EXPECT_EQ(store->currentSnapshot(), before) << bad;
  }
  // A document that has vanished is treated like an unreadable one here: on a reload, memory wins.
  // Only a newly opened store takes a missing document as an empty library.
  fs::remove(document);
  store->reload();
  EXPECT_EQ(store->currentSnapshot(), before);
}

TEST_F(PlaybackLibraryStoreTest, TwoAsynchronousChangesThenFlush) {
  auto store = open();
  store->upsertNote(test::noteAt(1, 5, "first"), fileURL("/media/a.mkv"));
  store->upsertNote(test::noteAt(2, 6, "second"), fileURL("/media/a.mkv"));
  // Both changes are in memory already, but their write jobs may still be queued. Reading the
  // document before this flush would race with them.
  store->flushPendingWrites();
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
  EXPECT_EQ(store->notes(fileURL("/media/a.mkv")).size(), 2u);
}

TEST_F(PlaybackLibraryStoreTest, OlderQueuedWriteIsSkipped) {
  auto store = open();
  // Starts as true so that a probe that did not run fails the test. It lives outside the inner
  // block because the queued probe writes to it by reference until the flush has ended.
  bool documentExistedBetweenJobs = true;
  {
    // Holds the queue until the end of the block. Both changes are thereby committed before the
    // first write job starts, which is what makes that job the older one.
    QueueGate gate(store->ioQueue());
    store->saveSettingsAsync([] {
      StrevioSettings settings;
      settings.volume = 0.1;
      return settings;
    }());
    // Runs between the two write jobs: by then the first has run or been skipped.
    store->ioQueue().async([&] { documentExistedBetweenJobs = fs::exists(document); });
    // Queued third, after the settings job and the probe. Its write takes the whole library, so
    // the document ends up with the volume of 0.1 from the skipped job as well as the note.
    store->upsertNote(test::noteAt(1, 5, "newer"), fileURL("/media/a.mkv"));
  }
  store->flushPendingWrites();
  EXPECT_FALSE(documentExistedBetweenJobs) << "the first job should have found a newer change and written nothing";
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
  EXPECT_EQ(documentAt(document)->settings.volume, 0.1);
}

TEST_F(PlaybackLibraryStoreTest, SynchronousChangeWinsOverAnOlderQueuedWrite) {
  auto store = open();
  std::atomic<bool> documentExistedBetweenJobs{true};
  QueueGate gate(store->ioQueue());
  store->saveSettingsAsync([] {
    StrevioSettings settings;
    settings.volume = 0.2;
    return settings;
  }());
  store->ioQueue().async([&] { documentExistedBetweenJobs = fs::exists(document); });
  // The synchronous call blocks until its write has run, and that write waits behind the closed
  // gate. Made on the test's own thread it would hang, as that thread is the one that opens the
  // gate.
  std::thread synchronous([&] { store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A")); });
  // The synchronous change is committed before its write can run.
  while (store->playlist().empty()) std::this_thread::yield();
  // Opening earlier could let the settings job run before the playlist change was committed; it
  // would then be the newest write and create the document ahead of the probe.
  gate.open();
  synchronous.join();
  // The synchronous call returned after its own write: no flush needed.
  const auto written = documentAt(document);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->playlist.size(), 1u);
  EXPECT_EQ(written->settings.volume, 0.2);
  EXPECT_FALSE(documentExistedBetweenJobs);
}

TEST_F(PlaybackLibraryStoreTest, ReleasedStoreDropsQueuedWrites) {
  auto store = open();
  // Held by pointer so that the gate can be released after the store has been destroyed, while the
  // write job is still waiting.
  auto gate = std::make_unique<QueueGate>(store->ioQueue());
  store->upsertNote(test::noteAt(1, 5, "queued"), fileURL("/media/a.mkv"));
  // Work queued on the store's queue still runs after the store is gone; this marks the end of it.
  std::promise<void> drained;
  store->ioQueue().async([&] { drained.set_value(); });
  // The order matters: the store goes first and the gate opens second, so the queued write starts
  // with its store already gone. Swapped, the write could finish and create the document.
  store.reset();
  gate.reset();
  ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(fs::exists(document));
  EXPECT_FALSE(fs::exists(base));
}

// Synchronous changes from more worker-pool threads than the pool has: each blocks its pool thread
// until its write has run, which the store's queue must do without a pool thread of its own.
TEST_F(PlaybackLibraryStoreTest, SynchronousCallsFromEveryPoolThreadAllReturn) {
  auto store = open();
  // More callers than the pool can run at once: with 8 hardware threads this gives 2 * 8 + 2 = 18.
  // hardware_concurrency() may return 0 when the count is unknown, and then the lower bound of 2
  // gives 6.
  const int callers = 2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency())) + 2;
  std::mutex lock;
  std::condition_variable finished;
  int done = 0;
  for (int i = 0; i < callers; ++i) {
    asio::post(platform::WorkerPool::shared(), [&, i] {
      // A different path per caller gives each its own key, so the number of resume positions at
      // the end shows whether a change was lost.
      store->setResumePosition(fileURL(fmt::format("/media/{}.mkv", i)), 10.0 + i);
      std::lock_guard guard(lock);
      ++done;
      // Notified while the lock is held: the test thread cannot leave its wait, and so cannot
      // destroy the condition variable, before this call has returned.
      finished.notify_all();
    });
  }
  std::unique_lock guard(lock);
  if (!finished.wait_for(guard, std::chrono::seconds(60), [&] { return done == callers; })) {
    // The pool threads stay blocked for good; ending here keeps the run from hanging at exit.
    std::fprintf(stderr, "Deadlock: %d of %d synchronous library calls returned.\n", done, callers);
    std::_Exit(1);
  }
  guard.unlock();
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
  EXPECT_EQ(store->currentSnapshot().resumePositions.size(), static_cast<std::size_t>(callers));
}

TEST_F(PlaybackLibraryStoreTest, FailedWritesKeepTheChangeForTheNextWrite) {
  // A regular file where the folder should be: no folder can be created, even by root.
  folder.write("Library/Strevio", "not a folder");
  auto store = open();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  store->recordRecent(test::mediaItem(2, fileURL("/media/b.mkv"), "B"));
  EXPECT_EQ(store->playlist().size(), 1u);
  EXPECT_EQ(platform::FileIO::readFile(base), "not a folder");

  fs::remove(base);
  // Any successful write saves the whole library, not just the field that changed. Saving settings
  // is therefore enough to bring the earlier playlist and recent items to disk.
  store->saveSettings(StrevioSettings());
  const auto written = documentAt(document);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->playlist.size(), 1u);
  EXPECT_EQ(written->recentItems.size(), 1u);
}

TEST_F(PlaybackLibraryStoreTest, WriteThatCannotBeEncodedLeavesTheOldDocument) {
  auto store = open();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  const std::string before = platform::FileIO::readFile(document);

  StrevioMediaItem broken = test::mediaItem(2, fileURL("/media/b.mkv"), "B");
  // JSON has no way to write infinity, so encoding fails. The change stays in memory, giving two
  // items, while the file must remain byte for byte what it was, with no partial file beside it.
  broken.durationSeconds = std::numeric_limits<double>::infinity();
  store->addToPlaylist(broken);
  EXPECT_EQ(store->playlist().size(), 2u);
  EXPECT_EQ(platform::FileIO::readFile(document), before);
  EXPECT_EQ(entries(base), std::vector<std::string>{"library.json"});

  // Taking the offending item out makes the library encodable again, and the write that follows
  // brings the document level with memory.
  store->removeFromPlaylist(broken.id());
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
}

TEST_F(PlaybackLibraryStoreTest, ReadOnlyFolder) {
  STREVIO_RUN_AS_UNPRIVILEGED_USER();  // root writes into read-only folders
  auto store = open();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  const std::string before = platform::FileIO::readFile(document);
  // Read and execute let the document be opened and read, but no entry can be created or renamed
  // in the folder, so replacing the document fails.
  fs::permissions(base, fs::perms::owner_read | fs::perms::owner_exec);
  store->addToPlaylist(test::mediaItem(2, fileURL("/media/b.mkv"), "B"));
  EXPECT_EQ(platform::FileIO::readFile(document), before);
  // Restored for the write that follows and so that the temporary folder can be emptied
  // afterwards. The check before it is an EXPECT, which does not leave the test early, so this
  // line is reached even if it fails.
  fs::permissions(base, fs::perms::owner_all);
  store->saveSettings(StrevioSettings());
  EXPECT_EQ(documentAt(document)->playlist.size(), 2u);
}

// A Latin-1 file name (no UTF-8 text) keys the library without stopping its writes.
TEST_F(PlaybackLibraryStoreTest, LibraryRoundTripWithALatin1Key) {
  const platform::Url latin1 = *platform::Url::parse("file:///media/caf%E9.mkv");
  // Names the same file in another spelling: a path with dot segments and a lower-case escape. It
  // must lead to the same key as caf%E9.
  const platform::Url sameFile = *platform::Url::parse("file:///media/old/../caf%e9.mkv");
  // Differs from the first name in one byte that is not valid UTF-8. If such bytes were replaced
  // by a common substitute character, both names would fall together and one resume position would
  // overwrite the other.
  const platform::Url otherLatin1 = *platform::Url::parse("file:///media/caf%E8.mkv");
  ::testing::internal::CaptureStderr();
  {
    auto store = open();
    store->addToPlaylist(test::mediaItem(1, latin1, "Caf"));
    store->recordRecent(test::mediaItem(2, latin1, "Caf"));
    store->setResumePosition(latin1, 42.5);
    store->setResumePosition(otherLatin1, 7);
    store->addBookmark(test::bookmarkAt(3, 12), latin1);
    // Stored under one spelling and later read under the other, so both writing and lookup have to
    // normalise the URL.
    store->upsertNote(test::noteAt(4, 20, "note"), sameFile);
    // Writes after the Latin-1 key still reach the document.
    StrevioSettings settings;
    settings.volume = 0.3;
    store->saveSettings(settings);
    store->flushPendingWrites();
    EXPECT_EQ(documentAt(document), store->currentSnapshot());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A new store knows just what the document holds, so the checks below prove that the raw byte in
  // the key survived being encoded and decoded.
  auto reopened = open();
  const PlaybackLibrarySnapshot library = reopened->currentSnapshot();
  EXPECT_EQ(library.settings.volume, 0.3);
  EXPECT_EQ(reopened->resumePosition(sameFile), 42.5);
  EXPECT_EQ(reopened->resumePosition(otherLatin1), 7);
  EXPECT_EQ(library.resumePositions.size(), 2u);
  ASSERT_EQ(reopened->bookmarks(sameFile).size(), 1u);
  ASSERT_EQ(reopened->notes(latin1).size(), 1u);
  EXPECT_EQ(reopened->notes(latin1)[0].text, "note");
  ASSERT_EQ(library.playlist.size(), 1u);
  EXPECT_EQ(library.playlist[0].url, latin1);
  // The resume position was set after the items were added, and it shows on the playlist and
  // recent entries for that URL too, not just in the table of positions.
  EXPECT_EQ(library.playlist[0].lastPositionSeconds, 42.5);
  EXPECT_EQ(library.recentItems[0].lastPositionSeconds, 42.5);
}

// The document and the folders the store creates are private; a folder that was there keeps its mode.
TEST_F(PlaybackLibraryStoreTest, DocumentAndItsFoldersArePrivate) {
  // Returns the permission bits with set-id and sticky bits included. lstat looks at the path
  // itself, so a symbolic link in the document's place would not pass for a private file.
  const auto mode = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  const std::string data = home.root().path() + "/data";
  // Created beforehand and set to 0755 explicitly, since the umask could have changed the mode. It
  // stands for the folder that was already there; Veyra and Strevio below it are made by the
  // store.
  fs::create_directories(data);
  ::chmod(data.c_str(), 0755);
  PlaybackLibraryStore standard(std::nullopt, 30);
  standard.saveSettings(StrevioSettings());
  const std::string strevio = data + "/Veyra/Strevio";
  EXPECT_EQ(mode(strevio + "/library.json"), 0600u);
  EXPECT_EQ(mode(strevio), 0700u);
  EXPECT_EQ(mode(data + "/Veyra"), 0700u);
  EXPECT_EQ(mode(data), 0755u);

  // A document an earlier version left readable by all becomes private at the next write.
  ::chmod((strevio + "/library.json").c_str(), 0644);
  standard.saveSettings(StrevioSettings());
  EXPECT_EQ(mode(strevio + "/library.json"), 0600u);
}

TEST_F(PlaybackLibraryStoreTest, KeptUnreadableDocumentIsPrivate) {
  folder.write("Library/Strevio/library.json", "{\"playlist\": [");
  ::chmod(document.c_str(), 0644);
  auto store = open();
  ::testing::internal::CaptureStderr();
  // The first write keeps the damaged file aside and puts a new document in its place. Both must
  // end as 0600, although the damaged one started as 0644. The capture keeps the expected warning
  // out of the test output.
  store->saveSettings(StrevioSettings());
  ::testing::internal::GetCapturedStderr();
  const std::string kept = base + "/library.json.unreadable-20240501T120000Z";
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(platform::FileIO::readFile(kept), "{\"playlist\": [");
  ASSERT_EQ(::stat(document.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Each failed write is said on standard error with its cause, once for a run of failures.
TEST_F(PlaybackLibraryStoreTest, FailedWritesAreSaidOncePerRun) {
  folder.write("Library/Strevio", "not a folder");
  auto store = open();
  ::testing::internal::CaptureStderr();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  store->recordRecent(test::mediaItem(2, fileURL("/media/b.mkv"), "B"));
  // The third failure in a row, this time from a queued write: it belongs to the same run and adds
  // no second message. The flush below makes sure it has happened before the capture ends.
  store->saveSettingsAsync([] {
    StrevioSettings settings;
    settings.volume = 0.4;
    return settings;
  }());
  store->flushPendingWrites();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "Warning: the library could not be saved to '" + document +
                "': The folder 'Strevio' couldn't be created: File exists. Changes are kept in memory and saved by "
                "the next write that succeeds.\n");

  fs::remove(base);
  ::testing::internal::CaptureStderr();
  // With the blocking file gone this write succeeds and ends the run of failures, so the next
  // failure counts as the first of a new run.
  store->saveSettings(StrevioSettings());
  StrevioMediaItem broken = test::mediaItem(3, fileURL("/media/c.mkv"), "C");
  broken.durationSeconds = std::numeric_limits<double>::infinity();
  store->addToPlaylist(broken);
  store->recordRecent(broken);
  // The first write succeeded, so the next failure (a number the document cannot hold) is said again.
  const std::string again = ::testing::internal::GetCapturedStderr();
  const std::string opening = "Warning: the library could not be saved to '" + document + "': ";
  // rfind with position 0 tests whether the text starts with the opening. The search from position
  // 1 then shows that it does not occur again, although two writes failed.
  EXPECT_EQ(again.rfind(opening, 0), 0u) << again;
  EXPECT_EQ(again.find(opening, 1), std::string::npos) << again;
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 1) << again;
}

// --- Unreadable documents are kept aside before the first write.

class UnreadableDocumentTest : public PlaybackLibraryStoreTest, public ::testing::WithParamInterface<const char*> {};

// Opening and flushing must leave the damaged file alone; the first real change sets it aside. A
// second change follows to show that the keeping and its warning happen once, not at every write.
TEST_P(UnreadableDocumentTest, IsKeptBesideBeforeTheFirstWrite) {
  const std::string original = GetParam();
  folder.write("Library/Strevio/library.json", original);
  auto store = open();
  EXPECT_EQ(store->currentSnapshot(), PlaybackLibrarySnapshot());
  store->flushPendingWrites();
  EXPECT_EQ(entries(base), std::vector<std::string>{"library.json"});
  EXPECT_EQ(platform::FileIO::readFile(document), original);

  ::testing::internal::CaptureStderr();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  store->addToPlaylist(test::mediaItem(2, fileURL("/media/b.mkv"), "B"));
  const std::string said = ::testing::internal::GetCapturedStderr();

  const std::string keptName = "library.json.unreadable-20240501T120000Z";
  EXPECT_EQ(entries(base), (std::vector<std::string>{"library.json", keptName}));
  EXPECT_EQ(platform::FileIO::readFile(base + "/" + keptName), original);
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
  EXPECT_EQ(said, "Warning: the library document '" + document + "' could not be read; it was kept as '" + base + "/" +
                      keptName + "' and a new library is saved in its place.\n");
}

// The first three are not complete JSON. The others parse, but hold a wrong type, a channel
// without interestQuery or a date with a fraction of a second: one unreadable record makes the
// whole document count as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Documents, UnreadableDocumentTest,
    ::testing::Values("{\"playlist\": [", "not json", "", R"({"playlist": 5})",
                      R"({"tvChannels": [{"name": "no interest query"}]})",
                      R"({"recentItems": [{"id": "AB000000-0000-0000-0000-000000000001", "title": "t",
                          "url": "file:///a", "isRemoteStream": false, "durationSeconds": 1,
                          "lastPositionSeconds": 0, "addedAt": "2024-05-01T12:00:00.5Z"}]})"));

TEST_F(PlaybackLibraryStoreTest, TellsWhyItsDocumentCouldNotBeRead) {
  using Kind = PlaybackLibraryStoreReadFailure::Kind;
  const struct {
    const char* content;
    Kind kind;
    const char* detail;
  } rows[] = {
      {" \n", Kind::empty, ""},
      {"{\"a\": \"\xe9\"}", Kind::notUTF8, ""},
      {"{\"playlist\": [", Kind::notJSON, ""},
      {"{\"a\": 1e400}", Kind::notJSON, ""},
      {"\"library\"", Kind::notAnObject, ""},
      {R"({"playlist": 5})", Kind::recordUnreadable, "playlist: expected an array, found a number"},
  };
  for (const auto& row : rows) {
    folder.write("Library/Strevio/library.json", row.content);
    // Reading happens when a store opens, so each row gets a new one. The failure is copied out
    // before that temporary store is destroyed at the end of the statement.
    const auto failure = open()->documentReadFailure();
    ASSERT_TRUE(failure) << row.content;
    EXPECT_EQ(failure->kind, row.kind) << row.content;
    EXPECT_EQ(failure->detail, row.detail) << row.content;
  }
  // A NUL byte (zero-filled blocks a crash left) stops the reading; a size above any library is refused
  // without reading.
  folder.write("Library/Strevio/library.json", std::string("{\"a\": \"\0\"}", 10));
  // The text above was written with its length of 10 given, because a plain C string would have
  // ended at the NUL and lost the closing quote and brace.
  const auto nul = open()->documentReadFailure();
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->kind, Kind::holdsNul);
  // Growing the file keeps its NUL byte, yet the answer must be tooLarge: the size is judged
  // before the content.
  fs::resize_file(document, PlaybackLibraryStoreReadFailure::kLargestDocumentBytes + 1);
  const auto large = open()->documentReadFailure();
  ASSERT_TRUE(large);
  EXPECT_EQ(large->kind, Kind::tooLarge);
  EXPECT_EQ(large->sizeBytes, PlaybackLibraryStoreReadFailure::kLargestDocumentBytes + 1);
  fs::remove(document);
  fs::create_directory(document);
  const auto folderFailure = open()->documentReadFailure();
  ASSERT_TRUE(folderFailure);
  EXPECT_EQ(folderFailure->kind, Kind::fileUnreadable);
  EXPECT_EQ(folderFailure->errorNumber, EISDIR);
  EXPECT_EQ(folderFailure->englishDescription(), "it is a folder");
  EXPECT_EQ(folderFailure->turkishDescription(), "bir klasör");
  fs::remove(document);
  EXPECT_FALSE(open()->documentReadFailure()) << "no document is a new library";

  // Once kept aside and replaced, the document reads again.
  folder.write("Library/Strevio/library.json", "{broken");
  auto store = open();
  EXPECT_TRUE(store->documentReadFailure());
  ::testing::internal::CaptureStderr();
  store->saveSettings(StrevioSettings());
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store->documentReadFailure());
  store->reload();
  EXPECT_FALSE(store->documentReadFailure());
}

TEST_F(PlaybackLibraryStoreTest, KeptNamesDoNotCollide) {
  // The clock stands still, so the name the store would choose is already taken by this older
  // file. It must stay untouched, and the new one gets the suffix -2.
  folder.write("Library/Strevio/library.json", "broken");
  folder.write("Library/Strevio/library.json.unreadable-20240501T120000Z", "older");
  auto store = open();
  ::testing::internal::CaptureStderr();
  store->saveSettings(StrevioSettings());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(platform::FileIO::readFile(base + "/library.json.unreadable-20240501T120000Z"), "older");
  EXPECT_EQ(platform::FileIO::readFile(base + "/library.json.unreadable-20240501T120000Z-2"), "broken");
}

TEST_F(PlaybackLibraryStoreTest, UnreadableDocumentFoundOnReloadIsKeptToo) {
  auto store = open();
  store->saveSettings(StrevioSettings());
  // Damages the document behind the back of a store that had a good one. The failed reload has to
  // be remembered, or the next save would overwrite the damaged text without keeping it.
  platform::FileIO::writeFileAtomically(document, "{broken");
  store->reload();
  ::testing::internal::CaptureStderr();
  store->saveSettings(StrevioSettings());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("could not be read"));
  EXPECT_EQ(platform::FileIO::readFile(base + "/library.json.unreadable-20240501T120000Z"), "{broken");
}

TEST_F(PlaybackLibraryStoreTest, ReadingOnlyNeverTouchesAnUnreadableDocument) {
  folder.write("Library/Strevio/library.json", "{broken");
  {
    auto store = open();
    store->currentSnapshot();
    store->flushPendingWrites();
    store->saveSettingsAsync(StrevioSettings());  // equal to the stored record: commits nothing
    store->flushPendingWrites();
  }
  EXPECT_EQ(entries(base), std::vector<std::string>{"library.json"});
  EXPECT_EQ(platform::FileIO::readFile(document), "{broken");
}

TEST_F(PlaybackLibraryStoreTest, ConcurrentChangesAllReachTheDocument) {
  auto store = open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // Gives each item a number of its own: thread 3 at step 24 uses 324, and with 25 steps per
        // thread the ranges cannot overlap.
        const int n = t * 100 + i;
        if (i % 2) {
          store->addBookmark(test::bookmarkAt(n, n), fileURL("/media/t" + std::to_string(t) + ".mkv"));
        } else {
          store->upsertNote(test::noteAt(n, n, "x"), fileURL("/media/t" + std::to_string(t) + ".mkv"));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  store->flushPendingWrites();
  const PlaybackLibrarySnapshot library = store->currentSnapshot();
  EXPECT_EQ(documentAt(document), library);
  std::size_t bookmarks = 0, notes = 0;
  for (const auto& [key, list] : library.bookmarksByMedia) bookmarks += list.size();
  for (const auto& [key, list] : library.notesByMedia) notes += list.size();
  // Of the steps 0 to 24, 12 are odd and 13 even, so four threads make 4 * 12 = 48 bookmarks and 4
  // * 13 = 52 notes.
  EXPECT_EQ(bookmarks, 48u);
  EXPECT_EQ(notes, 52u);
}

}  // namespace
}  // namespace strevio
