#include "TarnKit/UI/TarnAIKeychainAPIKey.h"

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "TarnKit/Cloud/TarnKeychainStore.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::ScopedHome;

TEST(TarnAIKeychainAPIKey, SavesReplacesAndClearsTheKey) {
  ScopedHome home;
  const TarnAIKeychainAPIKey key("com.veyra.strevio.ai", "openai");
  EXPECT_FALSE(key.hasSavedKey());
  EXPECT_FALSE(key.save(""));
  EXPECT_FALSE(key.hasSavedKey());
  EXPECT_TRUE(key.save("sk-fixture-one"));
  EXPECT_TRUE(key.hasSavedKey());
  EXPECT_TRUE(key.save("sk-fixture-two"));
  EXPECT_TRUE(TarnKeychainStore::load("com.veyra.strevio.ai", "openai") ==
              std::optional<std::string>("sk-fixture-two"));
  // Another application's key is its own.
  EXPECT_FALSE(TarnAIKeychainAPIKey("com.veyra.other.ai", "openai").hasSavedKey());
  EXPECT_TRUE(key.clear());
  EXPECT_FALSE(key.hasSavedKey());
  EXPECT_TRUE(key.clear());
}

TEST(TarnAIKeychainAPIKey, AKeychainThatCannotBeWrittenReportsAFailedSave) {
  ScopedHome home;
  // A plain file where the keychain keeps its folder: no save can land.
  const std::string veyra = platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra");
  platform::FileIO::createDirectories(veyra);
  platform::FileIO::writeFileAtomically(platform::FilePaths::appending(veyra, "Keychain"), "not a folder");
  const TarnAIKeychainAPIKey key("com.veyra.strevio.ai", "openai");
  EXPECT_FALSE(key.save("sk-fixture-new"));
  EXPECT_FALSE(key.hasSavedKey());
}

}  // namespace
}  // namespace tarn
