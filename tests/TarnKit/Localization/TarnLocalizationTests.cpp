/*
 * Checks which text tarnText returns for the language in force: the caller passes the English and
 * Turkish texts, while German and Portuguese come from JSON packs on disk. The fixture swaps in
 * in-memory defaults and a fixed preferred language, writes two packs and only then reloads the
 * shared store, so that the store sees the new files. The store, the defaults and the language
 * source are shared beyond one test, so TearDown resets them.
 */
#include "TarnKit/Localization/TarnLocalization.h"

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FileIO.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

class TarnLocalizationTests : public testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    platform::PreferredLanguages::replaceSource([] { return std::vector<std::string>{"de-AT"}; });
    const std::string packs = TarnLocalizationStore::sharedSuiteLocalizationsDirectory();
    platform::FileIO::createDirectories(packs);
    platform::FileIO::writeFileAtomically(packs + "/de.json", R"({"strings":{"Open":"Öffnen","doctor.title":"Diagnose"},
          "templates":{"Deleted {0} files":"{0} Dateien gelöscht"}})");
    // A flat map without the "strings" wrapper is a valid pack too.
    platform::FileIO::writeFileAtomically(packs + "/pt-BR.json", R"({"Open":"Abrir"})");
    TarnLocalizationStore::shared().clearCustomPack();
    TarnLocalizationStore::shared().reloadCatalogs();
  }
  void TearDown() override {
    TarnLocalizationStore::shared().reloadCatalogs();
    platform::PreferredLanguages::replaceSource({});
    platform::UserDefaults::replaceStandard(nullptr);
  }

  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
};

TEST_F(TarnLocalizationTests, ResolvesInTheLanguageInForce) {
  EXPECT_EQ(tarnText("Open", "Aç"), "Öffnen");  // following the system: de-AT
  // The 3 fills {0} in the template's key and is carried over into the German text.
  EXPECT_EQ(tarnText("Deleted 3 files", "3 dosya silindi"), "3 Dateien gelöscht");
  EXPECT_EQ(tarnText("Unknown", "Bilinmiyor"), "Unknown");

  TarnLanguage::setCurrent(TarnLanguage::tr);
  EXPECT_EQ(tarnText("Open", "Aç"), "Aç");
  // An empty Turkish text falls back to English.
  EXPECT_EQ(tarnText("Open", ""), "Open");

  TarnLanguage::setCurrent(TarnLanguage::ptPT);
  // There is no pt-PT pack here, so the pt-BR one serves.
  EXPECT_EQ(tarnText("Open", "Aç"), "Abrir");

  TarnLanguage::setCurrent(TarnLanguage::en);
  EXPECT_EQ(tarnText("Open", "Aç"), "Open");
}

TEST_F(TarnLocalizationTests, AcceptsAKeyAndAnExplicitLanguage) {
  TarnLanguage::setCurrent(TarnLanguage::en);
  EXPECT_EQ(tarnText("Open", "Aç", TarnLanguage::de), "Öffnen");
  // The pack has no "Doctor" entry; only the key finds "Diagnose".
  EXPECT_EQ(tarnText("Doctor", "Doktor", "doctor.title", TarnLanguage::de), "Diagnose");
  EXPECT_EQ(tarnText("Doctor", "Doktor", "doctor.title"), "Doctor");
  EXPECT_EQ(tarnText("Open", "Aç", TarnLanguage::es), "Open");
}

}  // namespace
}  // namespace tarn
