/*
 * Checks path handling, most of it through tables of inputs and expected results. Some functions
 * work on the text alone, while others depend on the home folder, the working folder, the password
 * database or the environment. Those last are state of the whole process, so the tests change them
 * under scoped objects.
 */
#include "Platform/Files/FilePaths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/Support/TestSupport.h"

namespace platform::FilePaths {
namespace {

using strevio::test::ScopedHome;
using strevio::test::TemporaryDirectory;

// Runs the body with the working folder changed, and changes it back.
class ScopedWorkingDirectory {
 public:
  // The old folder is saved before the body changes it. If the change throws, the destructor does
  // not run, and nothing needs to be undone.
  explicit ScopedWorkingDirectory(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedWorkingDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// Root's home is looked up because it differs between systems. Without an entry the result is
// empty.
std::string rootHome() {
  passwd* entry = getpwnam("root");
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(FilePathsTest, StandardizesLexically) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // In ../a/../../b the a and the .. after it cancel, which leaves ../../b: a relative path keeps
  // the .. it cannot resolve, while an absolute one drops them at the root. Three dots are an
  // ordinary name.
  const Case cases[] = {
      {"", ""},
      {"/", "/"},
      {"//", "/"},
      {"/a//b///c/", "/a/b/c"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/a/b/../../..", "/"},
      {"/../x", "/x"},
      {"a/./b", "a/b"},
      {"./a/../b", "b"},
      {"a/..", "."},
      {"../a/../../b", "../../b"},
      {".", "."},
      {"/a/b.srt", "/a/b.srt"},
      {"/a/...", "/a/..."},
  };
  for (const Case& c : cases) EXPECT_EQ(standardize(c.input), c.expected) << c.input;
}

TEST(FilePathsTest, ExpandsTilde) {
  ScopedHome home;
  const std::string h = homeDirectory();
  EXPECT_EQ(h, home.root().file("home"));
  struct Case {
    std::string input;
    std::string expected;
  };
  // Only a tilde at the very start counts, and an unknown user leaves the text as it was. The
  // slash of ~/ stays because expanding does not tidy the path.
  const Case cases[] = {
      {"~", h},
      {"~/", h + "/"},
      {"~/Movies/a.mkv", h + "/Movies/a.mkv"},
      {"~root", rootHome()},
      {"~root/x", rootHome() + "/x"},
      {"~no-such-user-strevio/x", "~no-such-user-strevio/x"},
      {"/a/~/b", "/a/~/b"},
      {"a~", "a~"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandTilde(c.input), c.expected) << c.input;
}

TEST(FilePathsTest, HomeFallsBackToPasswordDatabase) {
  ScopedHome home;
  unsetenv("HOME");
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(homeDirectory(), entry->pw_dir);
}

TEST(FilePathsTest, CommandLinePathRule) {
  ScopedHome home;
  TemporaryDirectory work;
  // Declared after the temporary folder, this is destroyed first, so the process has left the
  // folder before it is deleted.
  ScopedWorkingDirectory cwd(work.path());
  const std::string here = currentDirectory();
  const std::string h = homeDirectory();
  struct Case {
    std::string argument;
    std::string expected;
  };
  // The tilde is expanded, a relative path is joined to the working folder, and the result is
  // tidied: ~/Movies/../talk.srt becomes talk.srt in the home folder. An empty argument means the
  // working folder.
  const Case cases[] = {
      {"~", h},
      {"~/", h},
      {"~/Movies/../talk.srt", h + "/talk.srt"},
      {"~root/x", standardize(rootHome() + "/x")},
      {"./a/../b", here + "/b"},
      {"talk.srt", here + "/talk.srt"},
      {"sub//dir/./x.srt", here + "/sub/dir/x.srt"},
      {"..", standardize(here + "/..")},
      {"/abs/./x/../y", "/abs/y"},
      {"", here},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveCommandLinePath(c.argument), c.expected) << c.argument;
}

TEST(FilePathsTest, MakesAbsolute) {
  TemporaryDirectory work;
  ScopedWorkingDirectory cwd(work.path());
  const std::string here = currentDirectory();
  EXPECT_EQ(makeAbsolute("x/y"), here + "/x/y");
  // A path that is absolute already comes back untouched, with its .. still in it.
  EXPECT_EQ(makeAbsolute("/x/../y"), "/x/../y");
  EXPECT_EQ(makeAbsolute(""), here);
}

TEST(FilePathsTest, ResolvesSymlinks) {
  TemporaryDirectory dir;
  const std::string target = dir.write("real/file.txt", "x");
  std::filesystem::create_symlink(dir.file("real"), dir.file("link"));
  auto resolved = resolvingSymlinks(dir.file("link/file.txt"));
  ASSERT_TRUE(resolved);
  // Both sides are resolved, as the temporary folder may itself lie behind a link.
  EXPECT_EQ(*resolved, *resolvingSymlinks(target));
  EXPECT_EQ(lastComponent(*resolved), "file.txt");
  EXPECT_NE(resolved->find("/real/"), std::string::npos);
  EXPECT_FALSE(resolvingSymlinks(dir.file("missing")));
}

TEST(FilePathsTest, ComponentsAndExtensions) {
  struct Case {
    const char* path;
    const char* last;
    const char* parent;
    const char* extension;
    const char* withoutExtension;
  };
  // A trailing slash is ignored, a leading dot starts no extension, and a final dot stays in the
  // name. The dot in a.d belongs to the parent and must not count for name.
  const Case cases[] = {
      {"/a/b/talk.srt", "talk.srt", "/a/b", "srt", "/a/b/talk"},
      {"/a/b/", "b", "/a", "", "/a/b"},
      {"/a", "a", "/", "", "/a"},
      {"/", "/", "/", "", "/"},
      {"", "", "", "", ""},
      {"talk.en.srt", "talk.en.srt", "", "srt", "talk.en"},
      {"/a/.hidden", ".hidden", "/a", "", "/a/.hidden"},
      {"/a/.hidden.txt", ".hidden.txt", "/a", "txt", "/a/.hidden"},
      {"/a/name.", "name.", "/a", "", "/a/name."},
      {"/a.d/name", "name", "/a.d", "", "/a.d/name"},
      {"/a/clip.MKV/", "clip.MKV", "/a", "MKV", "/a/clip"},
      {"a//b", "b", "a", "", "a//b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lastComponent(c.path), c.last) << c.path;
    EXPECT_EQ(deletingLastComponent(c.path), c.parent) << c.path;
    EXPECT_EQ(extension(c.path), c.extension) << c.path;
    EXPECT_EQ(deletingExtension(c.path), c.withoutExtension) << c.path;
  }
}

TEST(FilePathsTest, Appends) {
  // One slash joins the parts whichever side already has it, and an empty part adds none.
  EXPECT_EQ(appending("/a", "b"), "/a/b");
  EXPECT_EQ(appending("/a/", "b"), "/a/b");
  EXPECT_EQ(appending("/", "b"), "/b");
  EXPECT_EQ(appending("/a", "/b"), "/a/b");
  EXPECT_EQ(appending("", "b"), "b");
  EXPECT_EQ(appending("/a", ""), "/a");
  EXPECT_EQ(appending("/a", "b/c"), "/a/b/c");
}

TEST(FilePathsTest, XdgFolders) {
  ScopedHome home;
  const std::string root = home.root().path();
  EXPECT_EQ(dataHome(), root + "/data");
  EXPECT_EQ(configHome(), root + "/config");
  EXPECT_EQ(temporaryDirectory(), root + "/tmp");

  // Relative values are ignored, as the XDG rules say.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  // An empty value counts as unset, so the folder under the home is used.
  setenv("XDG_CONFIG_HOME", "", 1);
  setenv("TMPDIR", "relative", 1);
  EXPECT_EQ(dataHome(), root + "/home/.local/share");
  EXPECT_EQ(configHome(), root + "/home/.config");
  EXPECT_EQ(temporaryDirectory(), "/tmp");

  unsetenv("XDG_DATA_HOME");
  unsetenv("TMPDIR");
  EXPECT_EQ(dataHome(), root + "/home/.local/share");
  EXPECT_EQ(temporaryDirectory(), "/tmp");

  // The trailing slash is dropped, so later joins and comparisons see one form.
  setenv("TMPDIR", (root + "/tmp/").c_str(), 1);
  EXPECT_EQ(temporaryDirectory(), root + "/tmp");
}

}  // namespace
}  // namespace platform::FilePaths
