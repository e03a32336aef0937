#include "StrevioCore/Services/PlaybackLibraryStore.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Clock.h"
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

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PlaybackLibraryStoreTest : public ::testing::Test {
 protected:
  test::ScopedHome home;
  test::TemporaryDirectory folder;
  std::string base = folder.file("Library/Strevio");
  std::string document = base + "/library.json";
  platform::ManualClock clock{test::kFixedDate};

  std::unique_ptr<PlaybackLibraryStore> open(int64_t maxRecent = 30) {
    return std::make_unique<PlaybackLibraryStore>(folderURL(base), maxRecent, clock);
  }
};

TEST_F(PlaybackLibraryStoreTest, Locations) {
  PlaybackLibraryStore standard(std::nullopt, 30);
  EXPECT_EQ(standard.baseDirectory().path(), home.root().path() + "/data/Veyra/Strevio");
  EXPECT_EQ(standard.libraryFileURL().path(), home.root().path() + "/data/Veyra/Strevio/library.json");
  EXPECT_TRUE(standard.libraryFileURL().isFileURL());
  EXPECT_EQ(standard.maxRecentItems(), 30);
  EXPECT_EQ(standard.ioQueue().label(), "com.veyra.strevio.libraryStore.io");

  const platform::Url given = platform::Url::fileURL(base);
  PlaybackLibraryStore custom(given, 1);
  EXPECT_EQ(custom.baseDirectory(), given);
  EXPECT_EQ(custom.libraryFileURL().path(), document);
}

TEST_F(PlaybackLibraryStoreTest, MaxRecentItems) {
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
    store->flushPendingWrites();
    store->reload();
    EXPECT_FALSE(fs::exists(folder.file("Library")));
  }
  auto store = open();
  store->saveSettings(StrevioSettings());
  EXPECT_EQ(entries(base), std::vector<std::string>{"library.json"});
  EXPECT_EQ(documentAt(document), PlaybackLibrarySnapshot());
}

TEST_F(PlaybackLibraryStoreTest, LoadsAnExistingDocument) {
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
  edited.playlist[0].addedAt = platform::Date(1714564800.5);
  platform::FileIO::writeFileAtomically(document, edited.encodeDocument());
  store->reload();
  EXPECT_EQ(store->playlist()[0].title, "Edited elsewhere");
  // The fraction of a second did not survive the document.
  EXPECT_EQ(store->playlist()[0].addedAt, test::kFixedDate);

  const PlaybackLibrarySnapshot before = store->currentSnapshot();
  for (const char* bad : {R"({"playlist": 5})", "{\"playlist\": [", ""}) {
    platform::FileIO::writeFileAtomically(document, bad);
    store->reload();
    EXPECT_EQ(store->currentSnapshot(), before) << bad;
  }
  fs::remove(document);
  store->reload();
  EXPECT_EQ(store->currentSnapshot(), before);
}

TEST_F(PlaybackLibraryStoreTest, TwoAsynchronousChangesThenFlush) {
  auto store = open();
  store->upsertNote(test::noteAt(1, 5, "first"), fileURL("/media/a.mkv"));
  store->upsertNote(test::noteAt(2, 6, "second"), fileURL("/media/a.mkv"));
  store->flushPendingWrites();
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
  EXPECT_EQ(store->notes(fileURL("/media/a.mkv")).size(), 2u);
}

TEST_F(PlaybackLibraryStoreTest, OlderQueuedWriteIsSkipped) {
  auto store = open();
  bool documentExistedBetweenJobs = true;
  {
    QueueGate gate(store->ioQueue());
    store->saveSettingsAsync([] {
      StrevioSettings settings;
      settings.volume = 0.1;
      return settings;
    }());
    // Runs between the two write jobs: by then the first has run or been skipped.
    store->ioQueue().async([&] { documentExistedBetweenJobs = fs::exists(document); });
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
  std::thread synchronous([&] { store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A")); });
  // The synchronous change is committed before its write can run.
  while (store->playlist().empty()) std::this_thread::yield();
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
  auto strand = store->ioQueue().strand();
  auto gate = std::make_unique<QueueGate>(store->ioQueue());
  store->upsertNote(test::noteAt(1, 5, "queued"), fileURL("/media/a.mkv"));
  store.reset();
  gate.reset();
  std::promise<void> drained;
  asio::post(strand, [&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_FALSE(fs::exists(document));
  EXPECT_FALSE(fs::exists(base));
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
  broken.durationSeconds = std::numeric_limits<double>::infinity();
  store->addToPlaylist(broken);
  EXPECT_EQ(store->playlist().size(), 2u);
  EXPECT_EQ(platform::FileIO::readFile(document), before);
  EXPECT_EQ(entries(base), std::vector<std::string>{"library.json"});

  store->removeFromPlaylist(broken.id());
  EXPECT_EQ(documentAt(document), store->currentSnapshot());
}

TEST_F(PlaybackLibraryStoreTest, ReadOnlyFolder) {
  STREVIO_RUN_AS_UNPRIVILEGED_USER();  // root writes into read-only folders
  auto store = open();
  store->addToPlaylist(test::mediaItem(1, fileURL("/media/a.mkv"), "A"));
  const std::string before = platform::FileIO::readFile(document);
  fs::permissions(base, fs::perms::owner_read | fs::perms::owner_exec);
  store->addToPlaylist(test::mediaItem(2, fileURL("/media/b.mkv"), "B"));
  EXPECT_EQ(platform::FileIO::readFile(document), before);
  fs::permissions(base, fs::perms::owner_all);
  store->saveSettings(StrevioSettings());
  EXPECT_EQ(documentAt(document)->playlist.size(), 2u);
}

// --- Unreadable documents are kept aside before the first write.

class UnreadableDocumentTest : public PlaybackLibraryStoreTest, public ::testing::WithParamInterface<const char*> {};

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

INSTANTIATE_TEST_SUITE_P(
    Documents, UnreadableDocumentTest,
    ::testing::Values("{\"playlist\": [", "not json", "", R"({"playlist": 5})",
                      R"({"tvChannels": [{"name": "no interest query"}]})",
                      R"({"recentItems": [{"id": "AB000000-0000-0000-0000-000000000001", "title": "t",
                          "url": "file:///a", "isRemoteStream": false, "durationSeconds": 1,
                          "lastPositionSeconds": 0, "addedAt": "2024-05-01T12:00:00.5Z"}]})"));

TEST_F(PlaybackLibraryStoreTest, KeptNamesDoNotCollide) {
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
  EXPECT_EQ(bookmarks, 48u);
  EXPECT_EQ(notes, 52u);
}

}  // namespace
}  // namespace strevio
