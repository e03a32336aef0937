// gdk-pixbuf is linked only where thumbnails are decoded: the command-line tool, which shows none, never loads it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

TEST(ImagingLinkage, TheCommandLineToolDoesNotNeedGdkPixbuf) {
  strevio::test::expectDoesNotNeed(strevio::test::strevioBinary(), "libgdk_pixbuf");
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
