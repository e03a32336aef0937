// The main menu as the window's menu bar on a real X server (see DesktopTest.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/Shell/MenuItemValidation.h"
#include "Platform/Shell/Responder.h"
#include "Platform/ShellGtk/GtkMenuBar.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"

namespace platform::shell::gtk {
namespace {

using GtkMenuBarTests = DesktopTest;

// Serves as both the target of the menu's entries and their validator. The greetings count shows
// that an action arrived, and the allowed flag lets the test change the answer of validation while
// the menu is in use.
class Greeter final : public Responder, public MenuItemValidation {
 public:
  int greetings = 0;
  bool allowed = false;
  bool respondsToAction(const ShellSelector& action) const override {
    return action == "sayHello:" || action == "forbidden:";
  }
  bool performAction(const ShellSelector& action, const std::any&) override {
    if (action == "sayHello:") ++greetings;
    return true;
  }
  // An entry with any other action passes at once; the forbidden: entry passes only while allowed
  // is true.
  bool validateMenuItem(MenuItem& item) override { return item.action() != "forbidden:" || allowed; }
};

TEST(GtkMenuBarAccelerators, KeyEquivalentsShowAsGtkAccelerators) {
  struct Case {
    std::string key;
    KeyModifierMask mask;
    std::string accelerator;
  };
  // An upper-case N comes out as a lower-case n with Shift spelled out, and the comma becomes its
  // key name. Control comes before Shift or Alt, and an empty key gives an empty accelerator
  // although its mask holds command.
  for (const Case& c : {Case{"q", KeyModifierMask::command, "<Control>q"},
                        Case{"N", KeyModifierMask::command | KeyModifierMask::shift, "<Control><Shift>n"},
                        Case{",", KeyModifierMask::command, "<Control>comma"},
                        Case{"m", KeyModifierMask::command | KeyModifierMask::option, "<Control><Alt>m"},
                        Case{"", KeyModifierMask::command, ""}}) {
    MenuItem item("Item", std::string("act:"), c.key);
    item.setKeyEquivalentModifierMask(c.mask);
    EXPECT_EQ(GtkMenuBar::accelerator(item), c.accelerator) << c.key;
  }
}

TEST_F(GtkMenuBarTests, TheMainMenuIsTheWindowsMenuBarWithValidatedActionsAndKeyEquivalents) {
  Greeter greeter;
  auto main = Menu::make();
  auto file = Menu::make("File");
  auto hello = MenuItem::make("Say Hello", std::string("sayHello:"), "h");
  auto forbidden = MenuItem::make("Forbidden", std::string("forbidden:"));
  hello->setTarget(&greeter);
  forbidden->setTarget(&greeter);
  file->addItem(hello);
  file->addItem(MenuItem::separator());
  file->addItem(forbidden);
  auto fileEntry = MenuItem::make("File");
  fileEntry->setSubmenu(file);
  main->addItem(fileEntry);
  application_.setMainMenu(main);

  auto window = open(ui::Text("With a menu bar").padding(30), {100, 300, 360, 160},
                     WindowStyle::titled | WindowStyle::closable);
  GtkMenuBar* bar = host_->menuBar(*window);
  ASSERT_TRUE(bar);
  ASSERT_TRUE(gtk_widget_get_mapped(bar->widget()));
  GActionGroup* actions = G_ACTION_GROUP(bar->actions());
  // The names are derived from the items themselves, so the test can ask the action group about
  // the two entries without knowing how names are formed.
  const std::string helloAction = GtkMenuBar::actionName(*hello), forbiddenAction = GtkMenuBar::actionName(*forbidden);

  // The key equivalent, with Control for Command.
  press(XK_h, XK_Control_L);
  // The key press travels through the X server, so the loop has to turn until it arrives. The five
  // seconds are a limit, and the wait ends as soon as the count is 1.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return greeter.greetings == 1; }, 5s));

  // Opening the menu validates it: the refused entry's action is disabled, then enabled once allowed.
  greeter.allowed = true;
  // Validates again without opening the menu and leaves the refused entry enabled. From that known
  // state, the disabling checked further down can be put down to the opening.
  bar->refresh();
  EXPECT_TRUE(g_action_group_get_action_enabled(actions, forbiddenAction.c_str()));
  greeter.allowed = false;
  const int barHeight = gtk_widget_get_height(bar->widget());
  // No refresh follows the change of allowed, so only the click can bring the new answer in.
  // Twelve units from the left at half the bar's height lies on File, the bar's single entry.
  clickAt(onScreen(*window, bar->widget(), {12, barHeight / 2.0}));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !g_action_group_get_action_enabled(actions, forbiddenAction.c_str()); }, 5s));
  EXPECT_TRUE(g_action_group_get_action_enabled(actions, helloAction.c_str()));
  // The open menu has its first entry selected; Return chooses it and sends its action.
  GtkMainLoop::runFor(300ms);
  // The key equivalent already raised the count to 1, so the entry chosen from the open menu must
  // bring it to 2.
  press(XK_Return);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return greeter.greetings == 2; }, 5s)) << greeter.greetings;
  // Takes the menu away from the application while greeter, which the entries target by address,
  // still exists.
  application_.setMainMenu(nullptr);
}

}  // namespace
}  // namespace platform::shell::gtk
