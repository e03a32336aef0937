/*
 * Checks how a command line tool is found by name. The search order is the bundle's resources, the
 * caller's extra folders, the fixed folders and then the entries of PATH; candidatePaths lists the
 * paths and locate returns the first that is an executable regular file. Most tests pass their own
 * SearchEnvironment and work in a temporary folder, so the tools installed on the machine do not
 * matter. The last two use the process environment and the replaceable fixed folders, which they
 * must restore.
 */
#include "TarnKit/System/TarnBinaryLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "Platform/Files/FileIO.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::TemporaryDirectory;

// Sets PATH for the lifetime of the object, or removes it when given no value, and puts the former
// state back at the end. PATH belongs to the whole process, so a test that left it changed would
// affect the tests after it.
class ScopedPath {
 public:
  explicit ScopedPath(std::optional<std::string> value) {
    // The text is copied before PATH changes, because the pointer from getenv may become invalid
    // with the next setenv or unsetenv.
    if (const char* old = std::getenv("PATH")) saved_ = old;
    if (value) {
      ::setenv("PATH", value->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  ~ScopedPath() {
    // No saved value means PATH was not set at all, which differs from an empty PATH, so it is
    // removed again.
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  // A copy would restore PATH a second time, possibly after a later change.
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A Contents/MacOS/<exe> layout, so that the bundle has a resources folder.
platform::Bundle makeBundle(const TemporaryDirectory& folder) {
  // An empty dictionary is enough as the property list.
  folder.write("Demo.app/Contents/Info.plist",
               platform::PropertyList::serialize(platform::PlistValue(platform::PlistDictionary{})));
  return platform::Bundle::forExecutable(folder.write("Demo.app/Contents/MacOS/demo", ""));
}

// The mode is set explicitly after writing, so the execute bits do not depend on how the file was
// created.
std::string writeTool(const TemporaryDirectory& folder, const std::string& relativePath, mode_t mode = 0755) {
  const std::string path = folder.write(relativePath, "#!/bin/sh\n");
  ::chmod(path.c_str(), mode);
  return path;
}

// Turns a result into a plain path, so that a failed search compares equal to nullopt.
std::optional<std::string> locatedPath(const std::optional<platform::Url>& url) {
  if (!url) return std::nullopt;
  return url->path();
}

TEST(TarnBinaryLocatorTests, CandidatesFollowTheSearchOrder) {
  TemporaryDirectory folder;
  const platform::Bundle bundle = makeBundle(folder);
  const std::string resources = *bundle.resourcesPath();
  // The trailing slash, the empty PATH entries and the repeated /fixed/one are deliberate inputs
  // for the list below.
  const TarnBinaryLocator::SearchEnvironment environment{{"/fixed/one", "/fixed/two/"}, "/p1::/p2:/fixed/one:"};
  // In the resources, bin comes before the folder itself. "/fixed/two/" does not lead to a double
  // slash, and empty PATH entries are dropped, although a shell would read them as the current
  // folder. Duplicates stay: /fixed/one/tool appears once as a fixed folder and once through PATH.
  // A relative extra folder stays relative.
  const std::vector<std::string> expected = {
      resources + "/bin/tool", resources + "/tool", "/extra/a/tool", "relative/tool",   "/fixed/one/tool",
      "/fixed/two/tool",       "/p1/tool",          "/p2/tool",      "/fixed/one/tool",
  };
  EXPECT_EQ(TarnBinaryLocator::candidatePaths("tool", bundle, {"/extra/a", "relative"}, environment), expected);
}

TEST(TarnBinaryLocatorTests, WithoutResourcesOrPathTheSearchIsShorter) {
  TemporaryDirectory folder;
  const platform::Bundle plain = platform::Bundle::forExecutable(folder.write("bin/demo", ""));
  // The executable lies outside an app layout, so there are no resources and the list starts with
  // the fixed folders.
  ASSERT_FALSE(plain.resourcesPath());
  const TarnBinaryLocator::SearchEnvironment environment{TarnBinaryLocator::defaultFixedSearchDirectories(),
                                                         std::nullopt};
  const std::vector<std::string> expected = {"/opt/homebrew/bin/ffmpeg", "/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg",
                                             "/bin/ffmpeg"};
  EXPECT_EQ(TarnBinaryLocator::candidatePaths("ffmpeg", plain, {}, environment), expected);
}

TEST(TarnBinaryLocatorTests, TheFirstExecutableRegularFileWins) {
  TemporaryDirectory folder;
  const platform::Bundle bundle = makeBundle(folder);
  const std::string resources = *bundle.resourcesPath();
  // path1 holds no tool at first, so the search has to go on past it to path2.
  const TarnBinaryLocator::SearchEnvironment environment{{folder.file("fixed")},
                                                         folder.file("path1") + "::" + folder.file("path2")};
  const std::string inBundleBin = writeTool(folder, "Demo.app/Contents/Resources/bin/tool");
  const std::string inResources = writeTool(folder, "Demo.app/Contents/Resources/tool");
  const std::string inExtra = writeTool(folder, "extra/tool");
  const std::string inFixed = writeTool(folder, "fixed/tool");
  const std::string inPath2 = writeTool(folder, "path2/tool");
  // Each call searches the disk anew with the same arguments, so it sees the changes made between
  // the checks.
  const auto locate = [&] {
    return locatedPath(TarnBinaryLocator::locate("tool", bundle, {folder.file("extra")}, environment));
  };

  EXPECT_EQ(locate(), inBundleBin);
  // Each step takes the winner out of the race in another way.
  ::chmod(inBundleBin.c_str(), 0644);  // no execute permission
  EXPECT_EQ(locate(), inResources);
  platform::FileIO::removeFile(inResources);
  platform::FileIO::createDirectories(inResources);  // a folder passes the execute test, but is no tool
  EXPECT_EQ(locate(), inExtra);
  platform::FileIO::removeFile(inExtra);
  EXPECT_EQ(locate(), inFixed);
  platform::FileIO::removeFile(inFixed);
  // A folder named like the tool in an earlier PATH entry must not stop the search before path2.
  platform::FileIO::createDirectories(folder.file("path1/tool"));
  EXPECT_EQ(locate(), inPath2);
  platform::FileIO::removeFile(inPath2);
  // Several candidates still exist here, a file without execute permission and two folders, but
  // none of them qualifies.
  EXPECT_EQ(locate(), std::nullopt);
}

TEST(TarnBinaryLocatorTests, AnExecutableFileIsARegularFileThatMayBeRun) {
  TemporaryDirectory folder;
  const std::string tool = folder.write("tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  const std::string plain = folder.write("plain", "text");
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  const std::string directory = folder.file("bin");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  // Links are followed: this one counts because its target is an executable file, while the
  // dangling one below has no target to test.
  ASSERT_EQ(::symlink(tool.c_str(), folder.file("link").c_str()), 0);
  ASSERT_EQ(::symlink(folder.file("gone").c_str(), folder.file("dangling").c_str()), 0);
  const struct {
    std::string path;
    bool expected;
  } rows[] = {
      {tool, true},
      {folder.file("link"), true},
      {plain, false},
      {directory, false},  // folders have execute bits too
      {folder.file("dangling"), false},
      {folder.file("missing"), false},
      {"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnBinaryLocator::isExecutableFile(row.path), row.expected) << row.path;
}

TEST(TarnBinaryLocatorTests, ASymbolicLinkToATool) {
  TemporaryDirectory folder;
  const std::string target = writeTool(folder, "real/tool");
  platform::FileIO::createDirectories(folder.file("links"));
  ASSERT_EQ(::symlink(target.c_str(), folder.file("links/tool").c_str()), 0);
  ASSERT_EQ(::symlink(folder.file("real").c_str(), folder.file("links/folder").c_str()), 0);
  const platform::Bundle plain = platform::Bundle::forExecutable(folder.write("bin/demo", ""));
  const TarnBinaryLocator::SearchEnvironment environment{{folder.file("links")}, std::nullopt};
  // The result is the path of the link itself, not of the file it points to.
  EXPECT_EQ(locatedPath(TarnBinaryLocator::locate("tool", plain, {}, environment)), folder.file("links/tool"));
  // Following this link leads to a folder, which is no tool.
  EXPECT_EQ(locatedPath(TarnBinaryLocator::locate("folder", plain, {}, environment)), std::nullopt);
  // An empty name must not match the search folder itself.
  EXPECT_EQ(locatedPath(TarnBinaryLocator::locate("", plain, {}, environment)), std::nullopt);
}

TEST(TarnBinaryLocatorTests, TheProcessPathIsReadAtEachCall) {
  TemporaryDirectory folder;
  const std::string tool = writeTool(folder, "onpath/strevio-test-only-tool");
  const platform::Bundle plain = platform::Bundle::forExecutable(folder.write("bin/demo", ""));
  {
    // The colons at both ends add empty entries, which must not disturb the search. No environment
    // is passed, so locate takes the PATH of this moment.
    const ScopedPath path(std::string(":").append(folder.file("onpath")).append(":"));
    EXPECT_EQ(locatedPath(TarnBinaryLocator::locate("strevio-test-only-tool", plain, {})), tool);
  }
  // The first ScopedPath has ended with its block, so the two changes do not overlap.
  const ScopedPath path(std::nullopt);
  EXPECT_EQ(locatedPath(TarnBinaryLocator::locate("strevio-test-only-tool", plain, {})), std::nullopt);
}

TEST(TarnBinaryLocatorTests, ReplacedFixedFoldersMakeAnInstalledToolMissing) {
  const platform::Bundle& bundle = platform::Bundle::main();
  // sh is expected in one of the default fixed folders, such as /bin.
  ASSERT_TRUE(TarnBinaryLocator::locate("sh", bundle, {}));
  const std::optional<platform::Url> found = TarnBinaryLocator::locate("sh", bundle, {});
  EXPECT_TRUE(found->isFileURL());

  // With PATH removed, sh can no longer be found that way, so the checks below depend on the fixed
  // folders alone.
  const ScopedPath path(std::nullopt);
  // An empty list means no fixed folders at all, whereas nullopt further down brings the defaults
  // back. The replacement lasts beyond this call, so it has to be undone before the test ends.
  TarnBinaryLocator::replaceFixedSearchDirectories(std::vector<std::string>{});
  EXPECT_EQ(TarnBinaryLocator::locate("sh", bundle, {}), std::nullopt);
  EXPECT_TRUE(TarnBinaryLocator::SearchEnvironment::current().fixedDirectories.empty());
  TarnBinaryLocator::replaceFixedSearchDirectories(std::nullopt);
  EXPECT_EQ(TarnBinaryLocator::SearchEnvironment::current().fixedDirectories,
            TarnBinaryLocator::defaultFixedSearchDirectories());
  // PATH is still removed, so this hit shows that the default folders are in use again.
  EXPECT_TRUE(TarnBinaryLocator::locate("sh", bundle, {}));
}

}  // namespace
}  // namespace tarn
