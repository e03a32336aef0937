#include "StrevioCore/Models/IncompleteDownloadFilename.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(set.count("!qB"));
}

TEST(IncompleteDownloadFilename, SetIsBuiltOnceAcrossThreads) {
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &IncompleteDownloadFilename::wrapperExtensions(); });
  }
  for (auto& t : threads) t.join();
  for (const void* p : seen) EXPECT_EQ(p, seen.front());
}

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
