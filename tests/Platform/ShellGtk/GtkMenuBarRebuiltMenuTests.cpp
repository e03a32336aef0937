// A menu bar whose entries another bar over the same main menu had rebuilt (a delegate that makes a submenu's
// entries afresh each time it opens, as the language menu does), on a real X server (see DesktopTest.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuDelegate.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/Shell/Responder.h"
#include "Platform/ShellGtk/GtkMenuBar.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"

namespace platform::shell::gtk {
namespace {

using GtkMenuBarRebuiltMenuTests = DesktopTest;

// Records the title of every entry chosen.
class Chooser final : public Responder {
 public:
  std::vector<std::string> chosen;
  bool respondsToAction(const ShellSelector& action) const override { return action == "choose:"; }
  bool performAction(const ShellSelector&, const std::any& sender) override {
    if (const auto* item = std::any_cast<MenuItem*>(&sender)) chosen.push_back((*item)->title());
    return true;
  }
};

// Makes the submenu's entries afresh every time it opens.
class Remaker final : public MenuDelegate {
 public:
  explicit Remaker(Chooser& chooser) : chooser_(chooser) {}
  void menuNeedsUpdate(Menu& menu) override {
    menu.removeAllItems();
    for (const char* title : {"One", "Two"}) {
      auto item = MenuItem::make(title, std::string("choose:"));
      item->setTarget(&chooser_);
      menu.addItem(item);
    }
  }

 private:
  Chooser& chooser_;
};

// The action of the bar's entry with the title, none when it shows none.
std::string actionOf(GMenuModel* model, const std::string& title) {
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    char* label = nullptr;
    char* action = nullptr;
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
    std::string found = label && action && title == label ? action : "";
    g_free(label);
    g_free(action);
    GMenuLinkIter* links = g_menu_model_iterate_item_links(model, i);
    GMenuModel* linked = nullptr;
    while (found.empty() && g_menu_link_iter_get_next(links, nullptr, &linked)) {
      found = actionOf(linked, title);
      g_object_unref(linked);
    }
    g_object_unref(links);
    if (!found.empty()) return found;
  }
  return {};
}

TEST_F(GtkMenuBarRebuiltMenuTests, AnEntryChosenAfterAnotherBarRebuiltItsMenuRunsTheEntryNowInItsPlace) {
  Chooser chooser;
  Remaker remaker(chooser);
  auto main = Menu::make();
  auto choices = Menu::make("Choices");
  choices->setDelegate(&remaker);
  auto top = MenuItem::make("Choices");
  top->setSubmenu(choices);
  main->addItem(top);
  GtkMenuBar first(main);
  // Two windows, two bars: the second opens the menus again, and the delegate makes new entries.
  GtkMenuBar second(main);
  const std::string action = actionOf(gtk_popover_menu_bar_get_menu_model(GTK_POPOVER_MENU_BAR(first.widget())), "Two");
  ASSERT_EQ(action.rfind(std::string(GtkMenuBar::actionPrefix) + ".", 0), 0u) << action;
  g_action_group_activate_action(G_ACTION_GROUP(first.actions()), action.substr(5).c_str(), nullptr);
  EXPECT_EQ(chooser.chosen, std::vector<std::string>{"Two"});
}

}  // namespace
}  // namespace platform::shell::gtk
