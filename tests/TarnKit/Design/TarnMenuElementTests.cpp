/*
 * Checks menu elements, the language submenu, custom menus and the edit menu overrides. The
 * fixture swaps the process-wide defaults, the system language source and the localization
 * catalogs for its own and resets them after each test. The language tests set up to three inputs
 * (the stored language, the system language list and the language in effect), ask the submenu for
 * its items, then compare titles or run an entry's action. The submenu reads the language in
 * effect through a closure over the fixture, so assigning a field is enough to change the next
 * result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Design/TarnCustomMenu.h"
#include "TarnKit/Design/TarnEditMenuOverrides.h"
#include "TarnKit/Design/TarnMenuElement.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::shell::KeyModifierMask;

// Prefix of a checked entry's title. The check is part of the title text, so tests find it by
// looking at the start of the string.
const std::string kCheck = "\u2713 ";

// Standard defaults in memory, a system language list of the test's choosing, the home in a temporary folder.
class TarnMenuElementTests : public testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    platform::PreferredLanguages::replaceSource([this] { return systemLanguages_; });
    // Reloaded last, when the replaced defaults are in place and the temporary home already exists
    // as a field of the fixture. The store is shared by the whole process, so texts loaded for an
    // earlier test could otherwise remain.
    TarnLocalizationStore::shared().reloadCatalogs();
  }
  void TearDown() override {
    // The source set in SetUp captures this fixture. It has to be dropped before the fixture is
    // destroyed, or a later lookup would read a dead object.
    platform::PreferredLanguages::replaceSource({});
    platform::UserDefaults::replaceStandard(nullptr);
    TarnLocalizationStore::shared().reloadCatalogs();
  }
  void store(std::string value) { defaults_->set(TarnLanguage::defaultsKey, std::move(value)); }
  // Gives the raw stored value rather than the language worked out from it, so a test can tell
  // "system" from the language that it leads to.
  std::optional<std::string> stored() const { return defaults_->string(TarnLanguage::defaultsKey); }

  // The titles of the language submenu's entries ("-" for the divider).
  static std::vector<std::string> titles(const std::vector<TarnMenuElement>& elements) {
    std::vector<std::string> result;
    for (const auto& element : elements) result.push_back(element.asItem() ? element.asItem()->title() : "-");
    return result;
  }

  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  std::vector<std::string> systemLanguages_{"en-US"};
  TarnLanguage current_ = TarnLanguage::en;
  std::vector<TarnLanguage> selected_;
  // Both closures hold the fixture's address, not copies of its fields: titles follow later
  // changes to current_, and each selection is appended to selected_.
  TarnMenuElement submenu_ =
      TarnMenuElement::languageSubmenu([this] { return current_; }, [this](TarnLanguage l) { selected_.push_back(l); });
};

TEST_F(TarnMenuElementTests, TheConstructorsKeepTheirFields) {
  int runs = 0;
  const TarnMenuElement item = TarnMenuElement::item([] { return std::string("Export"); }, "e",
                                                     KeyModifierMask::command | KeyModifierMask::shift, nullptr,
                                                     [] { return true; }, true, [&] { ++runs; });
  ASSERT_EQ(item.kind(), TarnMenuElement::Kind::item);
  EXPECT_EQ(item.asItem()->title(), "Export");
  EXPECT_EQ(item.asItem()->keyEquivalent, "e");
  EXPECT_EQ(item.asItem()->modifiers, KeyModifierMask::command | KeyModifierMask::shift);
  // The nullptr passed above leaves this function empty, and the check is for that emptiness; the
  // closure is not called. isHidden on the next line is called and its result checked.
  EXPECT_FALSE(item.asItem()->isEnabled);
  EXPECT_TRUE(item.asItem()->isHidden());
  EXPECT_TRUE(item.asItem()->skipWhenEditingText);
  const TarnMenuElement copy = item;  // values copy; the closures inside are shared
  copy.asItem()->action();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(item.asDivider(), nullptr);

  const TarnMenuElement divider = TarnMenuElement::divider();
  EXPECT_EQ(divider.kind(), TarnMenuElement::Kind::divider);
  EXPECT_FALSE(divider.asDivider()->isHidden);
  const TarnMenuElement nested = TarnMenuElement::submenu([] { return std::string("Recent"); },
                                                          [] { return std::vector{TarnMenuElement::divider()}; });
  EXPECT_EQ(nested.kind(), TarnMenuElement::Kind::submenu);
  EXPECT_EQ(nested.asSubmenu()->items().size(), 1u);
}

TEST_F(TarnMenuElementTests, TheLanguageSubmenuIsTitledInTheLanguageInEffect) {
  ASSERT_EQ(submenu_.kind(), TarnMenuElement::Kind::submenu);
  EXPECT_EQ(submenu_.asSubmenu()->title(), "Language");
  // The element is not rebuilt here. The same title closure has to give the Turkish word once the
  // language in effect changes.
  current_ = TarnLanguage::tr;
  EXPECT_EQ(submenu_.asSubmenu()->title(), "Dil");
}

TEST_F(TarnMenuElementTests, FollowingTheSystemChecksTheSystemEntryAndNoLanguage) {
  systemLanguages_ = {"de-DE", "en-US"};
  current_ = TarnLanguage::de;
  // Four stored forms mean "follow the system": no value, "system", the same word in mixed case,
  // and nothing but white space.
  for (const std::optional<std::string>& storedValue :
       {std::optional<std::string>(), std::optional<std::string>("system"), std::optional<std::string>("SyStEm"),
        std::optional<std::string>("  \n")}) {
    if (storedValue) {
      store(*storedValue);
    } else {
      defaults_->remove(TarnLanguage::defaultsKey);
    }
    const std::vector<std::string> list = titles(submenu_.asSubmenu()->items());
    // One system entry, one divider and 37 languages make 39, so the languages start at index 2.
    ASSERT_EQ(list.size(), 39u);
    EXPECT_EQ(list[0], kCheck + "System Language (Deutsch)") << storedValue.value_or("(missing)");
    EXPECT_EQ(list[1], "-");
    // rfind with position 0 looks at the start of the string only: 0 means the title begins with
    // the check, npos that it does not.
    for (std::size_t i = 2; i < list.size(); ++i) EXPECT_NE(list[i].rfind(kCheck, 0), 0u) << list[i];
  }
}

TEST_F(TarnMenuElementTests, AnExplicitLanguageChecksItsEntryInEnglishNameOrder) {
  store("de");
  current_ = TarnLanguage::de;
  const std::vector<TarnMenuElement> elements = submenu_.asSubmenu()->items();
  const std::vector<std::string> list = titles(elements);
  ASSERT_EQ(list.size(), 39u);
  // The system entry is labelled in the language in effect.
  EXPECT_EQ(list[0].rfind(kCheck, 0), std::string::npos);
  // "(English)" is 9 characters long, so being found at size - 9 means the title ends with it. The
  // name in brackets comes from the system list (en-US), although German is in effect.
  EXPECT_EQ(list[0].find("(English)"), list[0].size() - 9);
  const auto& sorted = TarnLanguage::sortedCases();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // The expected titles are built from sortedCases(), so this pins the order of the entries to
    // that list and the check to German alone.
    const bool checked = sorted[i] == TarnLanguage::de;
    EXPECT_EQ(list[i + 2], (checked ? kCheck : "") + sorted[i].displayName());
  }
  EXPECT_EQ(std::count(list.begin(), list.end(), kCheck + "Deutsch (German)"), 1);
  // Every entry: no shortcut, Command, no enabling or hiding closure, not skipped while editing.
  for (const auto& element : elements) {
    if (const auto* item = element.asItem()) {
      EXPECT_EQ(item->keyEquivalent, "");
      EXPECT_EQ(item->modifiers, KeyModifierMask::command);
      EXPECT_FALSE(item->isEnabled);
      EXPECT_FALSE(item->isHidden);
      EXPECT_FALSE(item->skipWhenEditingText);
    } else {
      EXPECT_FALSE(element.asDivider()->isHidden);
    }
  }
}

TEST_F(TarnMenuElementTests, TheSystemEntryNamesEnglishWhenNoSystemLanguageMatches) {
  // Neither tag matches a supported language, so the bracketed name falls back to English, while
  // the label before it stays in Turkish, the language in effect.
  systemLanguages_ = {"xx-YY", "qq"};
  current_ = TarnLanguage::tr;
  EXPECT_EQ(titles(submenu_.asSubmenu()->items())[0], kCheck + "Sistem Dili (English)");
}

TEST_F(TarnMenuElementTests, ChoosingTheSystemEntryStoresSystemAndALanguageSetInsideIsNotStored) {
  store("fr");
  systemLanguages_ = {"ja-JP"};
  std::optional<std::string> storedDuringSelect;
  TarnMenuElement submenu = TarnMenuElement::languageSubmenu([] { return TarnLanguage::en; },
                                                             [&](TarnLanguage language) {
                                                               // Captured inside the callback to pin the order: the
                                                               // new value must already be stored when the callback
                                                               // runs.
                                                               storedDuringSelect = stored();
                                                               selected_.push_back(language);
                                                               // Setting the language from inside the callback must
                                                               // not overwrite the choice. The stored value is
                                                               // still "system" afterwards, not "it".
                                                               TarnLanguage::setCurrent(language);
                                                             });
  const auto elements = submenu.asSubmenu()->items();
  EXPECT_EQ(elements[0].asItem()->title(), "System Language (日本語)");
  // The system language is read when the entry is chosen, not when the list was built.
  systemLanguages_ = {"it-IT"};
  elements[0].asItem()->action();
  EXPECT_EQ(storedDuringSelect, "system");
  // Italian, not the Japanese shown in the title that was built before the list changed.
  EXPECT_EQ(selected_, (std::vector<TarnLanguage>{TarnLanguage::it}));
  EXPECT_EQ(stored(), "system");
  EXPECT_TRUE(TarnLanguage::isFollowingSystem());
}

TEST_F(TarnMenuElementTests, ChoosingALanguageStoresItsCodeBeforeOnSelectRuns) {
  std::optional<std::string> storedDuringSelect;
  TarnMenuElement submenu = TarnMenuElement::languageSubmenu([] { return TarnLanguage::en; },
                                                             [&](TarnLanguage language) {
                                                               storedDuringSelect = stored();
                                                               selected_.push_back(language);
                                                             });
  const auto elements = submenu.asSubmenu()->items();
  const auto& sorted = TarnLanguage::sortedCases();
  const auto french = std::find(sorted.begin(), sorted.end(), TarnLanguage::fr) - sorted.begin();
  // The offset of 2 skips the system entry and the divider, turning an index in the sorted
  // languages into one in the menu.
  elements[static_cast<std::size_t>(french) + 2].asItem()->action();
  EXPECT_EQ(storedDuringSelect, "fr");
  EXPECT_EQ(selected_, (std::vector<TarnLanguage>{TarnLanguage::fr}));
  // This callback does not call setCurrent, so choosing the entry must be enough to make French
  // the current language.
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::fr);
}

TEST_F(TarnMenuElementTests, TheListIsBuiltAnewAtEachCall) {
  store("de");
  current_ = TarnLanguage::de;
  const auto before = titles(submenu_.asSubmenu()->items());
  store("system");
  current_ = TarnLanguage::en;
  // Called on the same submenu element as before. The check moves from German to the system entry,
  // which shows that the first list was not kept.
  const auto after = titles(submenu_.asSubmenu()->items());
  EXPECT_NE(before, after);
  EXPECT_EQ(after[0].rfind(kCheck, 0), 0u);
}

TEST_F(TarnMenuElementTests, ACustomMenuTakesAFixedOrAFollowingTitle) {
  const TarnCustomMenu fixed("Werkzeuge", {TarnMenuElement::divider()});
  // title() returns a function even for a fixed string, hence the second pair of parentheses.
  EXPECT_EQ(fixed.title()(), "Werkzeuge");
  EXPECT_EQ(fixed.elements().size(), 1u);
  const TarnCustomMenu following([this] { return std::string(current_ == TarnLanguage::tr ? "Araçlar" : "Tools"); },
                                 {});
  EXPECT_EQ(following.title()(), "Tools");
  current_ = TarnLanguage::tr;
  EXPECT_EQ(following.title()(), "Araçlar");
  EXPECT_EQ(fixed.title()(), "Werkzeuge");
  EXPECT_TRUE(following.elements().empty());
}

TEST_F(TarnMenuElementTests, EditOverridesAreAllAbsentByDefaultAndTakenInOrder) {
  const TarnEditMenuOverrides empty;
  EXPECT_FALSE(empty.undo || empty.canUndo || empty.redo || empty.canRedo || empty.cut || empty.copy || empty.paste ||
               empty.duplicate || empty.selectAll);
  std::string ran;
  // Filled by position, so the order of the fields matters: undo, canUndo, redo, canRedo, cut,
  // copy, paste, duplicate, selectAll. Each action appends its own letter, and two swapped fields
  // would change the final string.
  TarnEditMenuOverrides given{[&] { ran += "u"; }, [] { return false; }, [&] { ran += "r"; }, nullptr,
                              [&] { ran += "x"; }, [&] { ran += "c"; },  [&] { ran += "v"; }, [&] { ran += "d"; },
                              [&] { ran += "a"; }};
  // canUndo is present and answers false, while canRedo below is absent. The first is called, the
  // second only tested for emptiness.
  EXPECT_FALSE(given.canUndo());
  EXPECT_FALSE(given.canRedo);
  given.undo();
  given.redo();
  given.cut();
  given.copy();
  given.paste();
  given.duplicate();
  given.selectAll();
  EXPECT_EQ(ran, "urxcvda");
  given.cut = nullptr;
  EXPECT_FALSE(given.cut);
}

}  // namespace
}  // namespace tarn
