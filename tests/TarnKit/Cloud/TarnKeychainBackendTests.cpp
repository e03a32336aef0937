// The process's choice of keychain, and moving the private file's items into the keyring.
#include "TarnKit/Cloud/TarnKeychainBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Security/FileSecretItemBackend.h"
#include "Platform/Security/SecretItemFile.h"
#include "TarnKit/Cloud/TarnKeychainStore.h"
#include "tests/Support/PrivateSecretService.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::ScopedHome;
using strevio::test::TemporaryDirectory;

// Stores in memory; fails from the n-th store on.
class FailingBackend : public platform::SecretItemBackend {
 public:
  // Counting starts at 1: with failFrom 2 the first store succeeds and the second throws.
  explicit FailingBackend(int failFrom) : failFrom_(failFrom) {}
  std::string description() const override { return "test keyring"; }
  std::optional<std::string> find(const std::string& s, const std::string& a) override {
    for (const auto& item : items) {
      if (item.service == s && item.account == a) return item.secret;
    }
    return std::nullopt;
  }
  bool contains(const std::string& s, const std::string& a) override { return find(s, a).has_value(); }
  void store(const std::string& s, const std::string& a, const std::string& secret) override {
    // The counter rises before the comparison and also for refused calls, so once one store has
    // failed the later ones fail too. The throw comes before the push, so items holds nothing but
    // what was confirmed.
    if (++stores_ >= failFrom_) throw platform::SecretItemError(platform::SecretItemError::ioError, "refused");
    items.push_back({s, a, secret});
  }
  void remove(const std::string&, const std::string&) override {}
  std::vector<platform::SecretItem> items;

 private:
  int failFrom_;
  int stores_ = 0;
};

platform::SecretItemFile userFile() { return platform::SecretItemFile::user(); }

TEST(TarnKeychainBackend, WithoutASessionBusTheFileIsChosen) {
  ScopedHome home;
  TemporaryDirectory runtime;
  // Both ways to a session bus are closed off: the address variable is removed, and the runtime
  // folder, where a bus socket would be looked for, points to a fresh temporary folder.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before the variable is removed, since the pointer from getenv need not stay valid after
  // the environment changes.
  const std::string savedAddress = address ? address : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const auto backend = TarnKeychainBackend::choose();
  EXPECT_EQ(backend->description(), "private file");
  if (address) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(TarnKeychainBackend, TheFilesItemsMoveIntoTheKeyringAndTheFileGoes) {
  STREVIO_REQUIRE_SECRET_SERVICE();
  ScopedHome home;
  userFile().store("migrate-a", "ada", "one");
  userFile().store("migrate-a", "bob", "two");
  userFile().store("migrate-b", "ada", "three ✓");
  // No migration is called for here: choosing the keyring moves the file's items by itself, which
  // the finds below depend on.
  const auto backend = TarnKeychainBackend::choose();
  ASSERT_EQ(backend->description(), "Secret Service");
  EXPECT_EQ(backend->find("migrate-a", "ada"), "one");
  EXPECT_EQ(backend->find("migrate-a", "bob"), "two");
  EXPECT_EQ(backend->find("migrate-b", "ada"), "three ✓");
  // Once its last item has moved, the file itself is removed and not left behind empty.
  EXPECT_FALSE(platform::FileIO::exists(userFile().path()));
  // Takes the moved items out of the keyring again, so that a later run against the same service
  // does not find them.
  for (const auto& [s, a] : std::vector<std::pair<std::string, std::string>>{
           {"migrate-a", "ada"}, {"migrate-a", "bob"}, {"migrate-b", "ada"}}) {
    backend->remove(s, a);
  }
}

TEST(TarnKeychainBackend, AFailedMoveLeavesTheRestInTheFile) {
  ScopedHome home;
  userFile().store("a", "1", "first");
  userFile().store("b", "2", "second");
  userFile().store("c", "3", "third");
  // The item of service "a" is store number 1 and is kept; "b" is number 2 and is refused. If "c"
  // were tried it would be refused as well.
  FailingBackend keyring(2);
  // The keyring's error does not leave migrateFileItems; the caller learns from the count how many
  // items were moved.
  EXPECT_EQ(TarnKeychainBackend::migrateFileItems(keyring), 1);
  ASSERT_EQ(keyring.items.size(), 1u);
  EXPECT_EQ(keyring.items[0].secret, "first");
  // What the keyring did not confirm stays in the file, to be moved next time.
  EXPECT_EQ(userFile().find("a", "1"), std::nullopt);
  EXPECT_EQ(userFile().find("b", "2"), "second");
  EXPECT_EQ(userFile().find("c", "3"), "third");
}

}  // namespace
}  // namespace tarn
