/*
 * Checks an object that reads a file's bytes from an open descriptor and a given size. The tests
 * compare its view with what was written after the descriptor is closed, after moves, and when the
 * file is shorter than the size given.
 */
#include "Platform/Files/FileBytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::TemporaryDirectory;

TEST(FileBytes, HoldsTheBytesAfterTheDescriptorIsClosed) {
  TemporaryDirectory folder;
  // This is 12305 bytes, so the length is no multiple of 4096. The NUL at the front would end the
  // data at once in code that took it for a C string.
  std::string bytes(3 * 4096 + 17, 'x');
  bytes[0] = '\0';
  bytes.back() = 'y';
  const int fd = ::open(folder.write("data.bin", bytes).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileBytes file;
  ASSERT_TRUE(file.read(fd, bytes.size()));
  ::close(fd);
  EXPECT_EQ(file.view(), bytes);

  FileBytes moved(std::move(file));
  EXPECT_EQ(moved.view(), bytes);
  EXPECT_TRUE(file.view().empty());  // NOLINT(bugprone-use-after-move): a moved-from value is empty
  file = std::move(moved);
  EXPECT_EQ(file.view(), bytes);
}

TEST(FileBytes, SizeZeroReadsNothingAndBadDescriptorsFail) {
  FileBytes file;
  EXPECT_TRUE(file.read(-1, 0));
  EXPECT_TRUE(file.view().empty());
  EXPECT_FALSE(file.read(-1, 100));
  EXPECT_TRUE(file.view().empty());
}

TEST(FileBytes, AFileCutShortGivesWhatIsLeftAndTheReaderMayStopEarly) {
  TemporaryDirectory folder;
  const std::string path = folder.write("data.bin", std::string(3 << 20, 'a'));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Cut to one byte after the size was taken: the bytes that are left, never a crash.
  ASSERT_EQ(::truncate(path.c_str(), 1), 0);
  FileBytes file;
  ASSERT_TRUE(file.read(fd, 3 << 20));
  EXPECT_EQ(file.view(), "a");

  ASSERT_EQ(::truncate(path.c_str(), 3 << 20), 0);
  int pieces = 0;
  // The first call sees 1 MiB already, so it returns false and the other 2 MiB are never
  // delivered; a smaller piece would make the count higher than one.
  ASSERT_TRUE(file.read(fd, 3 << 20, [&](std::string_view soFar) {
    ++pieces;
    return soFar.size() < (1u << 20);
  }));
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(file.view().size(), 1u << 20);
  ::close(fd);
}

}  // namespace
}  // namespace platform
