// gdk-pixbuf is linked only where thumbnails are decoded: the command-line tool, which shows none, never loads it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

TEST(ImagingLinkage, TheCommandLineToolDoesNotNeedGdkPixbuf) {
  const std::string binary = strevio::test::strevioBinary();
  if (!std::filesystem::exists(binary)) GTEST_SKIP() << "the strevio binary is not built: " << binary;
  const auto readelf = strevio::test::findProgram("readelf");
  if (!readelf) GTEST_SKIP() << "readelf is missing";
  const strevio::test::ProcessOutput output = strevio::test::runProgram(*readelf, {"-d", binary});
  ASSERT_EQ(output.exitCode, 0) << output.err;
  ASSERT_NE(output.out.find("(NEEDED)"), std::string::npos) << "no dynamic section read";
  EXPECT_EQ(output.out.find("libgdk_pixbuf"), std::string::npos) << output.out;
}

TEST(ImagingLinkage, TheDecodersTestsDoNeedIt) {
  // The counter-check: the same reading sees the library where it is used.
  const auto readelf = strevio::test::findProgram("readelf");
  if (!readelf) GTEST_SKIP() << "readelf is missing";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const strevio::test::ProcessOutput output = strevio::test::runProgram(*readelf, {"-d", self});
  ASSERT_EQ(output.exitCode, 0) << output.err;
  EXPECT_NE(output.out.find("libgdk_pixbuf"), std::string::npos) << output.out;
}

}  // namespace
}  // namespace platform
