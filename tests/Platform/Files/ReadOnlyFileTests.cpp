/*
 * Checks that positioned reads stop at the end of the file, that an open file stays bound to what
 * it opened and not to its path, and that opening anything but a regular file throws a FileError
 * with a readable message.
 */
#include "Platform/Files/ReadOnlyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "Platform/Files/FileIO.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::TemporaryDirectory;

TEST(ReadOnlyFile, ReadsRangesThroughOneDescriptor) {
  TemporaryDirectory folder;
  const std::string bytes = "0123456789abcdef";
  const ReadOnlyFile file = ReadOnlyFile::open(folder.write("data.bin", bytes));
  EXPECT_EQ(file.size(), 16);
  struct Case {
    int64_t offset;
    std::size_t maxBytes;
    std::string expected;
  };
  // The file has 16 bytes: offset 12 with a limit of 100 yields the 4 that remain, and offsets 16
  // and 1000 yield an empty string, not an error. A negative offset throws.
  const Case cases[] = {
      {0, 4, "0123"}, {10, 4, "abcd"}, {12, 100, "cdef"}, {16, 4, ""}, {1000, 4, ""}, {3, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(file.readAt(c.offset, c.maxBytes), c.expected) << c.offset;
  EXPECT_THROW(file.readAt(-1, 4), FileError);
}

TEST(ReadOnlyFile, KeepsReadingTheFileItOpenedAfterARename) {
  TemporaryDirectory folder;
  const std::string path = folder.write("movie.mp4", "the original bytes");
  ReadOnlyFile file = ReadOnlyFile::open(path);
  const std::string replacement = folder.write("new.mp4", "a replacement file");
  // The rename swaps the directory entry, but the open descriptor keeps the old file alive.
  // Reading through the path again would give "placemen" at offset 4 instead of "original".
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  EXPECT_EQ(file.readAt(4, 8), "original");
  ReadOnlyFile moved = std::move(file);
  EXPECT_EQ(moved.readAt(0, 3), "the");
  EXPECT_EQ(moved.path(), path);
}

TEST(ReadOnlyFile, RefusesWhatIsNoRegularFile) {
  TemporaryDirectory folder;
  const std::string fifo = folder.file("pipe");
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {folder.file("missing.mp4"), "The file 'missing.mp4' couldn't be read: No such file or directory"},
      {folder.path(),
       "The file '" + folder.path().substr(folder.path().rfind('/') + 1) + "' couldn't be read: Is a directory"},
      {fifo, "The file 'pipe' couldn't be read: Not a regular file"},
  };
  for (const Case& c : cases) {
    try {
      ReadOnlyFile::open(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      EXPECT_EQ(error.path(), c.path);
    }
  }
}

}  // namespace
}  // namespace platform
