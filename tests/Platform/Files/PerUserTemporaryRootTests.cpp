/*
 * Checks how the per-user folder's path is chosen, how the folder is created with mode 0700, and
 * how anything else found in its place is refused. The path depends on TMPDIR at the moment of
 * each call, so every test sets up its ScopedHome, and where needed a ScopedTmpdir, before asking
 * for a location. A refusal shows up in two ways: ensure throws a FileError with a specific error
 * number, while existing just returns nullopt.
 */
#include "Platform/Files/PerUserTemporaryRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Files/FileIO.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::ScopedHome;

constexpr const char* kName = "StrevioRootTest";

// Uses lstat so that a symbolic link would report its own mode, not its target's. The mask drops
// the file type bits, which lets the result be compared directly with a value such as 0700.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Restores TMPDIR after a test that changes it.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const char* value) {
    // The old value is copied into a string first, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    // A null value means TMPDIR is removed for the lifetime of the object, which is different from
    // setting it to an empty string.
    if (value) {
      setenv("TMPDIR", value, 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  ~ScopedTmpdir() {
    if (saved_) {
      setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  // Stays empty when TMPDIR was not set at construction; the destructor then unsets the variable
  // instead of restoring a value.
  std::optional<std::string> saved_;
};

TEST(PerUserTemporaryRootTests, LocationIsInsideTmpdirWhenSetElsePerUserInTmp) {
  ScopedHome home;
  const std::string tmpdir = std::getenv("TMPDIR");
  EXPECT_EQ(PerUserTemporaryRoot::location(kName), tmpdir + "/" + kName);
  const std::string perUser = std::string("/tmp/") + kName + "-" + std::to_string(::geteuid());
  {
    ScopedTmpdir unset(nullptr);
    EXPECT_EQ(PerUserTemporaryRoot::location(kName), perUser);
  }
  {
    // A relative TMPDIR is not used, as for the temporary folder itself.
    ScopedTmpdir relative("relative/tmp");
    EXPECT_EQ(PerUserTemporaryRoot::location(kName), perUser);
  }
}

TEST(PerUserTemporaryRootTests, EnsureCreatesThePrivateFolderOnceAndExistingFindsIt) {
  ScopedHome home;
  const std::string expected = PerUserTemporaryRoot::location(kName);
  EXPECT_EQ(PerUserTemporaryRoot::existing(kName), std::nullopt);
  EXPECT_EQ(PerUserTemporaryRoot::ensure(kName), expected);
  EXPECT_EQ(modeOf(expected), 0700u);
  // This file tells reuse from re-creation: if the second ensure replaced the folder, the file
  // would be gone although path and mode still matched.
  FileIO::writeFileAtomically(expected + "/kept.txt", "x");
  EXPECT_EQ(PerUserTemporaryRoot::ensure(kName), expected);
  EXPECT_TRUE(FileIO::exists(expected + "/kept.txt")) << "a second call leaves the contents alone";
  EXPECT_EQ(PerUserTemporaryRoot::existing(kName), expected);
}

TEST(PerUserTemporaryRootTests, EnsureTightensAnOwnFolderThatOthersCouldEnter) {
  ScopedHome home;
  const std::string path = PerUserTemporaryRoot::location(kName);
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  // The mode given to mkdir is reduced by the umask, but chmod's is not, so the folder really is
  // open to everyone before ensure runs.
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  EXPECT_EQ(PerUserTemporaryRoot::ensure(kName), path);
  EXPECT_EQ(modeOf(path), 0700u);
}

TEST(PerUserTemporaryRootTests, EnsureMakesAMissingTmpdirFolder) {
  ScopedHome home;
  // Both "not-yet" and "tmp" are absent, so ensure has to create the missing parents as well as
  // the root itself.
  const std::string tmpdir = home.root().path() + "/not-yet/tmp";
  ScopedTmpdir missing(tmpdir.c_str());
  EXPECT_EQ(PerUserTemporaryRoot::ensure(kName), tmpdir + "/" + kName);
  EXPECT_EQ(modeOf(tmpdir + "/" + kName), 0700u);
}

TEST(PerUserTemporaryRootTests, RefusesASymbolicLinkPlantedAtTheRoot) {
  ScopedHome home;
  const std::string path = PerUserTemporaryRoot::location(kName);
  const std::string target = home.root().path() + "/elsewhere";
  std::filesystem::create_directories(target);
  std::filesystem::create_directory_symlink(target, path);
  try {
    PerUserTemporaryRoot::ensure(kName);
    FAIL() << "a symbolic link was accepted";
  } catch (const FileError& error) {
    // The link points to a real directory, so a check that followed it would have succeeded; ELOOP
    // shows that the link itself was examined.
    EXPECT_EQ(error.errorNumber(), ELOOP);
    EXPECT_EQ(error.path(), path);
    EXPECT_NE(std::string(error.what()).find(kName), std::string::npos) << error.what();
  }
  EXPECT_EQ(PerUserTemporaryRoot::existing(kName), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link is left for the user to look at";
}

TEST(PerUserTemporaryRootTests, RefusesAPlainFileAtTheRoot) {
  ScopedHome home;
  const std::string path = PerUserTemporaryRoot::location(kName);
  FileIO::writeFileAtomically(path, "not a folder");
  try {
    PerUserTemporaryRoot::ensure(kName);
    FAIL() << "a file was accepted";
  } catch (const FileError& error) {
    EXPECT_EQ(error.errorNumber(), ENOTDIR);
  }
  EXPECT_EQ(PerUserTemporaryRoot::existing(kName), std::nullopt);
}

TEST(PerUserTemporaryRootTests, RefusesAFolderOwnedBySomeoneElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder owned by another user";
  ScopedHome home;
  const std::string path = PerUserTemporaryRoot::location(kName);
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  // Type and mode are already what ensure wants, which leaves the owner as the sole reason for the
  // EPERM expected below.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  try {
    PerUserTemporaryRoot::ensure(kName);
    FAIL() << "a foreign folder was accepted";
  } catch (const FileError& error) {
    EXPECT_EQ(error.errorNumber(), EPERM);
  }
  EXPECT_EQ(PerUserTemporaryRoot::existing(kName), std::nullopt);
  EXPECT_EQ(modeOf(path), 0700u) << "a foreign folder is not changed";
}

}  // namespace
}  // namespace platform
