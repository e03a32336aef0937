/*
 * Checks how text is copied through the command line tools wl-copy and xclip without running
 * either. The fixture puts dummy executables into temporary folders, and each test passes those
 * folders as a search path together with a recording runner. The runner notes each call in calls_
 * and answers with scripted exit statuses, so a test decides which tool fails and then checks
 * which were tried, with what arguments, and what text the pasteboard still reports.
 */
#include "Platform/Pasteboard/SystemPasteboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

struct Call {
  std::string executable;
  std::vector<std::string> arguments;
  std::string fileText;  // xclip: the temporary file's text while the tool ran
};

class SystemPasteboardTests : public ::testing::Test {
 protected:
  // The script's body does not matter, since the recorder stands in for running it. What counts is
  // that the file exists under the right name with its execute bit set, which is what the search
  // looks for.
  std::string addTool(const std::string& folder, const std::string& name) {
    const std::string path = bin_.write(folder + "/" + name, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // Gives a runner that answers its n-th call with statuses[n], and with 0 once the list is used
  // up. A negative status means the tool cannot start and becomes an exception. The lambda is
  // mutable because it carries its own index from call to call.
  SystemPasteboard::ToolRunner recorder(std::vector<int> statuses) {
    return [this, statuses, index = std::size_t{0}](const std::string& executable,
                                                    const std::vector<std::string>& arguments) mutable {
      Call call{executable, arguments, {}};
      // Reads the file during the call, because the pasteboard removes it once the tool has
      // returned.
      if (!arguments.empty() && executable.find("xclip") != std::string::npos) {
        std::ifstream in(arguments.back(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        call.fileText = text.str();
      }
      // Recorded before the throw, so a tool that cannot start still counts as a call.
      calls_.push_back(call);
      const int status = index < statuses.size() ? statuses[index] : 0;
      ++index;
      if (status < 0) throw std::runtime_error("cannot start");
      return status;
    };
  }
  strevio::test::ScopedHome home_;
  strevio::test::TemporaryDirectory bin_;
  std::vector<Call> calls_;
};

TEST_F(SystemPasteboardTests, WithoutACopyToolCopyingFailsAndNothingChanges) {
  SystemPasteboard pasteboard(recorder({}), bin_.path() + "/empty:" + bin_.path() + "/missing");
  EXPECT_FALSE(pasteboard.setString("hello"));
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(pasteboard.data(Pasteboard::plainTextType));
  // A file that is not executable is no tool.
  bin_.write("plain/wl-copy", "not a program");
  SystemPasteboard other(recorder({}), bin_.path() + "/plain");
  EXPECT_FALSE(other.setString("hello"));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(SystemPasteboardTests, WlCopyTakesTheTextAsItsArgumentAfterTheEndOfOptions) {
  const std::string tool = addTool("first", "wl-copy");
  addTool("second", "wl-copy");
  // The leading colon makes an empty first entry, which must not stop the search. Both folders
  // hold a wl-copy, and the one listed earlier has to win.
  SystemPasteboard pasteboard(recorder({0}), ":" + bin_.path() + "/first:" + bin_.path() + "/second");
  EXPECT_TRUE(pasteboard.setString("-n looks like an option"));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].executable, tool);
  EXPECT_EQ(calls_[0].arguments, (std::vector<std::string>{"--", "-n looks like an option"}));
  EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), std::optional<std::string>("-n looks like an option"));
}

TEST_F(SystemPasteboardTests, XclipReadsATemporaryFileWhenWlCopyFailsOrCannotTakeTheText) {
  addTool("bin", "wl-copy");
  const std::string xclip = addTool("bin", "xclip");
  struct Row {
    std::string text;
    std::vector<int> statuses;
    std::size_t expectedCalls;
  };
  // Two expected calls mean wl-copy was tried and xclip took over; one means wl-copy was passed by
  // without a call. For {1, 0}, wl-copy gets 1 and xclip gets 0. The NUL row gives its length, 10,
  // because a plain literal would end after "nul".
  const std::vector<Row> rows{
      {"no wayland here", {1, 0}, 2},                                       // wl-copy fails
      {"cannot start", {-1, 0}, 2},                                         // wl-copy cannot start
      {std::string(SystemPasteboard::argumentTextLimit + 1, 'x'), {0}, 1},  // too long for an argument
      {std::string("nul\0inside", 10), {0}, 1},                             // NUL cannot be an argument
  };
  for (const Row& row : rows) {
    calls_.clear();
    SystemPasteboard pasteboard(recorder(row.statuses), bin_.path() + "/bin");
    EXPECT_TRUE(pasteboard.setString(row.text));
    ASSERT_EQ(calls_.size(), row.expectedCalls);
    const Call& last = calls_.back();
    EXPECT_EQ(last.executable, xclip);
    ASSERT_EQ(last.arguments.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(last.arguments.begin(), last.arguments.begin() + 3),
              (std::vector<std::string>{"-selection", "clipboard", "-in"}));
    EXPECT_EQ(last.fileText, row.text);
    // The temporary file is gone afterwards.
    struct stat info {};
    EXPECT_NE(::stat(last.arguments.back().c_str(), &info), 0);
    EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), std::optional<std::string>(row.text));
  }
}

TEST_F(SystemPasteboardTests, WhenEveryToolFailsTheEarlierCopyStays) {
  addTool("bin", "wl-copy");
  addTool("bin", "xclip");
  // The first copy uses up the 0 with wl-copy. The second gets 1 from wl-copy and 1 from xclip, so
  // it fails and the remembered text must still be "first".
  SystemPasteboard pasteboard(recorder({0, 1, 1}), bin_.path() + "/bin");
  EXPECT_TRUE(pasteboard.setString("first"));
  EXPECT_FALSE(pasteboard.setString("second"));
  EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), std::optional<std::string>("first"));
  // With tools in place but a null runner, the copy must report failure instead of calling through
  // it.
  EXPECT_FALSE(SystemPasteboard(nullptr, bin_.path() + "/bin").setString("x"));
}

}  // namespace
}  // namespace platform
