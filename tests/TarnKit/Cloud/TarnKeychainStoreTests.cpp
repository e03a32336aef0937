#include "TarnKit/Cloud/TarnKeychainStore.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Security/SecretItemFile.h"
#include "TarnKit/Cloud/TarnKeychainError.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::ScopedHome;

std::string itemsPath() {
  return platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra/Keychain/items.json");
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(TarnKeychainStore, SavingTwiceKeepsOneItemWithTheSecondSecret) {
  ScopedHome home;
  EXPECT_FALSE(TarnKeychainStore::load("gateway", "ada"));
  EXPECT_FALSE(TarnKeychainStore::exists("gateway", "ada"));
  TarnKeychainStore::save("first", "gateway", "ada");
  TarnKeychainStore::save("sëcond", "gateway", "ada");
  TarnKeychainStore::save("other", "gateway", "bob");
  EXPECT_EQ(TarnKeychainStore::load("gateway", "ada"), "sëcond");
  EXPECT_TRUE(TarnKeychainStore::exists("gateway", "ada"));
  EXPECT_FALSE(TarnKeychainStore::exists("other-service", "ada"));
  EXPECT_EQ(platform::FileIO::readFile(itemsPath()), R"({"gateway":{"ada":"sëcond","bob":"other"}})");
  EXPECT_EQ(modeOf(itemsPath()), 0600u);
  EXPECT_EQ(modeOf(platform::FilePaths::deletingLastComponent(itemsPath())), 0700u);

  TarnKeychainStore::deleteItem("gateway", "ada");
  TarnKeychainStore::deleteItem("gateway", "ada");
  TarnKeychainStore::deleteItem("nothing", "here");
  EXPECT_FALSE(TarnKeychainStore::load("gateway", "ada"));
  EXPECT_EQ(TarnKeychainStore::load("gateway", "bob"), "other");
}

TEST(TarnKeychainStore, AFailedSaveKeepsTheEarlierSecretAndNamesNoSecret) {
  ScopedHome home;
  TarnKeychainStore::save("kept-secret", "gateway", "ada");
  try {
    TarnKeychainStore::save(std::string("bad-\xff-secret"), "gateway", "ada");
    FAIL() << "saved text that is not UTF-8";
  } catch (const TarnKeychainError& error) {
    EXPECT_EQ(error.status(), platform::SecretItemError::invalidParameter);
    EXPECT_EQ(std::string(error.what()).find("secret-"), std::string::npos) << error.what();
  }
  EXPECT_EQ(TarnKeychainStore::load("gateway", "ada"), "kept-secret");
}

TEST(TarnKeychainStore, AFileThatIsNoItemsFileIsLeftAlone) {
  ScopedHome home;
  platform::FileIO::createDirectories(platform::FilePaths::deletingLastComponent(itemsPath()), 0700);
  for (const char* text : {"not json", "[]", R"({"s":{"a":1}})", R"({"s":"a"})"}) {
    platform::FileIO::writePrivateFileAtomically(itemsPath(), text);
    EXPECT_FALSE(TarnKeychainStore::load("s", "a")) << text;
    try {
      TarnKeychainStore::save("new-secret", "s", "a");
      FAIL() << text;
    } catch (const TarnKeychainError& error) {
      EXPECT_EQ(error.status(), platform::SecretItemError::decodeError) << text;
      EXPECT_NE(std::string(error.what()).find(itemsPath()), std::string::npos) << error.what();
    }
    EXPECT_EQ(platform::FileIO::readFile(itemsPath()), text);
  }
}

// Two processes saving at once: each change rereads the file under the lock, so none is lost.
TEST(TarnKeychainStore, TwoProcessesSavingAtOnceKeepEveryItem) {
  ScopedHome home;
  constexpr int perProcess = 60;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const std::string account = child == 0 ? "child" : "parent";
  bool ok = true;
  for (int i = 0; i < perProcess; ++i) {
    try {
      TarnKeychainStore::save("secret-" + std::to_string(i), "svc-" + std::to_string(i), account);
    } catch (...) {
      ok = false;
    }
  }
  if (child == 0) ::_exit(ok ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ok);
  for (int i = 0; i < perProcess; ++i) {
    EXPECT_EQ(TarnKeychainStore::load("svc-" + std::to_string(i), "child"), "secret-" + std::to_string(i));
    EXPECT_EQ(TarnKeychainStore::load("svc-" + std::to_string(i), "parent"), "secret-" + std::to_string(i));
  }
}

}  // namespace
}  // namespace tarn
