/*
 * Checks that an own AI key can be saved, replaced, found and cleared under a service and account
 * name, once with a file backend and once with the desktop keyring. The backend is a process-wide
 * setting, so each test that replaces it also puts it back by passing null. A scoped home comes
 * before any key or path is used, which keeps the files of one test away from the next.
 */
#include "TarnKit/UI/TarnAIKeychainAPIKey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Security/FileSecretItemBackend.h"
#include "TarnKit/Cloud/TarnKeychainBackend.h"
#include "TarnKit/Cloud/TarnKeychainStore.h"
#include "tests/Support/PrivateSecretService.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::ScopedHome;

// The private file's form; the keyring's form is tested with the keychain.
class TarnAIKeychainAPIKeyFile : public ::testing::Test {
 protected:
  void SetUp() override { TarnKeychainBackend::useForTesting(std::make_shared<platform::FileSecretItemBackend>()); }
  void TearDown() override { TarnKeychainBackend::useForTesting(nullptr); }
};

// An empty key is refused and leaves nothing saved, and a second save overwrites the first.
TEST_F(TarnAIKeychainAPIKeyFile, SavesReplacesAndClearsTheKey) {
  ScopedHome home;
  const TarnAIKeychainAPIKey key("com.veyra.strevio.ai", "openai");
  EXPECT_FALSE(key.hasSavedKey());
  EXPECT_FALSE(key.save(""));
  EXPECT_FALSE(key.hasSavedKey());
  EXPECT_TRUE(key.save("sk-fixture-one"));
  EXPECT_TRUE(key.hasSavedKey());
  EXPECT_TRUE(key.save("sk-fixture-two"));
  // Read through the store, not the key object, to show which service and account names the value
  // is filed under.
  EXPECT_TRUE(TarnKeychainStore::load("com.veyra.strevio.ai", "openai") ==
              std::optional<std::string>("sk-fixture-two"));
  // Another application's key is its own.
  EXPECT_FALSE(TarnAIKeychainAPIKey("com.veyra.other.ai", "openai").hasSavedKey());
  EXPECT_TRUE(key.clear());
  EXPECT_FALSE(key.hasSavedKey());
  // Clearing when nothing is saved still counts as success.
  EXPECT_TRUE(key.clear());
}

TEST_F(TarnAIKeychainAPIKeyFile, AKeychainThatCannotBeWrittenReportsAFailedSave) {
  ScopedHome home;
  // A plain file where the keychain keeps its folder: no save can land.
  const std::string veyra = platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra");
  platform::FileIO::createDirectories(veyra);
  platform::FileIO::writeFileAtomically(platform::FilePaths::appending(veyra, "Keychain"), "not a folder");
  const TarnAIKeychainAPIKey key("com.veyra.strevio.ai", "openai");
  EXPECT_FALSE(key.save("sk-fixture-new"));
  // The failed save must not leave a key that looks saved.
  EXPECT_FALSE(key.hasSavedKey());
}

// What a user of the AI settings card gets on a desktop with a keyring.
TEST(TarnAIKeychainAPIKey, TheOwnKeyIsInTheKeyringAndNotOnDisk) {
  STREVIO_REQUIRE_SECRET_SERVICE();
  ScopedHome home;
  // Drops any backend set for testing, so that the normal choice of backend is what gets tested.
  TarnKeychainBackend::useForTesting(nullptr);
  const TarnAIKeychainAPIKey key("com.veyra.strevio.ai", "openai-card");
  ASSERT_TRUE(key.save("sk-card-key-in-the-keyring"));
  EXPECT_EQ(TarnKeychainBackend::current()->description(), "Secret Service");
  EXPECT_TRUE(key.hasSavedKey());
  EXPECT_EQ(TarnKeychainStore::load("com.veyra.strevio.ai", "openai-card"), "sk-card-key-in-the-keyring");
  // Searches the bytes of every regular file under the scoped home, so a copy in a settings or
  // fallback file would be found too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root().path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(platform::FileIO::readFile(entry.path()).find("sk-card-key-in-the-keyring"), std::string::npos)
        << entry.path();
  }
  EXPECT_TRUE(key.clear());
  EXPECT_FALSE(key.hasSavedKey());
  TarnKeychainBackend::useForTesting(nullptr);
}

}  // namespace
}  // namespace tarn
