/*
 * Pins how the names of unfinished downloads are taken apart. unwrap() compares the last extension
 * with a fixed set of wrapper extensions and, on a match, also reports the extension beneath it.
 * The set is shared by all callers, so its first use from several threads is tested as well.
 */
#include "StrevioCore/Models/IncompleteDownloadFilename.h"

#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace strevio {
namespace {

TEST(IncompleteDownloadFilename, WrapperExtensions) {
  const auto& set = IncompleteDownloadFilename::wrapperExtensions();
  EXPECT_EQ(set.size(), 12u);
  for (const char* wrapper : {"part", "!qb", "!ut", "!bt", "crdownload", "download", "incomplete", "partial", "bc!",
                              "tmp", "downloading", "opdownload"}) {
    EXPECT_TRUE(set.count(wrapper)) << wrapper;
  }
  // The entries are in lower case and lookup is exact, so an extension has to be lowered before it
  // is searched for.
  EXPECT_FALSE(set.count("!qB"));
}

// Threads that start together all find the whole set and unwrap by it, whichever of them builds it.
TEST(IncompleteDownloadFilename, EveryThreadSeesTheWholeSet) {
  const std::set<std::string, std::less<>> expected = {"part", "!qb",        "!ut", "!bt", "crdownload",  "download",
                                                       "incomplete", "partial", "bc!", "tmp", "downloading", "opdownload"};
  constexpr std::size_t kThreads = 8;
  // Holds each thread until all eight have arrived, so that their first calls overlap as closely
  // as possible.
  std::latch start(kThreads);
  // Sized before the threads start. Each thread writes only the slot of its own index, so no lock
  // is needed.
  std::vector<std::set<std::string, std::less<>>> seen(kThreads);
  std::vector<UnwrappedFilename> unwrapped(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      unwrapped[i] = IncompleteDownloadFilename::unwrap(platform::Url::fileURL("/d/Film.MKV.CrDownload"));
      seen[i] = IncompleteDownloadFilename::wrapperExtensions();
    });
  }
  // Joining makes the threads' writes visible here, so the results must not be read before it.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], expected) << "thread " << i;
    EXPECT_EQ(unwrapped[i], (UnwrappedFilename{true, "crdownload", "mkv"})) << "thread " << i;
  }
}

// The expected values are the wrapped flag, the wrapper and the media extension, both in lower
// case. Only the last extension decides: "film.partial.mkv" is not wrapped, and "movie.part" is
// wrapped with nothing beneath.
TEST(IncompleteDownloadFilename, Unwrap) {
  struct Row {
    const char* path;
    UnwrappedFilename expected;
  };
  const Row rows[] = {
      {"/d/Movie.MKV.PART", {true, "part", "mkv"}},
      {"/d/movie.part", {true, "part", std::nullopt}},
      {"/d/film.mkv.Downloading", {true, "downloading", "mkv"}},
      {"/d/film.MP4.tmp", {true, "tmp", "mp4"}},
      {"/d/film%20one.mp4.opdownload", {true, "opdownload", "mp4"}},
      {"/d/song.flac", {false, std::nullopt, "flac"}},
      {"/d/README", {false, std::nullopt, std::nullopt}},
      {"/d/film.partial.mkv", {false, std::nullopt, "mkv"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IncompleteDownloadFilename::unwrap(platform::Url::fileURL(row.path)), row.expected) << row.path;
  }
}

}  // namespace
}  // namespace strevio
