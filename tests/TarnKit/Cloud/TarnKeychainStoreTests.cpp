/*
 * Tests the keychain store on top of the private file: what the file looks like on disk, what a
 * failed save leaves behind, how unreadable contents are handled and how two processes share the
 * file. The fixture installs the file backend for the process before each test and withdraws it
 * afterwards, so the store's static calls never reach a keyring here. Several tests look past the
 * store and read or write the items file directly, which ties them to its path and its exact text.
 */
#include "TarnKit/Cloud/TarnKeychainStore.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Security/FileSecretItemBackend.h"
#include "Platform/Security/SecretItemFile.h"
#include "TarnKit/Cloud/TarnKeychainBackend.h"
#include "TarnKit/Cloud/TarnKeychainError.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::ScopedHome;

// Must name the same file as the backend does, since tests plant contents here and expect the
// store to meet them.
std::string itemsPath() {
  return platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra/Keychain/items.json");
}

// These hold the private file's form; the keyring's own tests are beside them.
class TarnKeychainStoreFile : public ::testing::Test {
 protected:
  void SetUp() override { TarnKeychainBackend::useForTesting(std::make_shared<platform::FileSecretItemBackend>()); }
  void TearDown() override { TarnKeychainBackend::useForTesting(nullptr); }
};

// The mask keeps the set-id and sticky bits along with the permissions, so equality with 0600 also
// proves those bits are clear. The check is an EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value; the zeroed struct gives mode 0 if stat fails.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(TarnKeychainStoreFile, SavingTwiceKeepsOneItemWithTheSecondSecret) {
  ScopedHome home;
  EXPECT_FALSE(TarnKeychainStore::load("gateway", "ada"));
  EXPECT_FALSE(TarnKeychainStore::exists("gateway", "ada"));
  // save takes the secret first and then service and account, while load, exists and deleteItem
  // take service and account. All are plain strings, so swapped arguments would still compile.
  TarnKeychainStore::save("first", "gateway", "ada");
  TarnKeychainStore::save("sëcond", "gateway", "ada");
  TarnKeychainStore::save("other", "gateway", "bob");
  EXPECT_EQ(TarnKeychainStore::load("gateway", "ada"), "sëcond");
  EXPECT_TRUE(TarnKeychainStore::exists("gateway", "ada"));
  EXPECT_FALSE(TarnKeychainStore::exists("other-service", "ada"));
  // The whole text is compared: services hold accounts, accounts hold secrets, without spaces and
  // with non-ASCII letters unescaped. The second save replaced "first" and did not add a second
  // entry.
  EXPECT_EQ(platform::FileIO::readFile(itemsPath()), R"({"gateway":{"ada":"sëcond","bob":"other"}})");
  EXPECT_EQ(modeOf(itemsPath()), 0600u);
  EXPECT_EQ(modeOf(platform::FilePaths::deletingLastComponent(itemsPath())), 0700u);

  TarnKeychainStore::deleteItem("gateway", "ada");
  // Deleting an item that is already gone, or whose service was never stored, is no error.
  TarnKeychainStore::deleteItem("gateway", "ada");
  TarnKeychainStore::deleteItem("nothing", "here");
  EXPECT_FALSE(TarnKeychainStore::load("gateway", "ada"));
  EXPECT_EQ(TarnKeychainStore::load("gateway", "bob"), "other");
}

TEST_F(TarnKeychainStoreFile, AFailedSaveKeepsTheEarlierSecretAndNamesNoSecret) {
  ScopedHome home;
  TarnKeychainStore::save("kept-secret", "gateway", "ada");
  try {
    // The byte 0xff cannot occur in UTF-8, so the secret cannot be written as JSON text.
    TarnKeychainStore::save(std::string("bad-\xff-secret"), "gateway", "ada");
    FAIL() << "saved text that is not UTF-8";
  } catch (const TarnKeychainError& error) {
    EXPECT_EQ(error.status(), platform::SecretItemError::invalidParameter);
    EXPECT_EQ(std::string(error.what()).find("secret-"), std::string::npos) << error.what();
  }
  // The refused save left the stored item alone, so a failure does not cost the user the earlier
  // secret.
  EXPECT_EQ(TarnKeychainStore::load("gateway", "ada"), "kept-secret");
}

TEST_F(TarnKeychainStoreFile, AFileThatIsNoItemsFileIsKeptAsideAndAFreshOneStarted) {
  ScopedHome home;
  const std::string folder = platform::FilePaths::deletingLastComponent(itemsPath());
  platform::FileIO::createDirectories(folder, 0700);
  // In turn: no JSON at all, JSON that is not an object, a secret that is not a string, and a
  // service that holds no object of accounts.
  for (const char* text : {"not json", "[]", R"({"s":{"a":1}})", R"({"s":"a"})"}) {
    platform::FileIO::writePrivateFileAtomically(itemsPath(), text);
    // Unreadable contents read as no item and do not raise an error; the save that follows must
    // then work as on a fresh file.
    EXPECT_FALSE(TarnKeychainStore::load("s", "a")) << text;
    TarnKeychainStore::save("new-secret", "s", "a");
    EXPECT_EQ(TarnKeychainStore::load("s", "a"), "new-secret") << text;
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      if (!name.starts_with("items.json.unreadable-")) continue;
      ++kept;
      EXPECT_EQ(platform::FileIO::readFile(entry.path()), text);
      // Removed so that the next pass counts its own copy and still expects exactly 1.
      std::filesystem::remove(entry.path());
    }
    EXPECT_EQ(kept, 1) << text;
  }
}

// Two processes saving at once: each change rereads the file under the lock, so none is lost.
TEST_F(TarnKeychainStoreFile, TwoProcessesSavingAtOnceKeepEveryItem) {
  ScopedHome home;
  constexpr int perProcess = 60;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Both processes write to the same services, svc-0 to svc-59, under different accounts. A
  // process that wrote back an outdated copy of the file would therefore drop the other's account,
  // and the loads at the end would show it.
  const std::string account = child == 0 ? "child" : "parent";
  bool ok = true;
  for (int i = 0; i < perProcess; ++i) {
    // Exceptions are turned into a flag, because in the child they must not escape into the test
    // runner; the flag becomes its exit code.
    try {
      TarnKeychainStore::save("secret-" + std::to_string(i), "svc-" + std::to_string(i), account);
    } catch (...) {
      ok = false;
    }
  }
  // _exit skips destructors and exit handlers, so the child neither unwinds the scoped home that
  // the parent is still using nor goes on as a second test runner.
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
