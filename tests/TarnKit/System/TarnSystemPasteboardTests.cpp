/*
 * Checks that copying text runs an external copy tool found in the directory given to make, using
 * small shell scripts in place of the real tools. Each script records the arguments it was run
 * with and exits with a chosen status, so a test can read back what was passed and steer which
 * tool succeeds.
 */
#include "TarnKit/System/TarnSystemPasteboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scripts write their record files next to themselves in bin_, so scripts and records last as
// long as the fixture. The xclip script also copies the file named by its fourth argument while it
// runs, because xclip is handed a file path and not the text.
class TarnSystemPasteboardTests : public ::testing::Test {
 protected:
  // A stand-in tool that writes its arguments, one a line, and exits with the status.
  void addTool(const std::string& name, int status) {
    const std::string path =
        bin_.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + bin_.file(name + ".args") +
                             "\"\n" + (name == "xclip" ? "cat \"$4\" > \"" + bin_.file("xclip.text") + "\"\n" : "") +
                             "exit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
  }
  strevio::test::ScopedHome home_;
  strevio::test::TemporaryDirectory bin_;
};

TEST_F(TarnSystemPasteboardTests, TheCopyToolRunsThroughTheProcessRunner) {
  addTool("wl-copy", 0);
  const auto pasteboard = TarnSystemPasteboard::make(bin_.path());
  EXPECT_TRUE(pasteboard->setString("line one\nline two"));
  // The -- argument keeps text that begins with a dash from being read as an option.
  EXPECT_EQ(readFile(bin_.file("wl-copy.args")), "--\nline one\nline two\n");
  EXPECT_EQ(pasteboard->data(platform::Pasteboard::plainTextType), std::optional<std::string>("line one\nline two"));
}

TEST_F(TarnSystemPasteboardTests, AFailingWlCopyFallsBackToXclipAndNoToolFailsCleanly) {
  addTool("wl-copy", 1);
  addTool("xclip", 0);
  const auto pasteboard = TarnSystemPasteboard::make(bin_.path());
  EXPECT_TRUE(pasteboard->setString("copied text"));
  EXPECT_EQ(readFile(bin_.file("xclip.text")), "copied text");
  // The 26 characters end at the first slash of the path, so the check needs an absolute path but
  // not its changing name.
  EXPECT_EQ(readFile(bin_.file("xclip.args")).substr(0, 26), "-selection\nclipboard\n-in\n/");

  strevio::test::TemporaryDirectory empty;
  EXPECT_FALSE(TarnSystemPasteboard::make(empty.path())->setString("nothing"));
}

}  // namespace
}  // namespace tarn
