#include "StrevioCore/Services/BridgeFFmpegTooling.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Arguments = std::vector<std::string>;

platform::Url writeTool(const test::TemporaryDirectory& folder, const std::string& name, const std::string& body) {
  const std::string path = folder.write(name, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return platform::Url::fileURL(path);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(BridgeFFmpegToolingTests, ABoundedRunReturnsWhatTheToolLeftWhateverItsStatus) {
  test::TemporaryDirectory folder;
  // More standard output than the kit keeps of a tail: a bounded run keeps all of it.
  const platform::Url tool =
      writeTool(folder, "tool", "printf '<%s>' \"$@\"; seq 1 20000; echo 'went wrong' >&2; exit 3");
  const auto result = BridgeFFmpegTooling::runBoundedProcess(tool, {"-v", "a b"}, 30);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exitCode, 3);
  EXPECT_EQ(result->stdout.rfind("<-v><a b>1\n2\n", 0), 0u);
  EXPECT_GT(result->stdout.size(), 100000u);
  EXPECT_EQ(result->stdout.substr(result->stdout.size() - 6), "20000\n");
  EXPECT_EQ(result->stderr, "went wrong\n");
}

TEST(BridgeFFmpegToolingTests, ABoundedRunStillRunningAtItsLimitIsCancelled) {
  test::TemporaryDirectory folder;
  const std::string marker = folder.file("pid");
  const platform::Url tool = writeTool(folder, "tool", "echo $$ > '" + marker + "'; exec sleep 30");
  for (const double limit : {0.0, -4.0, 0.5, 1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(tool, {}, limit)) << limit;
    // Generous: the point is that the run ends long before the tool would.
    EXPECT_LT(secondsSince(start), 15.0) << limit;
    const std::string pid = test::readFileOrEmpty(marker);
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the tool still runs";
  }
}

TEST(BridgeFFmpegToolingTests, ALimitBelowHalfASecondIsStillGivenHalfASecond) {
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder, "tool", "sleep 0.1; echo done");
  for (const double limit : {0.0, -1.0, 0.1}) {
    const auto result = BridgeFFmpegTooling::runBoundedProcess(tool, {}, limit);
    ASSERT_TRUE(result) << limit;
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->stdout, "done\n");
  }
}

TEST(BridgeFFmpegToolingTests, ABoundedRunOfAToolThatCannotStartGivesNothing) {
  test::TemporaryDirectory folder;
  EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(platform::Url::fileURL(folder.file("missing")), {}, 5));
  const std::string notExecutable = folder.write("plain", "#!/bin/sh\necho hi\n");
  EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(platform::Url::fileURL(notExecutable), {}, 5));
  EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(*platform::Url::parse("https://example.invalid/ffprobe"), {}, 5));
}

}  // namespace
}  // namespace strevio
