// The views' menus and pickers as popovers on a real X server (see DesktopTest.h): clicked open at their frame,
// an item clicked where the popover shows it, Escape and a click outside closing them without a choice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/ShellGtk/GtkViewMenu.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/ViewMenuPopover.h"

namespace platform::shell::gtk {
namespace {

class GtkViewMenuTests : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    window_ = open(body(), {200, 400, 320, 220}, WindowStyle::titled | WindowStyle::closable);
    // The tree is built from the view model again at every rebuild, as a live window's is.
    hosting(*window_).session().setContent([this] { return body(); });
  }
  void TearDown() override {
    window_.reset();
    DesktopTest::TearDown();
  }

  ui::View body() {
    return ui::VStack({ui::Picker(ui::Text("Size: " + sizes_[size_]).padding(6), sizes_, size_,
                                  [this](std::size_t chosen) { size_ = chosen; })
                           .identifier("size"),
                       ui::HStack({ui::Menu(ui::Text("Actions").padding(6), actions()).identifier("actions"),
                                   ui::Menu(ui::Text("Mode").padding(6), modes()).identifier("mode")},
                                  30),
                       ui::Text("Elsewhere").identifier("elsewhere")},
                      40, ui::HorizontalAlignment::leading)
        .padding(20);
  }
  // Copy, a divider, a disabled Delete and Share.
  std::vector<ui::MenuItem> actions() {
    std::vector<ui::MenuItem> items(4);
    items[0].title = "Copy";
    items[1].isDivider = true;
    items[2].title = "Delete";
    items[2].enabled = false;
    items[3].title = "Share";
    for (ui::MenuItem& item : items) item.action = [this, title = item.title] { ran_.push_back(title); };
    return items;
  }
  // A menu that marks its chosen item with a checkmark symbol, as the kit's menu buttons do.
  static std::vector<ui::MenuItem> modes() {
    std::vector<ui::MenuItem> items(2);
    items[0].title = "Grid";
    items[0].symbolName = "checkmark";
    items[1].title = "List";
    return items;
  }
  ui::ViewInteractionSession& session() { return hosting(*window_).session(); }
  GtkViewMenu& menu() { return host_->viewWidget(*window_)->menu(); }
  Point centreOf(const std::string& id) {
    const ui::LayoutNode* node = ui::ViewQuery::findIdentifier(session().tree(), id);
    EXPECT_TRUE(node) << id;
    return node ? onScreen(*window_, {node->frame.midX(), node->frame.midY()}) : Point{};
  }
  // Clicks the picker open and waits for its popover to show its items.
  void openPicker() {
    clickAt(centreOf("size"));
    ASSERT_TRUE(GtkMainLoop::runUntil(
        [&] { return menu().isShowing() && screenFrame(typist_, popoverItem(menu().popover(), "Large")); }, 5s));
    GtkMainLoop::runFor(100ms);
  }
  bool closed() { return !menu().isShowing() && !session().openMenu(); }

  std::vector<std::string> sizes_{"Small", "Medium", "Large"};
  std::size_t size_ = 1;
  std::vector<std::string> ran_;
  std::unique_ptr<Window> window_;
};

TEST_F(GtkViewMenuTests, AClickOnAPickerOpensItsItemsBelowItAndAClickOnOneSelectsIt) {
  const ui::LayoutNode* picker = ui::ViewQuery::findIdentifier(session().tree(), "size");
  ASSERT_TRUE(picker);
  const Point pickerBottom = onScreen(*window_, {picker->frame.minX(), picker->frame.maxY()});
  openPicker();
  ASSERT_TRUE(session().openMenu());
  GtkWidget* popover = menu().popover();
  // A popup window of its own on the server, under the picker.
  EXPECT_TRUE(isViewable(typist_, surfaceXid(popover)));
  const auto large = screenFrame(typist_, popoverItem(popover, "Large"));
  const auto small = screenFrame(typist_, popoverItem(popover, "Small"));
  ASSERT_TRUE(large && small);
  EXPECT_GE(small->minY(), pickerBottom.y - 2);
  EXPECT_LT(small->minY(), large->minY());
  // The selection is the checked radio item.
  const auto active = [&](const char* title) {
    gboolean on = FALSE;
    g_object_get(popoverItem(popover, title), "active", &on, nullptr);
    return bool(on);
  };
  EXPECT_TRUE(active("Medium"));
  EXPECT_FALSE(active("Large"));

  clickAt({large->midX(), large->midY()});
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return size_ == 2 && closed(); }, 5s)) << size_;
  // The picker shows the choice.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return ui::ViewQuery::findText(session().tree(), "Size: Large"); }, 5s));
}

TEST_F(GtkViewMenuTests, EscapeOrAClickOutsideClosesThePopoverWithoutAChoice) {
  openPicker();
  press(XK_Escape);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return closed(); }, 5s));
  EXPECT_TRUE(window_->isVisible()) << "Escape went to the popover, not the window";

  openPicker();
  clickAt(centreOf("elsewhere"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return closed(); }, 5s));
  GtkMainLoop::runFor(200ms);
  EXPECT_EQ(size_, 1u);
  EXPECT_TRUE(ui::ViewQuery::findText(session().tree(), "Size: Medium"));
}

TEST_F(GtkViewMenuTests, ArrowsAndReturnChooseInThePopover) {
  openPicker();
  // GTK's own keyboard: the first item has the focus, Down moves it on, Return chooses.
  press(XK_Down);
  press(XK_Down);
  GtkMainLoop::runFor(100ms);
  press(XK_Return);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return size_ == 2 && closed(); }, 5s)) << size_;
}

TEST_F(GtkViewMenuTests, AMenusDividerSeparatesItsItemsAndADisabledItemCannotBeChosen) {
  clickAt(centreOf("actions"));
  ASSERT_TRUE(GtkMainLoop::runUntil(
      [&] { return menu().isShowing() && screenFrame(typist_, popoverItem(menu().popover(), "Share")); }, 5s));
  GtkMainLoop::runFor(100ms);
  GtkWidget* popover = menu().popover();
  // Plain items, no radio marks: nothing in the menu is checked.
  gboolean radio = TRUE;
  GtkWidget* copy = popoverItem(popover, "Copy");
  ASSERT_TRUE(copy);
  g_object_get(copy, "active", &radio, nullptr);
  EXPECT_FALSE(radio);
  // The divider is a separator between Copy and the rest.
  const auto copyAt = screenFrame(typist_, copy);
  const auto deleteAt = screenFrame(typist_, popoverItem(popover, "Delete"));
  const auto shareAt = screenFrame(typist_, popoverItem(popover, "Share"));
  ASSERT_TRUE(copyAt && deleteAt && shareAt);
  std::function<int(GtkWidget*)> separators = [&](GtkWidget* widget) {
    int count = GTK_IS_SEPARATOR(widget) && gtk_widget_get_mapped(widget) ? 1 : 0;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      count += separators(child);
    return count;
  };
  EXPECT_EQ(separators(popover), 1);
  EXPECT_GT(deleteAt->minY() - copyAt->maxY(), shareAt->minY() - deleteAt->maxY());
  EXPECT_FALSE(gtk_widget_is_sensitive(popoverItem(popover, "Delete")));

  clickAt({deleteAt->midX(), deleteAt->midY()});
  GtkMainLoop::runFor(300ms);
  EXPECT_TRUE(menu().isShowing());
  EXPECT_TRUE(ran_.empty());
  clickAt({shareAt->midX(), shareAt->midY()});
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return ran_ == std::vector<std::string>{"Share"} && closed(); }, 5s));
}

TEST_F(GtkViewMenuTests, AnItemMarkedWithACheckmarkSymbolShowsChecked) {
  clickAt(centreOf("mode"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return menu().isShowing() && popoverItem(menu().popover(), "List"); }, 5s));
  const auto active = [&](const char* title) {
    gboolean on = FALSE;
    g_object_get(popoverItem(menu().popover(), title), "active", &on, nullptr);
    return bool(on);
  };
  EXPECT_TRUE(active("Grid"));
  EXPECT_FALSE(active("List"));
  press(XK_Escape);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return closed(); }, 5s));
}

}  // namespace
}  // namespace platform::shell::gtk
