#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuDelegate.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/Shell/MenuItemValidation.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"

namespace platform::shell {
namespace {

struct Target : Responder {
  std::vector<ShellSelector> handles;
  std::vector<std::string> performed;
  bool respondsToAction(const ShellSelector& action) const override {
    return std::find(handles.begin(), handles.end(), action) != handles.end();
  }
  bool performAction(const ShellSelector& action, const std::any& sender) override {
    if (!respondsToAction(action)) return false;
    const auto* item = std::any_cast<MenuItem*>(&sender);
    performed.push_back(action + (item ? " from " + (*item)->title() : std::string()));
    return true;
  }
};

struct ValidatingTarget : Target, MenuItemValidation {
  std::set<std::string> disabledTitles;
  int validations = 0;
  bool validateMenuItem(MenuItem& item) override {
    ++validations;
    return disabledTitles.count(item.title()) == 0;
  }
};

struct TextView : NativeView {
  TextView() : NativeView(NativeViewKind::textView) {}
  std::vector<ShellSelector> performed;
  bool respondsToAction(const ShellSelector& action) const override { return action == "copy:"; }
  bool performAction(const ShellSelector& action, const std::any&) override {
    performed.push_back(action);
    return true;
  }
};

struct RecordingMenuDelegate : MenuDelegate {
  std::vector<std::string>* log;
  explicit RecordingMenuDelegate(std::vector<std::string>* log) : log(log) {}
  void menuNeedsUpdate(Menu& menu) override { log->push_back("update " + menu.title()); }
};

TEST(ShellMenuTests, EntriesHaveStableDistinctIdsAndDefaultToACommandShortcutVisibleAndEnabled) {
  auto first = MenuItem::make("Copy", ShellSelector("copy:"), "c");
  auto second = MenuItem::make("Copy", ShellSelector("copy:"), "c");
  const uint64_t id = first->id();
  first->setTitle("Kopyala");
  EXPECT_EQ(first->id(), id);
  EXPECT_NE(first->id(), second->id());
  EXPECT_EQ(first->keyEquivalentModifierMask(), KeyModifierMask::command);
  EXPECT_FALSE(first->isHidden());
  EXPECT_TRUE(first->isEnabled());
  EXPECT_FALSE(first->isSeparator());
  EXPECT_TRUE(MenuItem::separator()->isSeparator());
  EXPECT_TRUE(contains(KeyModifierMask::command | KeyModifierMask::shift, KeyModifierMask::shift));
  EXPECT_FALSE(contains(KeyModifierMask::command, KeyModifierMask::option));
}

TEST(ShellMenuTests, AMenuOwnsItsEntriesAndAnEntryOwnsItsSubmenu) {
  auto bar = Menu::make();
  auto edit = Menu::make("Edit");
  auto holder = MenuItem::make();
  holder->setSubmenu(edit);
  bar->addItem(holder);
  auto& copy = edit->addItem(MenuItem::make("Copy", ShellSelector("copy:"), "c"));
  EXPECT_EQ(copy.menu(), edit.get());
  EXPECT_EQ(edit->supermenu(), bar.get());
  EXPECT_EQ(edit->itemWithTitle("Copy"), &copy);
  EXPECT_EQ(edit->itemWithTitle("Paste"), nullptr);

  // An entry moves when it is added elsewhere.
  auto other = Menu::make("Other");
  other->addItem(edit->items().front());
  EXPECT_EQ(edit->numberOfItems(), 0u);
  EXPECT_EQ(other->item(0).menu(), other.get());
  other->removeAllItems();
  EXPECT_EQ(other->numberOfItems(), 0u);
  bar.reset();
  EXPECT_EQ(edit->supermenu(), nullptr);
}

TEST(ShellMenuTests, ValidationAsksTheTargetOrTheResponderChain) {
  Application app;
  ValidatingTarget validating;
  validating.handles = {"save:"};
  validating.disabledTitles = {"Save As"};
  Target plain;
  plain.handles = {"open:"};
  Window window;
  NativeView content;
  auto* text = static_cast<TextView*>(content.addSubview(std::make_unique<TextView>()));
  window.makeFirstResponder(text);
  window.makeKeyWindow();

  auto withTarget = [](std::string title, std::string action, Responder* target) {
    auto item = MenuItem::make(std::move(title), ShellSelector(std::move(action)));
    item->setTarget(target);
    return item;
  };
  auto withSubmenu = MenuItem::make("Recent");
  withSubmenu->setSubmenu(Menu::make("Recent"));
  struct Case {
    std::shared_ptr<MenuItem> item;
    bool enabled;
  };
  const Case cases[] = {
      {withTarget("Save", "save:", &validating), true},
      {withTarget("Save As", "save:", &validating), false},  // the target's validation decides
      {withTarget("Open", "open:", &plain), true},           // no validation: handling is enough
      {withTarget("Close", "close:", &plain), false},        // the target does not handle it
      {withTarget("Copy", "copy:", nullptr), true},          // the text view in the chain handles it
      {withTarget("Hide", "hide:", nullptr), true},          // the application handles it
      {withTarget("Paste", "paste:", nullptr), false},       // nobody does
      {MenuItem::make("Label"), false},                      // no action
      {withSubmenu, true},                                   // opens a submenu
  };
  auto menu = Menu::make("File");
  for (const Case& c : cases) menu->addItem(c.item);
  menu->open();
  for (const Case& c : cases) EXPECT_EQ(c.item->isEnabled(), c.enabled) << c.item->title();

  // Without automatic enabling the states stay as set.
  menu->setAutoenablesItems(false);
  cases[1].item->setEnabled(true);
  menu->open();
  EXPECT_TRUE(cases[1].item->isEnabled());
}

TEST(ShellMenuTests, TheDelegateRefreshesBeforeValidationWhenTheMenuOpens) {
  Application app;
  std::vector<std::string> log;
  struct Rebuilding : MenuDelegate {
    std::vector<std::string>* log;
    ValidatingTarget* target;
    void menuNeedsUpdate(Menu& menu) override {
      log->push_back("update");
      menu.removeAllItems();
      auto item = MenuItem::make("Fresh", ShellSelector("save:"));
      item->setTarget(target);
      menu.addItem(item);
    }
  };
  ValidatingTarget target;
  target.handles = {"save:"};
  Rebuilding delegate;
  delegate.log = &log;
  delegate.target = &target;
  auto menu = Menu::make("Dynamic");
  menu->addItem(MenuItem::make("Stale"));
  menu->setDelegate(&delegate);
  menu->open();
  ASSERT_EQ(menu->numberOfItems(), 1u);
  EXPECT_EQ(menu->item(0).title(), "Fresh");
  EXPECT_EQ(target.validations, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"update"}));
}

TEST(ShellMenuTests, KeyEquivalentsMatchKeyAndModifiersExactlyAndRunOnlyEnabledVisibleEntries) {
  Application app;
  ValidatingTarget target;
  target.handles = {"undo:", "redo:", "save:", "find:"};
  target.disabledTitles = {"Find"};
  std::vector<std::string> log;
  RecordingMenuDelegate delegate(&log);
  auto bar = Menu::make("bar");
  auto edit = Menu::make("Edit");
  edit->setDelegate(&delegate);
  auto holder = MenuItem::make();
  holder->setSubmenu(edit);
  bar->addItem(holder);
  auto add = [&](const std::string& title, const std::string& action, const std::string& key, KeyModifierMask mask) {
    auto item = MenuItem::make(title, ShellSelector(action), key);
    item->setKeyEquivalentModifierMask(mask);
    item->setTarget(&target);
    edit->addItem(item);
    return item;
  };
  add("Undo", "undo:", "z", KeyModifierMask::command);
  add("Redo", "redo:", "z", KeyModifierMask::command | KeyModifierMask::shift);
  add("Find", "find:", "f", KeyModifierMask::command);
  auto hidden = add("Save", "save:", "s", KeyModifierMask::command);
  hidden->setHidden(true);
  app.setMainMenu(bar);

  struct Case {
    std::string key;
    KeyModifierMask mask;
    bool performed;
  };
  const Case cases[] = {
      {"z", KeyModifierMask::command, true},
      {"z", KeyModifierMask::command | KeyModifierMask::shift, true},
      {"z", KeyModifierMask::command | KeyModifierMask::option, false},
      {"z", KeyModifierMask::none, false},
      {"f", KeyModifierMask::command, false},  // disabled by validation
      {"s", KeyModifierMask::command, false},  // hidden
      {"", KeyModifierMask::command, false},
  };
  for (const Case& c : cases) EXPECT_EQ(app.performKeyEquivalent(c.key, c.mask), c.performed) << c.key;
  EXPECT_EQ(target.performed, (std::vector<std::string>{"undo: from Undo", "redo: from Redo"}));
  // The delegate refreshed the menu before each search that reached it.
  EXPECT_EQ(log.size(), 6u);
  EXPECT_FALSE(Application::shared()->performKeyEquivalent("q", KeyModifierMask::command));
}

TEST(ShellMenuTests, ChoosingAnEntrySendsItsActionWithTheEntryAsSender) {
  Application app;
  Window window;
  NativeView content;
  auto* text = static_cast<TextView*>(content.addSubview(std::make_unique<TextView>()));
  window.makeFirstResponder(text);
  window.makeKeyWindow();
  Target target;
  target.handles = {"open:"};
  auto menu = Menu::make("File");
  auto& open = menu->addItem(MenuItem::make("Open", ShellSelector("open:")));
  open.setTarget(&target);
  auto& copy = menu->addItem(MenuItem::make("Copy", ShellSelector("copy:")));
  auto& label = menu->addItem(MenuItem::make("Label"));
  EXPECT_TRUE(menu->performActionForItem(open));
  EXPECT_TRUE(menu->performActionForItem(copy));
  EXPECT_FALSE(menu->performActionForItem(label));
  EXPECT_EQ(target.performed, (std::vector<std::string>{"open: from Open"}));
  EXPECT_EQ(text->performed, (std::vector<ShellSelector>{"copy:"}));
}

TEST(ShellMenuTests, WithoutAnApplicationOnlyTheEntrysOwnTargetIsReached) {
  ASSERT_EQ(Application::shared(), nullptr);
  Target target;
  target.handles = {"open:"};
  auto menu = Menu::make("File");
  auto& open = menu->addItem(MenuItem::make("Open", ShellSelector("open:"), "o"));
  open.setTarget(&target);
  auto& copy = menu->addItem(MenuItem::make("Copy", ShellSelector("copy:"), "c"));
  menu->open();
  EXPECT_TRUE(open.isEnabled());
  EXPECT_FALSE(copy.isEnabled());
  EXPECT_TRUE(menu->performKeyEquivalent("o", KeyModifierMask::command));
  EXPECT_FALSE(menu->performKeyEquivalent("c", KeyModifierMask::command));
  EXPECT_EQ(target.performed, (std::vector<std::string>{"open: from Open"}));
}

}  // namespace
}  // namespace platform::shell
