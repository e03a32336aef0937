/*
 * Exercises how the preferred language is stored, read back and announced. SetUp installs the
 * defaults, the system language list and an observer process-wide, and TearDown takes them out
 * again. A test writes raw text through store(), which posts nothing, or goes through setCurrent,
 * setFollowSystem and applyFollowSystem, then compares stored(), current() and posted_. Reads
 * resolve the stored text and turn to the system list when it names no language.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLanguageSelection.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

// Standard defaults in memory, a fixed system language list, and the home in a temporary folder so that
// the shared store's preloading reads no real packs.
class TarnLanguagePreferenceTests : public testing::Test {
 protected:
  void SetUp() override {
    defaults_ = platform::UserDefaults::inMemory();
    platform::UserDefaults::replaceStandard(defaults_);
    // The list is read through the fixture on each call, so a test changes the system languages
    // just by assigning systemLanguages_.
    platform::PreferredLanguages::replaceSource([this] { return systemLanguages_; });
    // The shared store outlives each test; catalogs cached under an earlier test's home could
    // otherwise still answer here.
    TarnLocalizationStore::shared().reloadCatalogs();
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        std::string(tarnLanguageDidChange), [this](const platform::Notification& notification) {
          const auto* language = notification.objectAs<TarnLanguage>();
          ASSERT_NE(language, nullptr);
          posted_.push_back(*language);
        });
  }
  // The observer and the language source both hold the fixture's this pointer, so they must go
  // before the fixture is destroyed. home_ still exists here, so the last reload happens with the
  // temporary home in place.
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(token_);
    platform::PreferredLanguages::replaceSource({});
    platform::UserDefaults::replaceStandard(nullptr);
    TarnLocalizationStore::shared().reloadCatalogs();
  }

  // Bypasses TarnLanguage, as if an earlier run had left the value behind: nothing is added to
  // posted_.
  void store(std::string value) { defaults_->set(TarnLanguage::defaultsKey, std::move(value)); }
  std::optional<std::string> stored() const { return defaults_->string(TarnLanguage::defaultsKey); }

  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::vector<std::string> systemLanguages_{"en-US"};
  std::vector<TarnLanguage> posted_;
  platform::NotificationCenter::ObserverToken token_;
};

TEST_F(TarnLanguagePreferenceTests, NothingStoredFollowsTheSystem) {
  // fr-CA matches fr before en-US is looked at. In the second list neither tag matches a language,
  // which leads to English.
  systemLanguages_ = {"fr-CA", "en-US"};
  EXPECT_EQ(TarnLanguage::storedPreferenceCode(), "system");
  EXPECT_TRUE(TarnLanguage::isFollowingSystem());
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::fr);
  systemLanguages_ = {"fil-PH", "tlh"};
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::en);
  // Not cached: a changed system list counts on the next read.
  systemLanguages_ = {"ja"};
  EXPECT_EQ(TarnLanguage::systemResolved(), TarnLanguage::ja);
}

TEST_F(TarnLanguagePreferenceTests, StoredValues) {
  // Italian makes a fall back to the system visible, since a plain English default would give en.
  // Outer white space is cut from the code but its letter case stays: 'SYSTEM' is returned in
  // capitals and still counts as following. Empty or blank text reads as 'system'.
  systemLanguages_ = {"it-IT"};
  struct Row {
    std::string stored;
    std::string code;
    bool following;
    TarnLanguage current;
    TarnLanguageSelection selection;
  };
  const std::vector<Row> rows = {
      {" de\n", "de", false, TarnLanguage::de, TarnLanguageSelection::explicitLanguage(TarnLanguage::de)},
      {"SYSTEM", "SYSTEM", true, TarnLanguage::it, TarnLanguageSelection::system()},
      {"system", "system", true, TarnLanguage::it, TarnLanguageSelection::system()},
      {"", "system", true, TarnLanguage::it, TarnLanguageSelection::system()},
      {" \t ", "system", true, TarnLanguage::it, TarnLanguageSelection::system()},
      // A code that matches nothing answers the system language, yet counts as an explicit choice.
      {"xx", "xx", false, TarnLanguage::it, TarnLanguageSelection::explicitLanguage(TarnLanguage::it)},
      {"pt_PT", "pt_PT", false, TarnLanguage::ptPT, TarnLanguageSelection::explicitLanguage(TarnLanguage::ptPT)},
      {"zh-TW", "zh-TW", false, TarnLanguage::zhHant, TarnLanguageSelection::explicitLanguage(TarnLanguage::zhHant)},
  };
  for (const Row& row : rows) {
    store(row.stored);
    EXPECT_EQ(TarnLanguage::storedPreferenceCode(), row.code) << "'" << row.stored << "'";
    EXPECT_EQ(TarnLanguage::isFollowingSystem(), row.following) << "'" << row.stored << "'";
    EXPECT_EQ(TarnLanguage::current(), row.current) << "'" << row.stored << "'";
    EXPECT_EQ(TarnLanguageSelection::current(), row.selection) << "'" << row.stored << "'";
  }
}

TEST_F(TarnLanguagePreferenceTests, ANonTextValueCountsAsNothingStored) {
  systemLanguages_ = {"sv"};
  // Two raw bytes under the key: a value is present, but it is not text.
  defaults_->set(TarnLanguage::defaultsKey, platform::PlistValue(platform::PlistData{1, 2}));
  EXPECT_EQ(TarnLanguage::storedPreferenceCode(), "system");
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::sv);
}

TEST_F(TarnLanguagePreferenceTests, SetCurrentStoresPreloadsAndNotifies) {
  TarnLanguage::setCurrent(TarnLanguage::de);
  EXPECT_EQ(stored(), "de");
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::de);
  TarnLanguage::setCurrent(TarnLanguage::ptBR);
  EXPECT_EQ(stored(), "pt-BR");
  // Compared right after the calls, so the observer must have run before setCurrent returned, once
  // per call and in order.
  EXPECT_EQ(posted_, (std::vector<TarnLanguage>{TarnLanguage::de, TarnLanguage::ptBR}));
}

TEST_F(TarnLanguagePreferenceTests, SetFollowSystemStoresSystemAndPostsTheSystemLanguage) {
  systemLanguages_ = {"uk-UA"};
  TarnLanguage::setCurrent(TarnLanguage::de);
  TarnLanguage::setFollowSystem();
  EXPECT_EQ(stored(), "system");
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::uk);
  // The second post carries uk, which uk-UA resolves to: observers receive a language, not the
  // text 'system'.
  EXPECT_EQ(posted_, (std::vector<TarnLanguage>{TarnLanguage::de, TarnLanguage::uk}));
}

TEST_F(TarnLanguagePreferenceTests, SetCurrentInsideApplyFollowSystemLeavesSystemStored) {
  systemLanguages_ = {"fr-FR"};
  store("es");
  // Following the system posts fr first, then the body runs. setCurrent(de) inside it posts de but
  // stores nothing, so 'es' ends up as 'system' and current() resolves to fr.
  TarnLanguage::applyFollowSystem([] { TarnLanguage::setCurrent(TarnLanguage::de); });
  EXPECT_EQ(stored(), "system");
  EXPECT_EQ(posted_, (std::vector<TarnLanguage>{TarnLanguage::fr, TarnLanguage::de}));
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::fr);

  // Storing works again once the body has run.
  TarnLanguage::setCurrent(TarnLanguage::de);
  EXPECT_EQ(stored(), "de");
}

TEST_F(TarnLanguagePreferenceTests, ApplyFollowSystemNestsAndSurvivesAThrowingBody) {
  TarnLanguage::applyFollowSystem([] {
    // The inner call has ended when setCurrent(ko) runs, yet ko must not be stored either: storing
    // stays off until the outermost call returns. A plain flag cleared by the inner call would
    // fail here.
    TarnLanguage::applyFollowSystem([] { TarnLanguage::setCurrent(TarnLanguage::ja); });
    TarnLanguage::setCurrent(TarnLanguage::ko);
  });
  EXPECT_EQ(stored(), "system");

  // The exception reaches the caller, and storing must be switched on again on the way out;
  // otherwise nl below would not be stored.
  EXPECT_THROW(TarnLanguage::applyFollowSystem([] { throw std::runtime_error("body failed"); }), std::runtime_error);
  TarnLanguage::setCurrent(TarnLanguage::nl);
  EXPECT_EQ(stored(), "nl");
}

TEST_F(TarnLanguagePreferenceTests, SelectionResolvesAndHashes) {
  systemLanguages_ = {"hu"};
  const auto system = TarnLanguageSelection::system();
  const auto german = TarnLanguageSelection::explicitLanguage(TarnLanguage::de);
  EXPECT_TRUE(system.isSystem());
  EXPECT_EQ(system.explicitValue(), std::nullopt);
  EXPECT_EQ(system.resolvedLanguage(), TarnLanguage::hu);
  EXPECT_EQ(german.explicitValue(), TarnLanguage::de);
  EXPECT_EQ(german.resolvedLanguage(), TarnLanguage::de);
  EXPECT_EQ(system, TarnLanguageSelection::system());
  EXPECT_NE(system, german);
  EXPECT_NE(german, TarnLanguageSelection::explicitLanguage(TarnLanguage::da));
  EXPECT_EQ(std::hash<TarnLanguageSelection>()(german),
            std::hash<TarnLanguageSelection>()(TarnLanguageSelection::explicitLanguage(TarnLanguage::de)));
  EXPECT_NE(std::hash<TarnLanguageSelection>()(german), std::hash<TarnLanguageSelection>()(system));
}

TEST_F(TarnLanguagePreferenceTests, TheFileBackedStandardDefaultsKeepThePreference) {
  platform::UserDefaults::replaceStandard(nullptr);
  TarnLanguage::setCurrent(TarnLanguage::fi);
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::fi);
  const std::string file = platform::UserDefaults::pathForDomain("TarnKitLocalizationTests");
  // The key is spelled out so that a change to defaultsKey is noticed: preferences saved under the
  // old key would no longer be found. Finding it in the file also shows that setCurrent has
  // already written to disk.
  EXPECT_NE(strevio::test::readFileOrEmpty(file).find("com.veyra.preferredLanguage"), std::string::npos);
  EXPECT_EQ(platform::UserDefaults::forDomain("TarnKitLocalizationTests")->string(TarnLanguage::defaultsKey), "fi");
}

}  // namespace
}  // namespace tarn
