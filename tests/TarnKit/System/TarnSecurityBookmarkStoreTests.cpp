/*
 * Exercises saving and resolving folder bookmarks and starting and stopping access, using real
 * folders in a temporary home and preferences held in memory. The store keeps one dictionary under
 * its key, from folder path to bookmark bytes; some tests read or overwrite it directly to see
 * what was written or to plant bad values. activeCount gives the open accesses for a path, which
 * shows whether starts and stops balance. The last test works on the bookmark bytes without the
 * store.
 */
#include "TarnKit/System/TarnSecurityBookmarkStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>

#include "Platform/Files/FileBookmark.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/SecurityScopedAccess.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::SecurityScopedAccess::activeCount;
using strevio::test::ScopedHome;

class TarnSecurityBookmarkStoreTest : public ::testing::Test {
 protected:
  TarnSecurityBookmarkStoreTest() : defaults_(platform::UserDefaults::inMemory()), store_("bookmarks", defaults_) {}

  // A folder in the test's home, made now.
  std::string folder(const std::string& name) {
    const std::string path = platform::FilePaths::appending(platform::FilePaths::homeDirectory(), name);
    platform::FileIO::createDirectories(path);
    return path;
  }
  void save(const std::string& path) { store_.saveBookmark(platform::Url::fileURL(path, true)); }

  // Members are built in this order and destroyed in reverse, so the home is in place for the
  // store's whole life, and defaults_ exists before the constructor hands it to store_.
  ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  TarnSecurityBookmarkStore store_;
};

TEST_F(TarnSecurityBookmarkStoreTest, APathNamingTheSameFolderFindsTheBookmark) {
  const std::string music = folder("Music");
  folder("x");
  save(music);
  // The tilde, the x/.. step and the trailing slash are all resolved before the lookup, which
  // leaves the absolute path that was saved as the key.
  EXPECT_TRUE(store_.hasBookmark("~/x/../Music/"));
  auto url = store_.resolveBookmark("~/x/../Music/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path(), music);
  EXPECT_EQ(store_.savedPaths(), std::vector<std::string>{music});
}

TEST_F(TarnSecurityBookmarkStoreTest, AValueOfAnotherShapeReadsAsEmptyAndIsReplaced) {
  // One entry holds bytes and the other text. A single value of the wrong type makes the whole
  // dictionary read as empty, so even /a is not found.
  defaults_->set("bookmarks", platform::PlistDictionary{{"/a", platform::PlistData{1, 2}}, {"/b", "text"}});
  EXPECT_TRUE(store_.savedPaths().empty());
  EXPECT_FALSE(store_.hasBookmark("/a"));
  const std::string movies = folder("Movies");
  save(movies);
  EXPECT_EQ(store_.savedPaths(), std::vector<std::string>{movies});
  // Saving wrote a new dictionary; adding to the planted one would have left three entries.
  EXPECT_EQ(defaults_->dictionary("bookmarks")->size(), 1u);
  defaults_->set("bookmarks", "not a dictionary");
  EXPECT_TRUE(store_.savedPaths().empty());
}

TEST_F(TarnSecurityBookmarkStoreTest, SavedPathsSortByBytes) {
  for (const char* name : {"beta", "Zulu", "alpha", "Alpha"}) save(folder(name));
  const std::string home = platform::FilePaths::homeDirectory();
  // Capitals have lower byte values than small letters, so Zulu (Z is 0x5A) comes before alpha (a
  // is 0x61). A sort that ignored case would put Zulu last.
  EXPECT_EQ(store_.savedPaths(),
            (std::vector<std::string>{home + "/Alpha", home + "/Zulu", home + "/alpha", home + "/beta"}));
}

TEST_F(TarnSecurityBookmarkStoreTest, AFileThatIsGoneCannotBeBookmarkedAndDoesNotResolve) {
  const std::string home = platform::FilePaths::homeDirectory();
  // The error is raised before anything is stored, as the empty list below confirms.
  EXPECT_THROW(save(home + "/missing"), platform::FileError);
  EXPECT_TRUE(store_.savedPaths().empty());

  const std::string gone = folder("gone");
  const std::string kept = folder("kept");
  const std::string also = folder("also");
  save(gone);
  save(kept);
  save(also);
  platform::FileIO::removeFile(gone);
  ::rmdir(gone.c_str());
  // The others come back sorted by path; the one that does not resolve stays stored.
  const auto urls = store_.startAccessingAllSavedBookmarks();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].path(), also);
  EXPECT_EQ(urls[1].path(), kept);
  // hasBookmark asks only whether an entry is stored, while resolveBookmark also needs the folder
  // to exist, so the two differ for a folder that is gone.
  EXPECT_TRUE(store_.hasBookmark(gone));
  EXPECT_FALSE(store_.resolveBookmark(gone));
  store_.stopAccessingAll();
  EXPECT_EQ(activeCount(kept), 0);
}

TEST_F(TarnSecurityBookmarkStoreTest, AReplacedFolderIsStaleAndIsBookmarkedAnew) {
  const std::string shows = folder("Shows");
  save(shows);
  const auto before = defaults_->dictionary("bookmarks")->at(shows);
  // Another folder first takes the freed inode, so the new Shows is surely another file.
  const std::string holder = folder("Holder");
  ::rename(shows.c_str(), (holder + "/old").c_str());
  folder("Shows");
  auto url = store_.resolveBookmark(shows);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path(), shows);
  // Nothing is saved between the two reads, so the new bytes come from resolveBookmark, which
  // replaces the entry when it finds the bookmark stale.
  const auto after = defaults_->dictionary("bookmarks")->at(shows);
  EXPECT_NE(before, after);
  // The store makes its bookmarks with the scope, so true is needed here; with false even a good
  // one would not resolve.
  auto resolved = platform::FileBookmark::resolve(*after.get<platform::PlistData>(), true);
  ASSERT_TRUE(resolved);
  EXPECT_FALSE(resolved->isStale);
}

TEST_F(TarnSecurityBookmarkStoreTest, AccessStartsOnceAndRemovingStopsIt) {
  const std::string podcasts = folder("Podcasts");
  save(podcasts);
  // Both spellings lead to one path. The second call returns the same URL without a further start,
  // so the count stays at 1 and a single stop is enough to end access.
  auto first = store_.startAccessing(podcasts);
  auto second = store_.startAccessing("~/Podcasts/");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->absoluteString(), second->absoluteString());
  EXPECT_EQ(activeCount(podcasts), 1);
  // Starting all again skips the active one.
  EXPECT_EQ(store_.startAccessingAllSavedBookmarks().size(), 1u);
  EXPECT_EQ(activeCount(podcasts), 1);

  store_.removeBookmark("~/Podcasts");
  EXPECT_EQ(activeCount(podcasts), 0);
  EXPECT_FALSE(store_.hasBookmark(podcasts));
  EXPECT_FALSE(store_.startAccessing(podcasts));
}

TEST_F(TarnSecurityBookmarkStoreTest, ScopedAccessEndsWhenTheBodyThrows) {
  const std::string books = folder("Books");
  const auto url = platform::Url::fileURL(books, true);
  // The folder was never saved, so scoped access works from the URL alone and needs no stored
  // bookmark. The result of the body is passed back to the caller.
  EXPECT_EQ(store_.withScopedAccess(url, [&] { return activeCount(books); }), 1);
  EXPECT_THROW(store_.withScopedAccess(url, [&]() -> int { throw std::runtime_error("body failed"); }),
               std::runtime_error);
  EXPECT_EQ(activeCount(books), 0);
}

TEST(FileBookmark, DamagedOrForeignBytesDoNotResolve) {
  strevio::test::TemporaryDirectory root;
  const auto good = platform::FileBookmark::make(root.path(), false);
  EXPECT_TRUE(platform::FileBookmark::resolve(good, false));
  // A bookmark made without the scope does not resolve when asked for it, and the other way round.
  EXPECT_FALSE(platform::FileBookmark::resolve(good, true));
  EXPECT_FALSE(platform::FileBookmark::resolve(platform::FileBookmark::make(root.path(), true), false));
  // Input cut short at 0, 4 and 22 bytes: the length has to be checked before the fields are read.
  std::vector<std::vector<uint8_t>> bad = {
      {}, {'T', 'B', 'M', 'K'}, std::vector<uint8_t>(good.begin(), good.begin() + 22)};
  // This copy and the two after it each differ from good by one byte, changed or added. Since good
  // resolves, that byte alone accounts for the refusal.
  auto relative = good;
  relative[22] = 'x';
  bad.push_back(relative);
  auto wrongVersion = good;
  wrongVersion[4] = 9;
  bad.push_back(wrongVersion);
  auto withNul = good;
  withNul.push_back(0);
  bad.push_back(withNul);
  for (const auto& data : bad) EXPECT_FALSE(platform::FileBookmark::resolve(data, false)) << data.size();
  EXPECT_THROW(platform::FileBookmark::make("relative/path", false), platform::FileError);
}

}  // namespace
}  // namespace tarn
