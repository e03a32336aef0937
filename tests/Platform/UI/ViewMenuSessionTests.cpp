// Menus and pickers in the interaction session: opened by a press released on them or by Space and Return while
// they have the focus, chosen from or dismissed, with a menu host or without one.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewInteractionSession.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

// A view model with a picker of three sizes and a menu of commands (a divider and a disabled one among them).
struct Toolbar {
  std::vector<std::string> sizes{"Small", "Medium", "Large"};
  std::size_t size = 1;
  std::vector<std::string> ran;
  bool menuEnabled = true;
  bool menuFocusable = false;

  View body() {
    auto command = [this](std::string title, bool enabled = true) {
      MenuItem item;
      item.title = title;
      item.enabled = enabled;
      item.action = [this, title] { ran.push_back(title); };
      return item;
    };
    MenuItem divider;
    divider.isDivider = true;
    return VStack(
               {Picker(Text(sizes[size]).padding(4), sizes, size, [this](std::size_t chosen) { size = chosen; })
                    .identifier("size"),
                Menu(Text("Actions").padding(4), {command("Copy"), divider, command("Delete", false), command("Share")})
                    .disabled(!menuEnabled)
                    .focusable(menuFocusable)
                    .identifier("actions"),
                Text("Elsewhere").identifier("elsewhere")},
               10, HorizontalAlignment::leading)
        .font(ViewFont::system(10))
        .frame(300, 120, Alignment::topLeading());
  }
};

// Records what the session asks of it.
class RecordingMenuHost final : public ViewMenuHost {
 public:
  void showMenu(const ViewMenu& menu) override { shown.push_back(menu); }
  void hideMenu() override { ++hidden; }
  std::vector<ViewMenu> shown;
  int hidden = 0;
};

class ViewMenuSessionTests : public ::testing::Test {
 protected:
  void SetUp() override {
    session.setContent([this] { return toolbar.body(); });
    session.setSize({300, 120});
  }
  Rect frameOf(const std::string& id) {
    const LayoutNode* node = ViewQuery::findIdentifier(session.tree(), id);
    EXPECT_NE(node, nullptr) << id;
    return node ? node->frame : Rect{};
  }
  Point centre(const std::string& id) {
    const Rect frame = frameOf(id);
    return {frame.midX(), frame.midY()};
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    if (session.openMenu())
      for (const MenuItem& item : session.openMenu()->items) out.push_back(item.isDivider ? "-" : item.title);
    return out;
  }

  Toolbar toolbar;
  FixedTextMeasurer measurer;
  ViewInteractionSession session{measurer};
};

TEST_F(ViewMenuSessionTests, AClickOnAPickerOpensItsItemsAtItsFrameAndAChoiceSelectsIt) {
  const Rect picker = frameOf("size");
  EXPECT_TRUE(session.click(centre("size")));
  ASSERT_TRUE(session.openMenu());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Small", "Medium", "Large"}));
  EXPECT_TRUE(session.openMenu()->items[1].checked);
  EXPECT_FALSE(session.openMenu()->items[0].checked);
  EXPECT_EQ(session.openMenu()->anchor, picker);

  EXPECT_TRUE(session.chooseMenuItem(2));
  EXPECT_EQ(toolbar.size, 2u);
  EXPECT_FALSE(session.openMenu());
  // The tree is built again: the picker shows the new selection, checked when it opens next.
  EXPECT_TRUE(ViewQuery::findText(session.tree(), "Large"));
  session.click(centre("size"));
  ASSERT_TRUE(session.openMenu());
  EXPECT_TRUE(session.openMenu()->items[2].checked);
  EXPECT_FALSE(session.openMenu()->items[1].checked);
}

TEST_F(ViewMenuSessionTests, APressReleasedOutsideTheMenuOpensNothing) {
  session.pointerDown(centre("size"));
  EXPECT_FALSE(session.pointerUp(centre("elsewhere")));
  EXPECT_FALSE(session.openMenu());
  // Nor does a press elsewhere released on it.
  session.pointerDown(centre("elsewhere"));
  session.pointerUp(centre("size"));
  EXPECT_FALSE(session.openMenu());
}

TEST_F(ViewMenuSessionTests, EscapeOrAPressAnywhereClosesTheMenuWithoutAChoice) {
  session.click(centre("actions"));
  ASSERT_EQ(titles(), (std::vector<std::string>{"Copy", "-", "Delete", "Share"}));
  EXPECT_TRUE(session.keyDown("escape"));
  EXPECT_FALSE(session.openMenu());

  session.click(centre("size"));
  ASSERT_TRUE(session.openMenu());
  // The press that closes it does nothing else, not even on another menu.
  EXPECT_FALSE(session.click(centre("actions")));
  EXPECT_FALSE(session.openMenu());
  EXPECT_EQ(toolbar.size, 1u);
  EXPECT_TRUE(toolbar.ran.empty());
}

TEST_F(ViewMenuSessionTests, OnlyEnabledItemsCanBeChosen) {
  session.click(centre("actions"));
  struct Case {
    std::size_t index;
    bool chosen;
  };
  for (const Case& c : {Case{1, false}, Case{2, false}, Case{9, false}}) {
    EXPECT_EQ(session.chooseMenuItem(c.index), c.chosen) << c.index;
    EXPECT_TRUE(session.openMenu()) << "stays open after " << c.index;
  }
  EXPECT_TRUE(session.chooseMenuItem(3));
  EXPECT_EQ(toolbar.ran, std::vector<std::string>{"Share"});
  EXPECT_FALSE(session.chooseMenuItem(0)) << "no menu is open";
  EXPECT_EQ(toolbar.ran.size(), 1u);
}

TEST_F(ViewMenuSessionTests, ADisabledMenuDoesNotOpen) {
  toolbar.menuEnabled = false;
  session.setNeedsRebuild();
  EXPECT_FALSE(session.click(centre("actions")));
  EXPECT_FALSE(session.openMenu());
}

TEST_F(ViewMenuSessionTests, SpaceOrReturnOpensAFocusedMenu) {
  toolbar.menuFocusable = true;
  session.setNeedsRebuild();
  ASSERT_TRUE(session.keyDown("tab"));
  ASSERT_EQ(session.focusedNode(), ViewQuery::findIdentifier(session.tree(), "actions"));
  for (const std::string key : {"space", "return"}) {
    EXPECT_TRUE(session.keyDown(key)) << key;
    EXPECT_EQ(titles().size(), 4u) << key;
    session.keyDown("escape");
    EXPECT_FALSE(session.openMenu()) << key;
    EXPECT_EQ(session.focusedNode(), ViewQuery::findIdentifier(session.tree(), "actions")) << "keeps the focus";
  }
}

TEST_F(ViewMenuSessionTests, AMenuHostShowsTheMenuAndHearsWhenTheSessionClosesIt) {
  RecordingMenuHost host;
  session.setMenuHost(&host);
  session.click(centre("size"));
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].items.size(), 3u);
  EXPECT_EQ(host.shown[0].anchor, frameOf("size"));
  // The host reports the person's choice through the session.
  EXPECT_TRUE(session.chooseMenuItem(0));
  EXPECT_EQ(toolbar.size, 0u);
  EXPECT_EQ(host.hidden, 1);
  session.click(centre("size"));
  ASSERT_EQ(host.shown.size(), 2u);
  session.closeMenu();
  EXPECT_EQ(host.hidden, 2);
  session.closeMenu();  // closed already: nothing to take down
  EXPECT_EQ(host.hidden, 2);
  session.setMenuHost(nullptr);
}

}  // namespace
}  // namespace platform::ui
