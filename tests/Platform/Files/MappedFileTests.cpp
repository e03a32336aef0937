/*
 * Maps a real file and checks that the view outlives its descriptor and follows the mapping
 * through move construction and move assignment. It also covers the zero-length case and an
 * invalid descriptor.
 */
#include "Platform/Files/MappedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::TemporaryDirectory;

TEST(MappedFile, ViewsTheBytesAfterTheDescriptorIsClosed) {
  TemporaryDirectory folder;
  // Three blocks of 4096 bytes plus 17 make the length uneven; the NUL in front and the 'y' at the
  // end expose a view cut short at either side.
  std::string bytes(3 * 4096 + 17, 'x');
  bytes[0] = '\0';
  bytes.back() = 'y';
  const int fd = ::open(folder.write("data.bin", bytes).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  MappedFile file;
  ASSERT_TRUE(file.map(fd, bytes.size()));
  ::close(fd);
  EXPECT_EQ(file.view(), bytes);

  MappedFile moved(std::move(file));
  EXPECT_EQ(moved.view(), bytes);
  EXPECT_TRUE(file.view().empty());  // NOLINT(bugprone-use-after-move): a moved-from mapping is empty
  file = std::move(moved);
  EXPECT_EQ(file.view(), bytes);
}

TEST(MappedFile, SizeZeroMapsNothingAndBadDescriptorsFail) {
  MappedFile file;
  EXPECT_TRUE(file.map(-1, 0));
  EXPECT_TRUE(file.view().empty());
  EXPECT_FALSE(file.map(-1, 100));
  EXPECT_TRUE(file.view().empty());
}

}  // namespace
}  // namespace platform
