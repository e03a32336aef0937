// The private file's own faults: a damaged file, a folder open to others, leftovers of a killed writer.
#include "Platform/Security/SecretItemFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using strevio::test::ScopedHome;
using strevio::test::TemporaryDirectory;

// Keeps the permission bits plus set-uid, set-gid and sticky, and drops the file type. A failed
// stat is recorded without stopping the test, and the zeroed struct then makes the result 0.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Lists bare names rather than paths. They are sorted because directory iteration has no defined
// order.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SecretItemFile, ADamagedFileIsKeptAsideOnceAndAFreshOneStarted) {
  ScopedHome home;
  // Four kinds of damage: text that is not JSON, an array at the top, a secret that is a number,
  // and a service that holds a string instead of an object.
  for (const char* text : {"not json", "[]", R"({"s":{"a":1}})", R"({"s":"a"})"}) {
    TemporaryDirectory folder;
    const std::string path = folder.path() + "/Keychain/items.json";
    FileIO::createDirectories(FilePaths::deletingLastComponent(path), 0700);
    FileIO::writePrivateFileAtomically(path, text);
    std::vector<std::string> notices;
    SecretItemFile file(path, [&](const std::string& message) { notices.push_back(message); });
    // The first read already meets the damage and answers as if nothing were stored. The calls
    // after it must not report again, which is why exactly one notice is expected below.
    EXPECT_EQ(file.find("s", "a"), std::nullopt) << text;
    file.store("s", "a", "new-secret");
    file.store("s", "b", "second");
    EXPECT_EQ(file.find("s", "a"), "new-secret") << text;
    ASSERT_EQ(notices.size(), 1u) << text;
    EXPECT_EQ(notices[0].find("new-secret"), std::string::npos);
    std::string kept;
    for (const auto& name : namesIn(folder.path() + "/Keychain")) {
      if (name.starts_with("items.json.unreadable-")) kept = folder.path() + "/Keychain/" + name;
    }
    ASSERT_FALSE(kept.empty()) << text;
    // The notice has to name the full path of the kept copy, so that the person told about the
    // damage can find it. The copy holds the original bytes and stays private, as it may contain
    // secrets.
    EXPECT_NE(notices[0].find(kept), std::string::npos) << notices[0];
    EXPECT_EQ(FileIO::readFile(kept), text);
    EXPECT_EQ(modeOf(kept), 0600u);
  }
}

TEST(SecretItemFile, AFolderOpenToOthersIsTightened) {
  ScopedHome home;
  for (mode_t open : {0755u, 0777u, 0711u}) {
    TemporaryDirectory folder;
    const std::string keychain = folder.path() + "/Keychain";
    ASSERT_EQ(::mkdir(keychain.c_str(), 0700), 0);
    // The mode given to mkdir is cut by the umask, so chmod sets the exact mode under test.
    ASSERT_EQ(::chmod(keychain.c_str(), open), 0);
    SecretItemFile file(keychain + "/items.json");
    file.store("s", "a", "secret");
    EXPECT_EQ(modeOf(keychain), 0700u) << std::oct << open;
    EXPECT_EQ(modeOf(keychain + "/items.json"), 0600u);
  }
}

TEST(SecretItemFile, LeftoversOfAKilledWriterGoAtTheNextWrite) {
  ScopedHome home;
  TemporaryDirectory folder;
  const std::string keychain = folder.path() + "/Keychain";
  SecretItemFile file(keychain + "/items.json");
  // This write comes before the leftovers are planted, so the second store is the one that has to
  // clear them.
  file.store("s", "a", "secret");
  // What a writer killed between creating and renaming its temporary leaves: a fresh file, partial secrets.
  const std::vector<std::string> leftovers = {".strevio-0123456789abcdef.tmp", ".strevio-fedcba9876543210.tmp"};
  for (const auto& name : leftovers) FileIO::writePrivateFileAtomically(keychain + "/" + name, R"({"s":{"a":"par)");
  // Files of other programs are never touched.
  FileIO::writeFileAtomically(keychain + "/.Big.Movie.2024.mkv.00000000deadbeef.tmp", "not ours");
  file.store("s", "b", "second");
  const auto names = namesIn(keychain);
  for (const auto& name : leftovers) EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
  EXPECT_EQ(std::count(names.begin(), names.end(), ".Big.Movie.2024.mkv.00000000deadbeef.tmp"), 1);
  // The item stored first must survive both the sweep and the rewrite.
  EXPECT_EQ(file.find("s", "a"), "secret");
}

TEST(SecretItemFile, TheFileGoesWhenItsLastItemDoes) {
  ScopedHome home;
  TemporaryDirectory folder;
  SecretItemFile file(folder.path() + "/Keychain/items.json");
  file.store("s", "a", "one");
  file.store("t", "b", "two");
  // Removal is conditional on the stored secret: "one" differs from the value passed, so the
  // answer is false and the item stays.
  EXPECT_FALSE(file.removeIfUnchanged("s", "a", "changed meanwhile"));
  EXPECT_EQ(file.find("s", "a"), "one");
  EXPECT_TRUE(file.removeIfUnchanged("s", "a", "one"));
  ASSERT_EQ(file.items().size(), 1u);
  EXPECT_EQ(file.items()[0].secret, "two");
  file.remove("t", "b");
  // With no items left there is no file at all, and listing a file that is absent gives an empty
  // list rather than an error.
  EXPECT_FALSE(FileIO::exists(file.path()));
  EXPECT_TRUE(file.items().empty());
}

}  // namespace
}  // namespace platform
