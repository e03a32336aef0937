/*
 * Exercises the two adapters behind the feedback sheet: the reader that loads a picture file up to
 * a size limit, and the picker that runs zenity and parses its output. The files are real ones in
 * temporary folders, and small shell scripts play the part of zenity, so exit codes, output and
 * the search along PATH are tested without showing a panel.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/Design/TarnLocalFeedbackFileReader.h"
#include "TarnKit/Design/TarnZenityFilePicker.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using Outcome = TarnFeedbackFileReader::Result::Outcome;
using strevio::test::TemporaryDirectory;

// Sets PATH for the test's duration.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    // The old value is copied into a string at once, because the pointer from getenv need not stay
    // valid after the setenv that follows.
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  // Puts back the earlier value, or removes the variable if it was not set; an unset PATH must not
  // come back as an empty one.
  ~ScopedPath() {
    if (saved_)
      ::setenv("PATH", saved_->c_str(), 1);
    else
      ::unsetenv("PATH");
  }

 private:
  std::optional<std::string> saved_;
};

// Both readers and pickers run with a home of their own.
class TarnLocalFeedbackFileReaderTests : public testing::Test {
  strevio::test::ScopedHome home_;
};
class TarnZenityFilePickerTests : public testing::Test {
  strevio::test::ScopedHome home_;
};

// The shebang line and mode 0755 are both needed for the script to be started directly as a
// program.
std::string writeScript(const TemporaryDirectory& folder, const std::string& name, const std::string& body) {
  const std::string path = folder.write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST_F(TarnLocalFeedbackFileReaderTests, ReadsUpToTheLimitAndRefusesOneByteMore) {
  TemporaryDirectory folder;
  TarnLocalFeedbackFileReader reader;
  // With a limit of 100, a file of 100 bytes is read and one of 101 is refused. An empty file
  // counts as read with no bytes; turning it away is left to the caller.
  const struct {
    std::string name;
    std::size_t size;
    Outcome outcome;
  } cases[] = {
      {"exact.png", 100, Outcome::read},
      {"over.png", 101, Outcome::tooLarge},
      {"empty.png", 0, Outcome::read},
      {"small.jpg", 7, Outcome::read},
  };
  for (const auto& c : cases) {
    const std::string path = folder.write(c.name, std::string(c.size, 'z'));
    const auto result = reader.read(path, 100);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(result.bytes.size(), c.outcome == Outcome::read ? c.size : 0u) << c.name;
  }
  EXPECT_EQ(reader.read(folder.file("missing.png"), 100).outcome, Outcome::unreadable);
  // A path that exists but is a folder is unreadable too, the same outcome as a missing file.
  EXPECT_EQ(reader.read(folder.path(), 100).outcome, Outcome::unreadable);
}

TEST_F(TarnLocalFeedbackFileReaderTests, AHugeFileIsRefusedByItsSizeWithoutBeingRead) {
  TemporaryDirectory folder;
  const std::string path = folder.write("huge.png", "");
  // Sparse: 64 GiB on paper, nothing on disk. Reading it whole would take the memory of the machine.
  ASSERT_EQ(::truncate(path.c_str(), int64_t{64} << 30), 0);
  TarnLocalFeedbackFileReader reader;
  // The limit is 5 × 1024 × 1024 bytes, far under the 64 GiB the file claims.
  const auto result = reader.read(path, 5'242'880);
  EXPECT_EQ(result.outcome, Outcome::tooLarge);
  EXPECT_TRUE(result.bytes.empty());
}

TEST_F(TarnZenityFilePickerTests, AsksForSeveralPictureFilesOnePerLine) {
  const auto arguments = TarnZenityFilePicker::arguments();
  ASSERT_GE(arguments.size(), 3u);
  EXPECT_EQ(arguments[0], "--file-selection");
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--multiple"), arguments.end());
  // The newline separator has to agree with parseAnswer, which splits by line. Zenity's default
  // separator, a vertical bar, can occur in a file name, as in the x|y.png case below.
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--separator=\n"), arguments.end());
  const std::string filter = arguments.back();
  for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.gif", "*.JPG"})
    EXPECT_NE(filter.find(pattern), std::string::npos) << pattern;
  EXPECT_EQ(std::count_if(arguments.begin(), arguments.end(),
                          [](const std::string& a) { return a.find("directory") != std::string::npos; }),
            0);
}

TEST_F(TarnZenityFilePickerTests, ParsesOnePathPerLine) {
  // Lines may end in \r\n, blank lines are dropped, and a last line without a line break still
  // counts, so the third case gives two paths.
  const struct {
    std::string output;
    std::vector<std::string> paths;
  } cases[] = {
      {"/a/one.png\n", {"/a/one.png"}},
      {"/a/one.png\n/b/two words.jpg\n", {"/a/one.png", "/b/two words.jpg"}},
      {"/a/x|y.png\r\n\n/c.gif", {"/a/x|y.png", "/c.gif"}},
      {"", {}},
      {"\n\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TarnZenityFilePicker::parseAnswer(c.output), c.paths) << c.output;
}

TEST_F(TarnZenityFilePickerTests, TakesTheAnswerOfOkAndNothingOtherwise) {
  TemporaryDirectory folder;
  // Paths count only with exit code 0: the third script prints one but exits with 5, and it is
  // discarded. An OK without any path gives no value, not an empty list.
  const struct {
    std::string script;
    std::optional<std::vector<std::string>> paths;
  } cases[] = {
      {"printf '/p/a.png\\n/p/b c.webp\\n'\nexit 0\n", std::vector<std::string>{"/p/a.png", "/p/b c.webp"}},
      {"exit 1\n", std::nullopt},                        // Cancel
      {"printf '/p/a.png\\n'\nexit 5\n", std::nullopt},  // a failure of the panel
      {"exit 0\n", std::nullopt},                        // OK with nothing chosen
  };
  int index = 0;
  for (const auto& c : cases) {
    // The index gives every case a script file of its own. The doubled backslash in the scripts
    // reaches the shell as \n, which printf turns into a line break.
    const std::string path = writeScript(folder, "zenity-" + std::to_string(index++), c.script);
    TarnZenityFilePicker picker(platform::Url::fileURL(path));
    EXPECT_TRUE(picker.isAvailable());
    EXPECT_EQ(picker.chooseImages(), c.paths) << c.script;
  }
}

TEST_F(TarnZenityFilePickerTests, HandsZenityItsArguments) {
  TemporaryDirectory folder;
  // The script prints its arguments one per line, so the picker returns its own command line as if
  // those were chosen paths. The separator argument holds a line break and is therefore split, so
  // the answer does not match arguments() entry by entry.
  const std::string path = writeScript(folder, "zenity", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
  TarnZenityFilePicker picker(platform::Url::fileURL(path));
  const auto answer = picker.chooseImages();
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->empty());
  EXPECT_EQ(answer->front(), "--file-selection");
  EXPECT_NE(std::find(answer->begin(), answer->end(), "--multiple"), answer->end());
}

TEST_F(TarnZenityFilePickerTests, IsFoundOnPathAndUnavailableWithoutIt) {
  TemporaryDirectory empty;
  {
    ScopedPath path(empty.path());
    // Created while the changed PATH is in force, since a picker without an argument looks for
    // zenity there.
    TarnZenityFilePicker picker;
    EXPECT_FALSE(picker.isAvailable());
    EXPECT_EQ(picker.chooseImages(), std::nullopt);
  }
  TemporaryDirectory tools;
  writeScript(tools, "zenity", "printf '/p/found.png\\n'\n");
  {
    // The doubled colon puts an empty element between the two folders. The search must get past it
    // and past the folder without zenity to reach the third element.
    ScopedPath path(empty.path() + "::" + tools.path());
    TarnZenityFilePicker picker;
    EXPECT_TRUE(picker.isAvailable());
    EXPECT_EQ(picker.chooseImages(), (std::optional<std::vector<std::string>>{{"/p/found.png"}}));
  }
  // An explicit nullopt means that there is no program, while the default constructor takes the
  // one on PATH.
  EXPECT_FALSE(TarnZenityFilePicker(std::nullopt).isAvailable());
}

}  // namespace
}  // namespace tarn
