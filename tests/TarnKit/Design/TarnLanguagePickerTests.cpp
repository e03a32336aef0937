/*
 * Tests the two language controls, a picker and a menu button, which offer the same list: a system
 * entry, a divider and the languages. Choosing an entry first writes the preference to the
 * defaults and then calls the owner with a concrete language, also when the system entry was
 * chosen. Each control keeps a state that says whether the preference follows the system, read at
 * creation and again on appearing. The fixture supplies the system languages and the defaults and
 * records the language notifications, and most checks lay out a body and read or run its menu
 * items.
 */
#include "TarnKit/Design/TarnLanguagePicker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewAppearance.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnLanguageEnvironment.h"
#include "TarnKit/Design/TarnLanguageMenuButton.h"
#include "tests/Support/LocalizedTextTest.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::Size;

// Holds what the controls read from outside: the system's language list, the stored preference and
// the notifications sent when the language changes.
class TarnLanguagePickerTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override {
    LocalizedTextTest::SetUp();
    // The source returns the member as it is at the time of the call, so a test can change the
    // system languages simply by assigning to systemLanguages_.
    platform::PreferredLanguages::replaceSource([this] { return systemLanguages_; });
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        std::string(tarnLanguageDidChange), [this](const platform::Notification& notification) {
          // A notification whose object is not a TarnLanguage is ignored, so posted_ holds
          // languages only, in the order they were posted.
          if (const auto* language = notification.objectAs<TarnLanguage>()) posted_.push_back(*language);
        });
  }
  // The observer captures this fixture, so it has to be removed before the fixture is destroyed; a
  // later notification would otherwise reach a dead object.
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(token_);
    LocalizedTextTest::TearDown();
  }

  // Writes the raw string under the preference key without going through TarnLanguage. Tests can
  // thus store odd forms such as "SYSTEM" or blanks, and can imitate a change made outside the
  // control.
  void store(std::string value) { defaults_->set(TarnLanguage::defaultsKey, std::move(value)); }
  std::optional<std::string> stored() const { return defaults_->string(TarnLanguage::defaultsKey); }
  LayoutNode lay(const View& view, Size size = {600, 60}) { return ViewLayout(measurer_).layout(view, size); }

  // The tree's menu (a picker's or the menu button's).
  static const LayoutNode* menu(const LayoutNode& root) {
    // Gives null when the tree has no menu. The helpers below dereference the result unchecked, so
    // they may be used only on trees laid out from one of the two controls.
    return ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::menu; });
  }
  // The titles of the marked items: checked ones, or those with the checkmark symbol.
  static std::vector<std::string> marked(const LayoutNode& root) {
    std::vector<std::string> titles;
    for (const MenuItem& item : menu(root)->node->menuItems)
      if (item.checked || item.symbolName == "checkmark") titles.push_back(item.title);
    return titles;
  }
  // Finds an entry by its exact title. A missing title is recorded as a failure and answered with
  // a static entry whose action does nothing, so the test can go on without a crash. A found entry
  // is a reference into the tree and must not outlive it.
  static const MenuItem& item(const LayoutNode& root, const std::string& title) {
    for (const MenuItem& each : menu(root)->node->menuItems)
      if (each.title == title) return each;
    ADD_FAILURE() << "no item " << title;
    static const MenuItem none{"", "", false, true, false, [] {}};
    return none;
  }

  FixedTextMeasurer measurer_;
  std::vector<std::string> systemLanguages_{"en-US"};
  std::vector<TarnLanguage> posted_;
  platform::NotificationCenter::ObserverToken token_;
};

// Both controls are checked by the same loop, so their lists cannot drift apart. The system entry
// and the divider come first, which is why the count is caseCount + 2 and language i stands at i +
// 2.
TEST_F(TarnLanguagePickerTests, TheListIsTheSystemEntryADividerThenEveryLanguageByEnglishName) {
  systemLanguages_ = {"de-DE"};
  const TarnLanguagePicker picker(std::nullopt, TarnLanguage::en, true, {});
  const TarnLanguageMenuButton button(TarnLanguage::en, {});
  for (const LayoutNode& laid : {lay(picker.body()), lay(button.body())}) {
    const auto& items = menu(laid)->node->menuItems;
    ASSERT_EQ(items.size(), TarnLanguage::caseCount + 2);
    EXPECT_EQ(items[0].title, "System Language (Deutsch)");
    EXPECT_TRUE(items[1].isDivider);
    for (std::size_t i = 0; i < TarnLanguage::caseCount; ++i)
      EXPECT_EQ(items[i + 2].title, TarnLanguage::sortedCases()[i].displayName()) << i;
    // A title is the language's own name followed by its English name in brackets. English has the
    // same name in both, so it appears once and without brackets.
    EXPECT_EQ(item(laid, "Deutsch (German)").title, "Deutsch (German)");
    EXPECT_EQ(item(laid, "English").title, "English");
  }
}

// The label joins two languages: the words are in the control's language, the name in brackets is
// that of the system language in its own spelling. A Turkish control on a Turkish system gives
// "Sistem Dili (Türkçe)", while regional codes such as fr-CA are matched to their base language.
TEST_F(TarnLanguagePickerTests, TheSystemEntryNamesTheSystemLanguageInTheControlsLanguage) {
  struct Case {
    std::vector<std::string> system;
    TarnLanguage language;
    std::string label;
  };
  const std::vector<Case> cases = {
      {{"de-DE"}, TarnLanguage::en, "System Language (Deutsch)"},
      {{"tr-TR"}, TarnLanguage::tr, "Sistem Dili (Türkçe)"},
      {{"tlh", "fil-PH"}, TarnLanguage::en, "System Language (English)"},  // none of the 37 matches
      {{"fr-CA"}, TarnLanguage::ko, "System Language (Français)"},         // no pack entry: English
  };
  for (const Case& c : cases) {
    systemLanguages_ = c.system;
    const TarnLanguagePicker picker(std::nullopt, c.language, true, {});
    EXPECT_EQ(picker.systemMenuLabel(), c.label);
    EXPECT_EQ(menu(lay(picker.body()))->node->menuItems[0].title, c.label);
  }
}

TEST_F(TarnLanguagePickerTests, FollowingTheSystemMarksTheSystemEntryAlone) {
  // A missing, blank or differently cased value counts as following the system. The missing value
  // has to come first: the loop never removes what it stores, so after the first store there is
  // always a value.
  const std::vector<std::optional<std::string>> values = {std::nullopt, "", "  \n", "system", "SYSTEM", "System"};
  for (const std::optional<std::string>& value : values) {
    if (value) store(*value);
    // The owner's French does not matter while the preference follows the system.
    const TarnLanguagePicker picker(std::nullopt, TarnLanguage::fr, true, {});
    const TarnLanguageMenuButton button(TarnLanguage::fr, {});
    EXPECT_TRUE(picker.selection().isSystem()) << value.value_or("(none)");
    const LayoutNode pickerTree = lay(picker.body());
    const LayoutNode buttonTree = lay(button.body());
    EXPECT_EQ(marked(pickerTree), (std::vector<std::string>{"System Language (English)"}));
    EXPECT_EQ(marked(buttonTree), (std::vector<std::string>{"System Language (English)"}));
    // The picker's pop-up shows the chosen entry.
    EXPECT_NE(ViewQuery::findText(pickerTree, "System Language (English)"), nullptr);
    // The picker uses the platform's check state, the menu button a checkmark beside the title.
    EXPECT_TRUE(menu(pickerTree)->node->menuItems[0].checked);
    EXPECT_TRUE(menu(pickerTree)->node->menuItems[0].symbolName.empty());
    EXPECT_FALSE(menu(buttonTree)->node->menuItems[0].checked);
    EXPECT_EQ(menu(buttonTree)->node->menuItems[0].symbolName, "checkmark");
  }
}

// Once a language is stored, the mark moves from the system entry to that language, and only one
// entry is marked.
TEST_F(TarnLanguagePickerTests, AStoredLanguageMarksTheOwnersLanguage) {
  store("de");
  const TarnLanguagePicker picker(std::nullopt, TarnLanguage::de, true, {});
  EXPECT_EQ(picker.selection(), TarnLanguageSelection::explicitLanguage(TarnLanguage::de));
  const LayoutNode pickerTree = lay(picker.body());
  EXPECT_EQ(marked(pickerTree), (std::vector<std::string>{"Deutsch (German)"}));
  EXPECT_NE(ViewQuery::findText(pickerTree, "Deutsch (German)"), nullptr);
  EXPECT_EQ(marked(lay(TarnLanguageMenuButton(TarnLanguage::de, {}).body())),
            (std::vector<std::string>{"Deutsch (German)"}));
}

// Choosing the system entry stores the word "system" but tells the owner the language it stands
// for, here Italian from it-IT. Control 0 is the picker and control 1 the menu button. Both are
// built in each round, and only the one under test is used.
TEST_F(TarnLanguagePickerTests, ChoosingTheSystemEntryStoresSystemThenTellsTheOwnerOnce) {
  systemLanguages_ = {"it-IT"};
  store("de");
  for (int control = 0; control < 2; ++control) {
    // The previous round leaves "system" stored, so the preference is put back to a language
    // before the next control is built and reads it.
    store("de");
    posted_.clear();
    std::vector<TarnLanguage> told;
    std::vector<std::optional<std::string>> storedWhenTold;
    // An owner that sets the language it is told keeps "system" stored.
    const auto onSelect = [&](TarnLanguage language) {
      told.push_back(language);
      // Reading the defaults inside the callback proves the order: the preference is already
      // stored when the owner is told. Checking it after the action could not show that.
      storedWhenTold.push_back(stored());
      TarnLanguage::setCurrent(language);
    };
    const TarnLanguagePicker picker(std::nullopt, TarnLanguage::de, true, onSelect);
    const TarnLanguageMenuButton button(TarnLanguage::de, onSelect);
    const auto& state = control == 0 ? picker.state() : button.state();
    EXPECT_FALSE(state->isFollowingSystem());
    const LayoutNode laid = lay(control == 0 ? picker.body() : button.body());
    menu(laid)->node->menuItems[0].action();
    EXPECT_EQ(told, (std::vector<TarnLanguage>{TarnLanguage::it}));
    EXPECT_EQ(storedWhenTold, (std::vector<std::optional<std::string>>{"system"}));
    EXPECT_EQ(stored(), "system");
    EXPECT_TRUE(state->isFollowingSystem());
    // Only the first notification is compared, since this owner sets the language itself during
    // the callback and the number of posts is not what is tested here.
    EXPECT_FALSE(posted_.empty());
    EXPECT_EQ(posted_.front(), TarnLanguage::it);
  }
}

// The counterpart for a concrete language: its code is stored, the state stops following the
// system and the owner hears of it once. This owner does nothing with the language, so the single
// notification must come from the control itself.
TEST_F(TarnLanguagePickerTests, ChoosingALanguageStoresItThenTellsTheOwnerOnce) {
  for (int control = 0; control < 2; ++control) {
    store("system");
    posted_.clear();
    std::vector<TarnLanguage> told;
    std::vector<std::optional<std::string>> storedWhenTold;
    const auto onSelect = [&](TarnLanguage language) {
      told.push_back(language);
      storedWhenTold.push_back(stored());
    };
    const TarnLanguagePicker picker(std::nullopt, TarnLanguage::en, false, onSelect);
    const TarnLanguageMenuButton button(TarnLanguage::en, onSelect);
    const auto& state = control == 0 ? picker.state() : button.state();
    EXPECT_TRUE(state->isFollowingSystem());
    // The tree is a temporary that lives until the end of the whole expression, so the returned
    // reference is still valid when its action runs.
    item(lay(control == 0 ? picker.body() : button.body()), "Português (Portugal) (Portuguese (Portugal))").action();
    EXPECT_EQ(told, (std::vector<TarnLanguage>{TarnLanguage::ptPT}));
    EXPECT_EQ(storedWhenTold, (std::vector<std::optional<std::string>>{"pt-PT"}));
    EXPECT_FALSE(state->isFollowingSystem());
    EXPECT_EQ(posted_, (std::vector<TarnLanguage>{TarnLanguage::ptPT}));
  }
}

// select() is the writing side of the picker's selection and has to do what a menu choice does.
// Returning to the system entry tells the owner English, because the fixture's system language is
// en-US.
TEST_F(TarnLanguagePickerTests, WritingTheSelectionRunsTheSameActions) {
  std::vector<TarnLanguage> told;
  const TarnLanguagePicker picker(std::nullopt, TarnLanguage::en, true, [&](TarnLanguage l) { told.push_back(l); });
  picker.select(TarnLanguageSelection::explicitLanguage(TarnLanguage::ja));
  EXPECT_EQ(stored(), "ja");
  EXPECT_FALSE(picker.selection().isSystem());
  picker.select(TarnLanguageSelection::system());
  EXPECT_EQ(stored(), "system");
  EXPECT_TRUE(picker.selection().isSystem());
  EXPECT_EQ(told, (std::vector<TarnLanguage>{TarnLanguage::ja, TarnLanguage::en}));
}

// The getter is called when the control is made and the result is kept, while each choice goes
// through the setter. After Spanish is chosen the owner holds Spanish but the existing picker
// still says Turkish; a new picker is needed to show the new value.
TEST_F(TarnLanguagePickerTests, BoundControlsReadTheLanguageOnceAndWriteEveryChoice) {
  TarnLanguage owned = TarnLanguage::tr;
  // Both lambdas refer to owned, so it is declared before the controls that keep them.
  const auto get = [&] { return owned; };
  const auto set = [&](TarnLanguage l) { owned = l; };
  const TarnLanguagePicker picker(std::nullopt, get, set, true);
  const TarnLanguageMenuButton button(get, set);
  EXPECT_EQ(picker.language(), TarnLanguage::tr);
  EXPECT_EQ(picker.title(), "Dil");
  EXPECT_EQ(button.language(), TarnLanguage::tr);
  EXPECT_EQ(button.helpText(), "Dil");
  item(lay(picker.body()), "Español (Spanish)").action();
  EXPECT_EQ(owned, TarnLanguage::es);
  EXPECT_EQ(picker.language(), TarnLanguage::tr);  // read once, at creation
  item(lay(button.body()), "Svenska (Swedish)").action();
  EXPECT_EQ(owned, TarnLanguage::sv);
}

// Without its title the picker takes the offered width, held between 190 and 260: an offer of 100
// gives 190, 220 stays 220 and 600 gives 260. With the title it takes the width of its content
// instead and the upper limit does not apply. A given title is used as it stands, and a missing
// one is filled in from the control's language.
TEST_F(TarnLanguagePickerTests, TitleAndWidthLimits) {
  struct Case {
    std::optional<std::string> title;
    TarnLanguage language;
    bool showTitle;
    double offer;
    std::optional<std::string> shownTitle;
    std::optional<double> width;
  };
  const std::vector<Case> cases = {
      {std::nullopt, TarnLanguage::en, true, 600, "Language", std::nullopt},
      {std::nullopt, TarnLanguage::tr, true, 600, "Dil", std::nullopt},
      {"Interface language of the whole suite", TarnLanguage::tr, true, 900, "Interface language of the whole suite",
       std::nullopt},
      {std::nullopt, TarnLanguage::en, false, 100, std::nullopt, 190},
      {std::nullopt, TarnLanguage::en, false, 220, std::nullopt, 220},
      {std::nullopt, TarnLanguage::en, false, 600, std::nullopt, 260},
  };
  for (const Case& c : cases) {
    const TarnLanguagePicker picker(c.title, c.language, c.showTitle, {});
    const LayoutNode laid = lay(picker.body(), {c.offer, 60});
    const auto texts = ViewQuery::texts(laid);
    // The pop-up's own title is the system entry; the picker's title, when shown, comes first.
    if (c.shownTitle) {
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0], *c.shownTitle);
      // With its title the picker is as wide as its content, over 260 when that is long.
      EXPECT_GT(laid.frame.width(), 0);
      EXPECT_LT(laid.frame.width(), c.offer);  // hugging, not filling the offer
      // Of the three titles only the 37-character one passes this test; it makes the picker wider
      // than the limit that holds when no title is shown.
      if (c.shownTitle->size() > 30) {
        EXPECT_GT(laid.frame.width(), 260);
      }
    } else {
      EXPECT_EQ(texts, (std::vector<std::string>{"System Language (English)"}));
      EXPECT_EQ(laid.frame.width(), *c.width) << c.offer;
    }
  }
}

// The state is a copy of the stored preference and not a live view of it. It is read again when
// the control appears, and its observer is called only when the answer differs, so an appearance
// without a change causes no needless redraw.
TEST_F(TarnLanguagePickerTests, AppearingReadsTheStoredPreferenceAgainAndPublishesOnlyAChange) {
  const TarnLanguagePicker picker(std::nullopt, TarnLanguage::en, true, {});
  int published = 0;
  picker.state()->setObserver([&] { ++published; });
  EXPECT_TRUE(picker.state()->isFollowingSystem());
  // Changed elsewhere while the picker is not on screen: the next appearance brings the mark up to date.
  store("fr");
  // Writing to the defaults alone does not reach the state; it stays out of date until the
  // appearance below.
  EXPECT_TRUE(picker.state()->isFollowingSystem());
  ViewAppearance appearance;
  appearance.update(lay(picker.body()));
  EXPECT_FALSE(picker.state()->isFollowingSystem());
  EXPECT_EQ(published, 1);
  // Appearing again with nothing changed publishes nothing.
  appearance.clear();
  // Clearing makes the appearance tracker forget the tree, so the same picker counts as appearing
  // anew and reads the preference again. The count stays at 1 because the answer is still "not
  // following".
  appearance.update(lay(picker.body()));
  EXPECT_EQ(published, 1);

  // The button is made while "fr" is stored, so it starts as not following. The upper-case
  // "SYSTEM" stored next must be recognised when it appears.
  const TarnLanguageMenuButton button(TarnLanguage::fr, {});
  EXPECT_FALSE(button.state()->isFollowingSystem());
  store("SYSTEM");
  ViewAppearance buttonAppearance;
  buttonAppearance.update(lay(button.body()));
  EXPECT_TRUE(button.state()->isFollowingSystem());
}

// One variant of Portuguese and of Chinese has the bare code and the other a longer one, so the
// two stay distinguishable on the chip. The help text uses the control's language where a
// translation exists and is English otherwise.
TEST_F(TarnLanguagePickerTests, TheMenuButtonIsAGlobeAndTheShortCodeInAHuggingCapsule) {
  struct Case {
    TarnLanguage language;
    std::string code, help;
  };
  for (const Case& c :
       {Case{TarnLanguage::en, "EN", "Language"}, Case{TarnLanguage::tr, "TR", "Dil"},
        Case{TarnLanguage::ptBR, "PT", "Language"}, Case{TarnLanguage::ptPT, "PT-PT", "Language"},
        Case{TarnLanguage::zhHans, "ZH", "Language"}, Case{TarnLanguage::zhHant, "ZH-TW", "Language"}}) {
    const LayoutNode laid = lay(TarnLanguageMenuButton(c.language, {}).body(), {400, 60});
    EXPECT_EQ(ViewQuery::texts(laid), (std::vector<std::string>{c.code}));
    const LayoutNode* code = ViewQuery::findText(laid, c.code);
    const LayoutNode* globe = ViewQuery::findSymbol(laid, "globe");
    ASSERT_NE(code, nullptr);
    ASSERT_NE(globe, nullptr);
    EXPECT_EQ(code->font, ViewFont::system(11, 600, ViewFont::Design::rounded));
    EXPECT_EQ(globe->font, ViewFont::system(11, 600));
    EXPECT_EQ(code->foreground, TarnGlassTokens::textPrimary);
    EXPECT_EQ(globe->foreground, TarnGlassTokens::textPrimary);
    // Globe, 4, the code, padded 8 across and 4 down: the width hugs the chip in a wide offer.
    const double codeWidth = 5.5 * static_cast<double>(c.code.size());
    EXPECT_DOUBLE_EQ(laid.frame.width(), 8 + 11 + 4 + codeWidth + 8) << c.code;
    EXPECT_DOUBLE_EQ(code->frame.minX() - globe->frame.maxX(), 4);
    EXPECT_DOUBLE_EQ(globe->frame.minX() - laid.frame.minX(), 8);
    EXPECT_EQ(laid.node->help, c.help);
    const auto capsules = ViewQuery::findAll(laid, [](const LayoutNode& n) {
      return n.node->kind == ViewKind::shape && n.node->shape.kind == ShapeKind::capsule;
    });
    // The chip is two capsules, the fill and then the outline. The indexes below depend on that
    // order in the tree.
    ASSERT_EQ(capsules.size(), 2u);
    EXPECT_EQ(capsules[0]->node->shape.fill, TarnGlassTokens::surface2);
    EXPECT_EQ(capsules[1]->node->shape.stroke, TarnGlassTokens::borderSubtle);
    EXPECT_EQ(capsules[1]->node->shape.lineWidth, 1);
  }
}

// Goes through all languages, so a newly added one is expected to run left to right unless its
// code is put into the list here.
TEST_F(TarnLanguagePickerTests, LayoutDirectionAndLocaleFollowTheLanguage) {
  for (TarnLanguage language : TarnLanguage::allCases()) {
    const std::string code(language.rawValue());
    const bool rtl = code == "ar" || code == "fa" || code == "he";
    EXPECT_EQ(tarnLayoutDirection(language), rtl ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight) << code;
    // Direction and locale are set by two separate wrappers around the text. Reading both from the
    // innermost node shows that they are passed down and that neither wrapper hides the other.
    const LayoutNode laid =
        lay(tarnLocaleEnvironment(tarnContentLayoutDirection(Text("x"), language), language), {100, 20});
    const LayoutNode* text = ViewQuery::findText(laid, "x");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->direction, tarnLayoutDirection(language)) << code;
    EXPECT_EQ(text->environment.locale, code);
  }
}

}  // namespace
}  // namespace tarn
