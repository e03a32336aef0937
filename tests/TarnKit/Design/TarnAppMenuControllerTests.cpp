/*
 * Builds menu bars through the controller and checks them as text lines, by opening menus, by
 * sending shortcuts through the application and by performing entries directly. The fixture holds
 * the language, the application, a window and a text view, and the controller's closures read that
 * state when they are called. A test therefore changes a variable first and then opens or
 * validates a menu to see the effect. Shortcuts are looked up in the application's main menu, so
 * tests that send them install the controller's bar beforehand.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"
#include "TarnKit/Design/TarnAppMenuController.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::shell::Application;
using platform::shell::KeyModifierMask;
using platform::shell::Menu;
using platform::shell::MenuItem;
using platform::shell::NativeView;
using platform::shell::NativeViewKind;
using platform::shell::Window;

// A text view that handles the standard edit commands and records them.
struct EditingTextView : NativeView {
  EditingTextView() : NativeView(NativeViewKind::textView) {}
  std::vector<std::string> performed;
  // Claims just these six commands, so the responder chain finds no taker for them when this view
  // is not focused; a "duplicate:" would not be taken here either.
  bool respondsToAction(const std::string& action) const override {
    return action == "undo:" || action == "redo:" || action == "cut:" || action == "copy:" || action == "paste:" ||
           action == "selectAll:";
  }
  bool performAction(const std::string& action, const std::any&) override {
    performed.push_back(action);
    return true;
  }
};

// Writes the modifiers in a fixed order whatever the mask's order, so option and command with "h"
// always give "opt+cmd+h". An entry without a key gives an empty text even if its mask is set, so
// the mask of such an entry has to be checked on the item itself.
std::string modifiersText(const MenuItem& item) {
  if (item.keyEquivalent().empty()) return "";
  std::string text;
  const KeyModifierMask mask = item.keyEquivalentModifierMask();
  if (platform::shell::contains(mask, KeyModifierMask::control)) text += "ctrl+";
  if (platform::shell::contains(mask, KeyModifierMask::option)) text += "opt+";
  if (platform::shell::contains(mask, KeyModifierMask::shift)) text += "shift+";
  if (platform::shell::contains(mask, KeyModifierMask::command)) text += "cmd+";
  return text + item.keyEquivalent();
}

// One line per entry: "title | shortcut | action | kit" (kit when the controller is the target), "---" for a
// divider, with "(hidden)" for a hidden one.
std::vector<std::string> describe(const Menu& menu, const TarnAppMenuController& controller) {
  std::vector<std::string> lines;
  for (const auto& item : menu.items()) {
    if (item->isSeparator()) {
      lines.push_back(item->isHidden() ? "--- (hidden)" : "---");
      continue;
    }
    // A missing shortcut or action leaves its column empty but keeps the bars, as in "Show All |
    // | unhideAllApplications:" with two spaces between them.
    std::string line = item->title() + " | " + modifiersText(*item) + " | " + item->action().value_or("");
    if (item->target() == &controller) line += " | kit";
    if (item->isHidden()) line += " (hidden)";
    lines.push_back(line);
  }
  return lines;
}

// Keeps the state that the controllers' closures refer to. Each test makes its controllers as
// locals, so they are gone before the fixture members they read.
class TarnAppMenuControllerTests : public strevio::test::LocalizedTextTest {
 protected:
  // Each default stands for a feature left out, so a test names just the arguments up to the one
  // it is about. The language closure reads language_ at every call, which lets a test switch
  // language by assignment after the controller is built.
  std::unique_ptr<TarnAppMenuController> make(std::function<void()> onOpenSettings = {},
                                              TarnMenuElement::Title settingsTitle = {},
                                              std::vector<TarnMenuElement> file = {},
                                              std::optional<TarnEditMenuOverrides> overrides = std::nullopt,
                                              std::vector<TarnCustomMenu> custom = {}, std::string closeKey = "w",
                                              KeyModifierMask closeModifiers = KeyModifierMask::command) {
    auto controller = std::make_unique<TarnAppMenuController>(
        "Lumen", [this] { return language_; }, std::move(settingsTitle), std::move(onOpenSettings), std::move(file),
        std::move(overrides), std::move(custom), std::move(closeKey), closeModifiers);
    // Records the address in place of opening it, so the feedback test can compare it as text.
    controller->setFeedbackOpener([this](const platform::Url& url) { opened_.push_back(url.absoluteString()); });
    return controller;
  }
  // The index shifts with the menus present: Edit is 1 in a bare bar, but File takes 1 and Edit
  // moves to 2 once there are file entries. Without File, the first custom menu is 2.
  static Menu& topMenu(const TarnAppMenuController& controller, std::size_t index) {
    return *controller.mainMenu()->item(index).submenu();
  }
  // Reads the submenus' titles because the bar's own items have empty ones.
  static std::vector<std::string> topTitles(const TarnAppMenuController& controller) {
    std::vector<std::string> titles;
    for (const auto& item : controller.mainMenu()->items()) titles.push_back(item->submenu()->title());
    return titles;
  }
  // The key window with a text view being edited as its first responder.
  void focusText() {
    window_.makeFirstResponder(text_);
    window_.makeKeyWindow();
  }
  // The window stays key but has no first responder, so commands sent along the chain find no text
  // view.
  void focusElsewhere() {
    window_.makeFirstResponder(nullptr);
    window_.makeKeyWindow();
  }

  TarnLanguage language_ = TarnLanguage::en;
  std::vector<std::string> opened_;
  Application app_;
  Window window_;
  NativeView content_;
  // A borrowed pointer: content_ owns the view. It must stay declared after content_, since its
  // initializer adds the view to it.
  EditingTextView* text_ = static_cast<EditingTextView*>(content_.addSubview(std::make_unique<EditingTextView>()));
};

// The first description is taken before any opening, so the entries must already be complete when
// the controller is built. The second shows that the same menu is relabelled in place, with
// shortcuts and actions unchanged.
TEST_F(TarnAppMenuControllerTests, TheApplicationMenuInEnglishAndTurkish) {
  int settingsOpened = 0;
  auto controller = make([&] { ++settingsOpened; });
  EXPECT_EQ(controller->mainMenu()->title(), "");
  EXPECT_EQ(controller->mainMenu()->delegate(), nullptr);
  Menu& appMenu = topMenu(*controller, 0);
  EXPECT_EQ(appMenu.title(), "Lumen");
  EXPECT_EQ(appMenu.delegate(), controller.get());
  EXPECT_EQ(describe(appMenu, *controller), (std::vector<std::string>{
                                                "Settings\u2026 | cmd+, | handleMenuAction: | kit",
                                                "---",
                                                "Send Feedback & Ideas\u2026 |  | handleMenuAction: | kit",
                                                "---",
                                                "Hide Lumen | cmd+h | hide:",
                                                "Hide Others | opt+cmd+h | hideOtherApplications:",
                                                "Show All |  | unhideAllApplications:",
                                                "---",
                                                "Quit Lumen | cmd+q | terminate:",
                                            }));
  language_ = TarnLanguage::tr;
  // Assigning language_ touches no menu; it is the opening that makes the delegate fetch the
  // titles again.
  appMenu.open();
  EXPECT_EQ(appMenu.title(), "Lumen");
  EXPECT_EQ(describe(appMenu, *controller), (std::vector<std::string>{
                                                "Ayarlar\u2026 | cmd+, | handleMenuAction: | kit",
                                                "---",
                                                "Geri Bildirim & Fikir G\u00f6nder\u2026 |  | handleMenuAction: | kit",
                                                "---",
                                                "Lumen Uygulamas\u0131n\u0131 Gizle | cmd+h | hide:",
                                                "Di\u011ferlerini Gizle | opt+cmd+h | hideOtherApplications:",
                                                "T\u00fcm\u00fcn\u00fc G\u00f6ster |  | unhideAllApplications:",
                                                "---",
                                                "Lumen Uygulamas\u0131ndan \u00c7\u0131k | cmd+q | terminate:",
                                            }));
  app_.setMainMenu(controller->mainMenu());
  // Goes from the shortcut through the bar to the controller and on to the closure given to
  // make().
  EXPECT_TRUE(app_.performKeyEquivalent(",", KeyModifierMask::command));
  EXPECT_EQ(settingsOpened, 1);
}

TEST_F(TarnAppMenuControllerTests, ASettingsTitleCountsOnlyWithTheSettingsAction) {
  auto without = make({}, [] { return std::string("Preferences"); });
  EXPECT_EQ(describe(topMenu(*without, 0), *without).front(),
            "Send Feedback & Ideas\u2026 |  | handleMenuAction: | kit");
  // The full menu has nine entries; without a settings action both Settings and the divider below
  // it are gone, which leaves seven.
  EXPECT_EQ(topMenu(*without, 0).numberOfItems(), 7u);
  auto with = make([] {}, [this] { return std::string(language_ == TarnLanguage::tr ? "Tercihler" : "Preferences"); });
  EXPECT_EQ(topMenu(*with, 0).item(0).title(), "Preferences");
  language_ = TarnLanguage::tr;
  topMenu(*with, 0).open();
  EXPECT_EQ(topMenu(*with, 0).item(0).title(), "Tercihler");
}

// Custom menus sit between Edit and Window in the order given, and appear even with no elements,
// whereas File needs at least one entry.
TEST_F(TarnAppMenuControllerTests, TheTopLevelMenusComeInTheirOrderAndFileOnlyWithEntries) {
  auto bare = make();
  EXPECT_EQ(topTitles(*bare), (std::vector<std::string>{"Lumen", "Edit", "Window"}));
  auto full = make(
      {}, {},
      {TarnMenuElement::item([] { return std::string("New"); }, "n", KeyModifierMask::command, {}, {}, false, [] {})},
      std::nullopt,
      {TarnCustomMenu("Tools", {}),
       TarnCustomMenu([this] { return std::string(language_ == TarnLanguage::tr ? "G\u00f6r" : "Look"); }, {})});
  EXPECT_EQ(topTitles(*full), (std::vector<std::string>{"Lumen", "File", "Edit", "Tools", "Look", "Window"}));
  for (const auto& item : full->mainMenu()->items()) {
    EXPECT_EQ(item->title(), "");
    EXPECT_EQ(item->submenu()->delegate(), full.get());
  }
  EXPECT_EQ(full->windowsMenu(), full->mainMenu()->items().back()->submenu());

  language_ = TarnLanguage::tr;
  // Each menu refreshes its own title when it opens, so all of them are opened before the titles
  // are read. "Tools" came as a plain string and stays as it is, while "Look" came as a closure
  // and follows the language.
  for (const auto& item : full->mainMenu()->items()) item->submenu()->open();
  EXPECT_EQ(topTitles(*full),
            (std::vector<std::string>{"Lumen", "Dosya", "D\u00fczen", "Tools", "G\u00f6r", "Pencere"}));
}

// The close shortcut is set by the caller and the other entries keep theirs. An empty key means no
// shortcut at all, and the modifiers passed with it are then dropped.
TEST_F(TarnAppMenuControllerTests, TheWindowMenuAndItsCloseShortcut) {
  auto controller = make({}, {}, {}, std::nullopt, {}, "w", KeyModifierMask::command | KeyModifierMask::shift);
  EXPECT_EQ(controller->windowsMenu()->title(), "Window");
  EXPECT_EQ(describe(*controller->windowsMenu(), *controller),
            (std::vector<std::string>{
                "Minimize | cmd+m | performMiniaturize:", "Close Window | shift+cmd+w | performClose:", "---",
                "Bring All to Front |  | arrangeInFront:"}));
  auto noShortcut = make({}, {}, {}, std::nullopt, {}, "", KeyModifierMask::control);
  const MenuItem& close = noShortcut->windowsMenu()->item(1);
  EXPECT_EQ(close.keyEquivalent(), "");
  // The control mask was passed to make() with an empty key, so finding it here would mean it had
  // been applied regardless.
  EXPECT_NE(close.keyEquivalentModifierMask(), KeyModifierMask::control);
  language_ = TarnLanguage::tr;
  noShortcut->windowsMenu()->open();
  EXPECT_EQ(describe(*noShortcut->windowsMenu(), *noShortcut),
            (std::vector<std::string>{
                "K\u00fc\u00e7\u00fclt | cmd+m | performMiniaturize:", "Pencereyi Kapat |  | performClose:", "---",
                "T\u00fcm\u00fcn\u00fc \u00d6ne Getir |  | arrangeInFront:"}));
}

TEST_F(TarnAppMenuControllerTests, TheStandardEditMenuAndItsTurkishLabels) {
  // None of these lines ends in "kit": the controller is not the target, and the actions travel
  // along the responder chain. The same list serves all three controllers below.
  const std::vector<std::string> standard{
      "Undo | cmd+z | undo:",   "Redo | shift+cmd+z | redo:",     "---", "Cut | cmd+x | cut:", "Copy | cmd+c | copy:",
      "Paste | cmd+v | paste:", "Select All | cmd+a | selectAll:"};
  auto none = make();
  EXPECT_EQ(describe(topMenu(*none, 1), *none), standard);
  // Empty overrides, and enablers without their actions, change nothing.
  auto empty = make({}, {}, {}, TarnEditMenuOverrides{});
  EXPECT_EQ(describe(topMenu(*empty, 1), *empty), standard);
  auto enablersOnly =
      make({}, {}, {}, TarnEditMenuOverrides{.canUndo = [] { return false; }, .canRedo = [] { return false; }});
  EXPECT_EQ(describe(topMenu(*enablersOnly, 1), *enablersOnly), standard);

  language_ = TarnLanguage::tr;
  // This controller was built while the language was English, so the Turkish labels below come
  // from this opening.
  topMenu(*none, 1).open();
  EXPECT_EQ(topMenu(*none, 1).title(), "D\u00fczen");
  EXPECT_EQ(describe(topMenu(*none, 1), *none),
            (std::vector<std::string>{
                "Geri Al | cmd+z | undo:", "Yinele | shift+cmd+z | redo:", "---",
                "Kes | cmd+x | cut:", "Kopyala | cmd+c | copy:", "Yap\u0131\u015ft\u0131r | cmd+v | paste:",
                "T\u00fcm\u00fcn\u00fc Se\u00e7 | cmd+a | selectAll:"}));
}

TEST_F(TarnAppMenuControllerTests, StandardEditCommandsAreValidatedAndSentAlongTheResponderChain) {
  auto controller = make();
  app_.setMainMenu(controller->mainMenu());
  Menu& edit = topMenu(*controller, 1);
  focusElsewhere();
  edit.open();
  // Without a first responder no object answers the edit actions, so validation at opening
  // disables all of the entries.
  for (const auto& item : edit.items()) EXPECT_FALSE(item->isEnabled()) << item->title();
  focusText();
  edit.open();
  // Separators count as disabled even now, hence the comparison with isSeparator() rather than a
  // plain check for true.
  for (const auto& item : edit.items()) EXPECT_EQ(item->isEnabled(), !item->isSeparator()) << item->title();
  EXPECT_TRUE(app_.performKeyEquivalent("c", KeyModifierMask::command));
  // Undo and Redo share the key "z", so the mask alone must pick the entry; a match on the key
  // only would log "undo:" here.
  EXPECT_TRUE(app_.performKeyEquivalent("z", KeyModifierMask::command | KeyModifierMask::shift));
  EXPECT_EQ(text_->performed, (std::vector<std::string>{"copy:", "redo:"}));
  // The application's own commands reach it the same way.
  EXPECT_TRUE(app_.performKeyEquivalent("h", KeyModifierMask::command));
  EXPECT_TRUE(app_.isHidden());
}

// Sends the same seven shortcuts twice, first with the text view focused and then without it. The
// two logs, ran and text_->performed, show which side handled each one.
TEST_F(TarnAppMenuControllerTests, OverriddenEditCommandsYieldToTheTextBeingEdited) {
  std::vector<std::string> ran;
  bool canUndo = false;
  // The values go by position: undo, canUndo, redo, canRedo, cut, copy, paste, duplicate,
  // selectAll. The nullptr is canRedo, left out on purpose for the check on Redo below, and
  // canUndo is captured by reference so the test can flip it later.
  TarnEditMenuOverrides overrides{[&] { ran.push_back("undo"); },     [&] { return canUndo; },
                                  [&] { ran.push_back("redo"); },     nullptr,
                                  [&] { ran.push_back("cut"); },      [&] { ran.push_back("copy"); },
                                  [&] { ran.push_back("paste"); },    [&] { ran.push_back("duplicate"); },
                                  [&] { ran.push_back("selectAll"); }};
  auto controller = make({}, {}, {}, overrides);
  app_.setMainMenu(controller->mainMenu());
  Menu& edit = topMenu(*controller, 1);
  EXPECT_EQ(describe(edit, *controller),
            (std::vector<std::string>{
                "Undo | cmd+z | handleMenuAction: | kit", "Redo | shift+cmd+z | handleMenuAction: | kit", "---",
                "Cut | cmd+x | handleMenuAction: | kit", "Copy | cmd+c | handleMenuAction: | kit",
                "Paste | cmd+v | handleMenuAction: | kit", "Duplicate | cmd+d | handleMenuAction: | kit",
                "Select All | cmd+a | handleMenuAction: | kit"}));

  // Typing: Undo is enabled although canUndo() is false, and goes to the text view.
  focusText();
  edit.open();
  EXPECT_TRUE(edit.item(0).isEnabled());
  struct Key {
    std::string key;
    KeyModifierMask mask;
  };
  // Listed in the order of the menu's entries, so the expected logs below read from top to bottom.
  // Of the seven, six reach the text view while it is focused and "d" runs its override.
  const Key keys[] = {{"z", KeyModifierMask::command}, {"z", KeyModifierMask::command | KeyModifierMask::shift},
                      {"x", KeyModifierMask::command}, {"c", KeyModifierMask::command},
                      {"v", KeyModifierMask::command}, {"d", KeyModifierMask::command},
                      {"a", KeyModifierMask::command}};
  for (const Key& key : keys) EXPECT_TRUE(app_.performKeyEquivalent(key.key, key.mask)) << key.key;
  EXPECT_EQ(text_->performed, (std::vector<std::string>{"undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"duplicate"}));  // never yields to the text

  // Elsewhere: Undo follows canUndo(), Redo without canRedo is always enabled, and the overrides run.
  ran.clear();
  // Both logs are emptied so that the second round is not mixed up with the first.
  text_->performed.clear();
  focusElsewhere();
  edit.open();
  EXPECT_FALSE(edit.item(0).isEnabled());
  EXPECT_TRUE(edit.item(1).isEnabled());
  // A disabled entry does not take its shortcut, so the call reports false and the undo override
  // is not run; ran would otherwise start with an extra "undo".
  EXPECT_FALSE(app_.performKeyEquivalent("z", KeyModifierMask::command));
  canUndo = true;
  edit.open();
  EXPECT_TRUE(edit.item(0).isEnabled());
  for (const Key& key : keys) EXPECT_TRUE(app_.performKeyEquivalent(key.key, key.mask)) << key.key;
  EXPECT_EQ(ran, (std::vector<std::string>{"undo", "redo", "cut", "copy", "paste", "duplicate", "selectAll"}));
  EXPECT_TRUE(text_->performed.empty());
}

// Covers the cases where the answer is no: nothing focused yet, a first responder of another kind,
// and a text view in a window that is not key.
TEST_F(TarnAppMenuControllerTests, TheFocusTestWantsATextViewAsTheKeyWindowsFirstResponder) {
  EXPECT_FALSE(TarnAppMenuController::isTextInputFocused());
  focusText();
  EXPECT_TRUE(TarnAppMenuController::isTextInputFocused());
  NativeView* field = content_.addSubview(std::make_unique<NativeView>(NativeViewKind::textField));
  window_.makeFirstResponder(field);
  // A text field as first responder does not count; the test is for the text view kind.
  EXPECT_FALSE(TarnAppMenuController::isTextInputFocused());
  focusText();
  Window other;
  other.makeKeyWindow();
  // The text view is still the first responder of window_, but the other window has become key,
  // and just the key window is asked.
  EXPECT_FALSE(TarnAppMenuController::isTextInputFocused());
}

// Every closure captures a local by reference, so the test steers the entries by assigning to
// these variables and then checks which of them opening refreshes and which validation alone does.
TEST_F(TarnAppMenuControllerTests, ElementsFollowTheirClosuresAtOpeningAndValidation) {
  bool enabled = true, hidden = true, dividerHidden = true;
  std::string name = "Export";
  int exported = 0;
  // The arguments of item() are title, key, modifiers, enabled check, hidden check, whether to
  // skip the entry while text is edited, and action. A null check means enabled and visible.
  std::vector<TarnMenuElement> file{
      TarnMenuElement::item([&] { return name; }, "e", KeyModifierMask::command | KeyModifierMask::shift,
                            [&] { return enabled; }, nullptr, false, [&] { ++exported; }),
      TarnMenuElement::divider([&] { return dividerHidden; }),
      TarnMenuElement::item([] { return std::string("Rename"); }, "", KeyModifierMask::control, nullptr,
                            [&] { return hidden; }, false, [] {}),
      TarnMenuElement::item([] { return std::string("Insert Date"); }, "", KeyModifierMask::command, nullptr, nullptr,
                            true, [] {}),
      TarnMenuElement::divider(),
  };
  auto controller = make({}, {}, file);
  app_.setMainMenu(controller->mainMenu());
  Menu& menu = topMenu(*controller, 1);
  EXPECT_EQ(describe(menu, *controller),
            (std::vector<std::string>{"Export | shift+cmd+e | handleMenuAction: | kit", "--- (hidden)",
                                      "Rename |  | handleMenuAction: | kit (hidden)",
                                      "Insert Date |  | handleMenuAction: | kit", "---"}));
  EXPECT_EQ(menu.item(2).keyEquivalentModifierMask(), KeyModifierMask::command);  // no key: modifiers not applied
  focusElsewhere();
  menu.open();
  EXPECT_TRUE(menu.item(0).isEnabled());
  // Rename has no enabled check of its own; it is disabled because it is hidden.
  EXPECT_FALSE(menu.item(2).isEnabled());
  EXPECT_TRUE(menu.item(3).isEnabled());
  focusText();
  menu.open();
  EXPECT_FALSE(menu.item(3).isEnabled());  // skipped while text is edited

  enabled = false;
  hidden = false;
  dividerHidden = false;
  name = "Export As";
  // Validation alone relabels, unhides and re-enables the controller's entries.
  EXPECT_FALSE(controller->validateMenuItem(menu.item(0)));
  EXPECT_EQ(menu.item(0).title(), "Export As");
  EXPECT_TRUE(controller->validateMenuItem(menu.item(2)));
  EXPECT_FALSE(menu.item(2).isHidden());
  EXPECT_TRUE(menu.item(1).isHidden());  // dividers refresh at opening
  menu.open();
  EXPECT_FALSE(menu.item(1).isHidden());
  EXPECT_FALSE(menu.item(0).isEnabled());
  EXPECT_FALSE(app_.performKeyEquivalent("e", KeyModifierMask::command | KeyModifierMask::shift));
  enabled = true;
  // No opening comes between setting enabled and this shortcut, so the shortcut itself must
  // validate the entry afresh. If it relied on the state left by the last opening, Export would
  // still be disabled.
  EXPECT_TRUE(app_.performKeyEquivalent("e", KeyModifierMask::command | KeyModifierMask::shift));
  EXPECT_EQ(exported, 1);
  hidden = true;
  menu.open();
  EXPECT_TRUE(menu.item(2).isHidden());
  EXPECT_FALSE(menu.item(2).isEnabled());
  // An entry the controller has no binding for validates as enabled and does nothing.
  MenuItem stranger("Stranger");
  EXPECT_TRUE(controller->validateMenuItem(stranger));
  // Reports true although nothing ran: the action name is recognised, but the item has no closure
  // tied to it.
  EXPECT_TRUE(controller->performAction("handleMenuAction:", std::any(&stranger)));
}

// Guards against records piling up. Each rebuild makes new items with their own bindings and
// checks, so those of the replaced items have to be dropped, or the counts would grow with every
// opening.
TEST_F(TarnAppMenuControllerTests, ASubmenuIsRebuiltAtEachOpeningAndKeepsOnlyItsCurrentRecords) {
  int generation = 0;
  std::vector<TarnMenuElement> custom{
      TarnMenuElement::submenu([&] { return "Recent " + std::to_string(generation); },
                               [&] {
                                 std::vector<TarnMenuElement> items;
                                 // Gives one to three documents, as generation % 3 is 0, 1 or 2.
                                 // Each brings one item and one divider with a hidden check, so
                                 // both kinds of record rise and fall with the number of
                                 // documents.
                                 for (int i = 0; i <= generation % 3; ++i) {
                                   items.push_back(TarnMenuElement::item([i] { return "Doc " + std::to_string(i); }, "",
                                                                         {}, nullptr, nullptr, false, [] {}));
                                   items.push_back(TarnMenuElement::divider([] { return false; }));
                                 }
                                 // A nested submenu is made anew at each build, so its title and
                                 // builder records must be swapped, not added; this is what keeps
                                 // those three counts level.
                                 items.push_back(
                                     TarnMenuElement::submenu([] { return std::string("Deeper"); },
                                                              [] { return std::vector{TarnMenuElement::divider()}; }));
                                 return items;
                               }),
  };
  auto controller = make({}, {}, {}, std::nullopt, {TarnCustomMenu("Go", custom)});
  Menu& go = topMenu(*controller, 2);
  MenuItem& entry = go.item(0);
  // An entry that opens a submenu has no action or shortcut of its own.
  EXPECT_EQ(entry.action(), std::nullopt);
  EXPECT_EQ(entry.keyEquivalent(), "");
  Menu& recent = *entry.submenu();
  EXPECT_EQ(recent.title(), "Recent 0");
  EXPECT_EQ(recent.delegate(), controller.get());
  // Taken while the submenu still holds its first build, with generation 0 and one document. The
  // later differences are therefore docs - 1 and not docs.
  const auto start = controller->recordCounts();
  for (int opening = 1; opening <= 10; ++opening) {
    generation = opening;
    // Opening the parent relabels the entry, while the submenu's contents are rebuilt when it is
    // opened itself, so both are opened in turn.
    go.open();
    EXPECT_EQ(entry.title(), "Recent " + std::to_string(opening));
    recent.open();
    EXPECT_EQ(recent.title(), "Recent " + std::to_string(opening));
    // For opening 2 this is 3 documents, so 7 entries and 2 more records than at the start; for
    // opening 3 it is 1 document, 3 entries and no difference. The count going down again is what
    // shows that old records are removed.
    const std::size_t docs = static_cast<std::size_t>(opening % 3) + 1;
    ASSERT_EQ(recent.numberOfItems(), 2 * docs + 1);
    const auto counts = controller->recordCounts();
    EXPECT_EQ(counts.itemBindings - start.itemBindings, docs - 1);
    EXPECT_EQ(counts.hiddenChecks - start.hiddenChecks, docs - 1);
    EXPECT_EQ(counts.titleUpdaters, start.titleUpdaters);
    EXPECT_EQ(counts.menuTitleUpdaters, start.menuTitleUpdaters);
    EXPECT_EQ(counts.dynamicSubmenuBuilders, start.dynamicSubmenuBuilders);
  }
}

TEST_F(TarnAppMenuControllerTests, TheLanguageSubmenuSwitchesTheKitsLanguageAndRelabelsAtTheNextOpening) {
  std::vector<TarnLanguage> selected;
  auto controller =
      make({}, {}, {}, std::nullopt,
           {TarnCustomMenu([this] { return tarnText("View", "G\u00f6r\u00fcn\u00fcm", language_); },
                           {TarnMenuElement::languageSubmenu([] { return TarnLanguage::current(); },
                                                             [&](TarnLanguage l) { selected.push_back(l); })})});
  // The controller takes its language from language_ and not from the kit's store, so the test
  // copies the store's value over, here and again after the switch.
  language_ = TarnLanguage::current();
  Menu& view = topMenu(*controller, 2);
  Menu& languages = *view.item(0).submenu();
  EXPECT_EQ(view.item(0).title(), "Language");
  ASSERT_EQ(languages.numberOfItems(), 39u);
  const auto& sorted = TarnLanguage::sortedCases();
  // The position in the sorted list, not in the menu. Two entries come before the languages, so
  // the one at position 0 is item 2, hence the + 2 below.
  const auto turkish =
      static_cast<std::size_t>(std::find(sorted.begin(), sorted.end(), TarnLanguage::tr) - sorted.begin());
  languages.open();
  EXPECT_TRUE(languages.item(turkish + 2).isEnabled());
  // Performing the entry does two things, checked separately: it calls the closure with the
  // language and it changes TarnLanguage::current().
  EXPECT_TRUE(languages.performActionForItem(languages.item(turkish + 2)));
  EXPECT_EQ(selected, (std::vector<TarnLanguage>{TarnLanguage::tr}));
  EXPECT_EQ(TarnLanguage::current(), TarnLanguage::tr);
  language_ = TarnLanguage::current();

  // Nothing changes until a menu opens.
  EXPECT_EQ(topMenu(*controller, 1).title(), "Edit");
  for (const auto& item : controller->mainMenu()->items()) item->submenu()->open();
  EXPECT_EQ(topTitles(*controller),
            (std::vector<std::string>{"Lumen", "D\u00fczen", "G\u00f6r\u00fcn\u00fcm", "Pencere"}));
  EXPECT_EQ(view.item(0).title(), "Dil");
  languages.open();
  EXPECT_EQ(languages.item(turkish + 2).title(), "\u2713 T\u00fcrk\u00e7e (Turkish)");
  // The entry for the system language keeps naming English after Turkish is chosen; only its label
  // is translated.
  EXPECT_EQ(languages.item(0).title(), "Sistem Dili (English)");
}

TEST_F(TarnAppMenuControllerTests, TheFeedbackEntryOpensTheFeaturePageForTheAppAndLanguage) {
  auto controller = make();
  // Set after the controller is built and with no menu opened, so the address must take the
  // language at the moment the entry is performed.
  language_ = TarnLanguage::de;
  // Item 0 is the feedback entry here, because make() was given no settings action.
  EXPECT_TRUE(topMenu(*controller, 0).performActionForItem(topMenu(*controller, 0).item(0)));
  const auto expected = TarnFeedbackService::webFeedbackURL("Lumen", TarnAppVersion{"1.0.0", "100"},
                                                            TarnFeedbackKind::feature, TarnLanguage::de, std::nullopt);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(opened_, (std::vector<std::string>{expected->absoluteString()}));
  // The expected address comes from the same service the controller uses, so these two checks pin
  // parts of the text independently of it.
  EXPECT_NE(opened_.front().find("type=feature"), std::string::npos);
  EXPECT_NE(opened_.front().find("app=lumen"), std::string::npos);
}

TEST_F(TarnAppMenuControllerTests, EntryPointsDoNothingOffTheControllersThread) {
  int runs = 0;
  auto controller = make(
      {}, {},
      {TarnMenuElement::item([] { return std::string("Run"); }, "", {}, nullptr, nullptr, false, [&] { ++runs; })});
  Menu& file = topMenu(*controller, 1);
  // Makes a refresh visible: had menuNeedsUpdate() run its work on the other thread, the title
  // would have turned to "Dosya".
  language_ = TarnLanguage::tr;
  // Starts as true so that the false below must come from validateMenuItem() itself.
  bool validated = true;
  // Joined before anything is checked, so reading validated and runs afterwards cannot race with
  // the thread.
  std::thread([&] {
    validated = controller->validateMenuItem(file.item(0));
    controller->menuNeedsUpdate(file);
    controller->performAction("handleMenuAction:", std::any(&file.item(0)));
  }).join();
  EXPECT_FALSE(validated);
  EXPECT_EQ(file.title(), "File");
  EXPECT_EQ(runs, 0);
  // The same entry works from the controller's own thread, which shows that it was the thread, not
  // the entry, that stopped the action.
  EXPECT_TRUE(file.performActionForItem(file.item(0)));
  EXPECT_EQ(runs, 1);
}

TEST_F(TarnAppMenuControllerTests, MenusThatOutliveTheControllerNoLongerReachIt) {
  auto controller = make([] {});
  // This share keeps the menus alive after the controller is destroyed.
  std::shared_ptr<Menu> bar = controller->mainMenu();
  app_.setMainMenu(bar);
  controller.reset();
  Menu& appMenu = *bar->item(0).submenu();
  // The controller has to clear itself from its menus as it goes, both as delegate and as target;
  // a pointer left behind would dangle and be used by the opening below.
  EXPECT_EQ(appMenu.delegate(), nullptr);
  EXPECT_EQ(appMenu.item(0).target(), nullptr);
  appMenu.open();
  // The Settings entry is still in the bar with its shortcut, but it has no target now and nothing
  // else answers its action.
  EXPECT_FALSE(app_.performKeyEquivalent(",", KeyModifierMask::command));
}

}  // namespace
}  // namespace tarn
