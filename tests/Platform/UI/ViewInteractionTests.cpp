/*
 * Exercises ViewInteraction, which answers questions about one laid-out tree: what a point hits,
 * which button is pressed, where focus goes next, which sheets are up. It also covers
 * ViewAppearance, which compares one tree with the next. Nothing is rebuilt behind the scenes: a
 * test lays out a view, wraps the tree and calls it, and after state changes it must lay out again
 * to see the effect. Actions report through counters captured by reference, and fixed metrics of 5
 * x 10 a character at 10 pt give the coordinates.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewAppearance.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

class ViewInteractionTests : public ::testing::Test {
 protected:
  // ViewInteraction hands back nodes of the very tree it was given, so that tree must outlive it.
  // Tests therefore keep the result in a variable, or use both within one expression.
  LayoutNode lay(const View& view, Size size) {
    return ViewLayout(measurer, {LayoutDirection::leftToRight, ViewFont::system(10), GraphicsColor::rgb(1, 1, 1)})
        .layout(view, size);
  }
  FixedTextMeasurer measurer;
};

TEST_F(ViewInteractionTests, AButtonFiresOnReleaseInsideOnly) {
  int fired = 0;
  // The button's label is 20 x 10 at the top left; the rest of the row is a spacer.
  const LayoutNode root = lay(HStack({Button(Text("Save"), [&] { ++fired; }), Spacer()}, 0), {100, 10});
  ViewInteraction interaction(root);
  interaction.pointerDown({5, 5});
  ASSERT_NE(interaction.pressedButton(), nullptr);
  EXPECT_EQ(fired, 0);  // nothing on press
  // Coming up over the spacer returns false and runs nothing, even though the press began on the
  // button.
  EXPECT_FALSE(interaction.pointerUp({80, 5}));  // released outside
  EXPECT_EQ(fired, 0);
  interaction.pointerDown({5, 5});
  EXPECT_TRUE(interaction.pointerUp({15, 5}));
  EXPECT_EQ(fired, 1);
  // A finished click leaves no button armed, so a later release cannot fire it again.
  EXPECT_EQ(interaction.pressedButton(), nullptr);
  // Pressing outside and releasing inside does not fire either.
  interaction.pointerDown({80, 5});
  EXPECT_FALSE(interaction.pointerUp({5, 5}));
  EXPECT_EQ(fired, 1);
}

TEST_F(ViewInteractionTests, DisabledButtonsNeverArm) {
  int fired = 0;
  // Disabled once on the button itself and once on a stack around it, so the state must also reach
  // the controls inside a disabled container.
  for (const View& view : {Button(Text("Save"), [&] { ++fired; }).disabled(),
                           VStack({Button(Text("Save"), [&] { ++fired; })}).disabled()}) {
    const LayoutNode root = lay(view, {40, 10});
    ViewInteraction interaction(root);
    interaction.pointerDown({5, 5});
    EXPECT_EQ(interaction.pressedButton(), nullptr);
    EXPECT_FALSE(interaction.pointerUp({5, 5}));
    // A tap in one call has to obey the same rule as a press and a release.
    EXPECT_FALSE(interaction.tap({5, 5}));
  }
  EXPECT_EQ(fired, 0);
}

TEST_F(ViewInteractionTests, TapsMeetOnlyDrawnContentUnlessAContentShapeIsGiven) {
  int taps = 0;
  // The text covers x 0 to 10 and the spacer the rest, so x 60 is inside the row's frame but over
  // nothing drawn.
  const View row = HStack({Text("ab"), Spacer()}, 0).frame(100, 10);
  const LayoutNode bare = lay(row.onTap([&] { ++taps; }), {100, 10});
  EXPECT_FALSE(ViewInteraction(bare).tap({60, 5}));  // the spacer draws nothing
  EXPECT_TRUE(ViewInteraction(bare).tap({5, 5}));
  EXPECT_EQ(taps, 1);
  // An empty style stands for the whole frame. It is applied before onTap, so the tap action wraps
  // the enlarged area.
  const LayoutNode shaped = lay(row.contentShape({}).onTap([&] { ++taps; }), {100, 10});
  EXPECT_TRUE(ViewInteraction(shaped).tap({60, 5}));
  EXPECT_EQ(taps, 2);
  // A circle takes no hits in its bounding box's corners.
  ShapeStyle ellipse;
  ellipse.kind = ShapeKind::ellipse;
  // The centre is (10, 10) and the radius 10. The point (1, 1) is about 12.7 away and misses,
  // though it lies in the frame.
  const LayoutNode circle = lay(Spacer().frame(20, 20).contentShape(ellipse).onTap([&] { ++taps; }), {20, 20});
  EXPECT_FALSE(ViewInteraction(circle).tap({1, 1}));
  EXPECT_TRUE(ViewInteraction(circle).tap({10, 10}));
  EXPECT_EQ(taps, 3);
  // Hit testing switched off lets the tap through to what lies below.
  int below = 0;
  // The later text lies on top and would take the tap, but it is left out of hit testing, so only
  // the counter for the lower one goes up.
  const LayoutNode covered = lay(ZStack({Text("ab").onTap([&] { ++below; }),
                                         Text("cd").onTap([&] { ++taps; }).allowsHitTesting(false)}),
                                 {10, 10});
  EXPECT_TRUE(ViewInteraction(covered).tap({5, 5}));
  EXPECT_EQ(below, 1);
  EXPECT_EQ(taps, 3);
}

TEST_F(ViewInteractionTests, AnOutlineTakesHitsOnItsStrokeOnly) {
  int taps = 0;
  // There is no fill, so the only drawn part is the 1 point stroke along the inside of the edge,
  // and the points at 0.5 and 99.5 fall in its middle.
  const LayoutNode root = lay(RoundedRectangle(8, std::nullopt, GraphicsColor::rgb(1, 1, 1), 1).frame(100, 40).onTap([&] {
    ++taps;
  }), {100, 40});
  const ViewInteraction interaction(root);
  EXPECT_EQ(interaction.hitTest({50, 20}), nullptr);  // the inside is left to what lies below
  EXPECT_NE(interaction.hitTest({50, 0.5}), nullptr);
  EXPECT_NE(interaction.hitTest({99.5, 20}), nullptr);
  // The corner's arc is centred on (8, 8) with radius 8. This point is about 10.6 from there,
  // outside the arc.
  EXPECT_EQ(interaction.hitTest({0.5, 0.5}), nullptr);  // the rounded corner is empty
  // A filled shape takes hits all over.
  const LayoutNode filled = lay(RoundedRectangle(8, GraphicsColor::rgb(1, 1, 1)).frame(100, 40), {100, 40});
  EXPECT_NE(ViewInteraction(filled).hitTest({50, 20}), nullptr);
}

TEST_F(ViewInteractionTests, DecorationOverlaysNeverTakeHitsFromWhatTheyDecorate) {
  struct Case {
    const char* name;
    View decoration;
  };
  int saved = 0;
  // A button whose whole frame takes hits, as the styled buttons are.
  const View button = Button(Text("Save").frame(80, 20).contentShape({}), [&] { ++saved; });
  // An outline, a translucent fill and a text: three kinds of drawn content that would each be hit
  // if they stood alone.
  const std::vector<Case> cases = {
      {"border", RoundedRectangle(6, std::nullopt, GraphicsColor::rgb(1, 1, 1), 1)},
      {"sheen", RoundedRectangle(6, GraphicsColor::rgb(1, 1, 1, 0.1))},
      {"badge text", Text("New")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutNode root = lay(button.overlay(c.decoration), {80, 20});
    EXPECT_TRUE(ViewInteraction(root).tap({40, 10}));
    EXPECT_TRUE(ViewInteraction(root).tap({40, 0.5}));  // on the border too
  }
  // Three decorations with two taps each, all of them reaching the button.
  EXPECT_EQ(saved, 6);
  // A control laid over content is a control of its own.
  int closed = 0;
  // The small button is 5 wide in the top left corner, so (2, 5) falls on it. It takes the tap
  // alone, and the count for the button underneath stays at 6.
  const LayoutNode root = lay(button.overlay(Button(Text("x"), [&] { ++closed; }), Alignment::topLeading()), {80, 20});
  EXPECT_TRUE(ViewInteraction(root).tap({2, 5}));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(saved, 6);
}

TEST_F(ViewInteractionTests, TooltipsAreTheDeepestHelpAtThePoint) {
  const LayoutNode root =
      lay(HStack({Text("ab").help("First"), Text("cd")}, 0).help("Row").frame(100, 10, {HorizontalAlignment::leading}),
          {100, 10});
  const ViewInteraction interaction(root);
  EXPECT_EQ(interaction.tooltipAt({5, 5}), "First");
  // The second text has no help of its own, so the one of the row around it is used.
  EXPECT_EQ(interaction.tooltipAt({15, 5}), "Row");
  EXPECT_EQ(interaction.tooltipAt({90, 5}), "");
}

TEST_F(ViewInteractionTests, AccessibilityCarriesRolesLabelsAndDefaultActions) {
  int opened = 0, saved = 0;
  const LayoutNode root = lay(VStack({Text("Title").accessibility("header"),
                                      Button(Text("Save"), [&] { ++saved; }),
                                      Symbol("gear").accessibility("button", "Settings", [&] { ++opened; })}),
                              {100, 100});
  const auto tree = ViewInteraction(root).accessibilityTree();
  // The text inside the button gets no entry of its own; it becomes the button's label. The symbol
  // has no text and takes the label it was given.
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].role, "header");
  EXPECT_EQ(tree[1].role, "button");
  EXPECT_EQ(tree[1].label, "Save");
  EXPECT_EQ(tree[2].label, "Settings");
  // The actions are checked before they are called, since an empty one could not be run.
  ASSERT_TRUE(tree[1].defaultAction);
  ASSERT_TRUE(tree[2].defaultAction);
  tree[1].defaultAction();
  tree[2].defaultAction();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(opened, 1);
}

TEST_F(ViewInteractionTests, TabOrderSkipsNonFocusableChipsAndWraps) {
  std::string name, code;
  // Four candidates are left out or kept by different rules: the fields take focus by themselves,
  // "pick" asks for it, "chip" does not, and "off" asks but is disabled.
  const LayoutNode root = lay(VStack({TextField("Name", {[&] { return name; }, [&](const std::string& v) { name = v; }}),
                                      HStack({Text("chip").identifier("chip"), Text("pick").focusable().identifier("pick")}),
                                      TextField("Code", {[&] { return code; }, [&](const std::string& v) { code = v; }}),
                                      Text("off").focusable().disabled()}),
                              {200, 200});
  const ViewInteraction interaction(root);
  const auto order = interaction.focusOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]->node->placeholder, "Name");
  EXPECT_EQ(order[1], ViewQuery::findIdentifier(root, "pick"));
  EXPECT_EQ(order[2]->node->placeholder, "Code");
  // With nothing focused, the order starts at its first entry. Past the last entry it returns to
  // the first, and with the second argument true it runs backwards and wraps the other way.
  EXPECT_EQ(interaction.nextFocus(nullptr), order[0]);
  EXPECT_EQ(interaction.nextFocus(order[0]), order[1]);
  EXPECT_EQ(interaction.nextFocus(order[2]), order[0]);
  EXPECT_EQ(interaction.nextFocus(order[0], true), order[2]);
  // Typing goes through the focused field's binding.
  order[2]->node->binding.set("42");
  EXPECT_EQ(code, "42");
}

TEST_F(ViewInteractionTests, EscapeRunsItsShortcut) {
  int cancelled = 0;
  const LayoutNode root = lay(VStack({Text("body"), Button(Text("Cancel"), [&] { ++cancelled; }).keyboardShortcut("escape")}),
                              {100, 100});
  const ViewInteraction interaction(root);
  // No view in this tree has a shortcut for return, so the key is reported as not handled. Escape
  // finds the button although nothing is focused.
  EXPECT_FALSE(interaction.pressKey("return"));
  EXPECT_TRUE(interaction.pressKey("escape"));
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

TEST_F(ViewInteractionTests, SheetsShowThroughTheirBindingAndEscapeDismissesThem) {
  bool presented = false;
  int built = 0;
  // Builds the view anew on each call, as a sheet shows up only in a tree laid out after the flag
  // has changed.
  const auto view = [&] {
    return Button(Text("Open"), [&] { presented = true; })
        .sheet([&] { return presented; }, [&](bool v) { presented = v; },
               [&] {
                 ++built;
                 return Text("Sheet body");
               });
  };
  EXPECT_TRUE(ViewInteraction(lay(view(), {100, 100})).presentations().empty());
  // The sheet's content is not built while the flag is false, so a closed sheet costs nothing.
  EXPECT_EQ(built, 0);
  // The tap only sets the flag through the button's action; the layout on the next line is the
  // first to carry the sheet.
  EXPECT_TRUE(ViewInteraction(lay(view(), {100, 100})).tap({5, 5}));
  const LayoutNode shown = lay(view(), {100, 100});
  const auto sheets = ViewInteraction(shown).presentations();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].kind, Presentation::Kind::sheet);
  ASSERT_TRUE(sheets[0].content);
  EXPECT_EQ(sheets[0].content->text, "Sheet body");
  // The view declares no shortcut here: an open sheet handles escape by itself, writing false
  // through its setter.
  EXPECT_TRUE(ViewInteraction(shown).pressKey("escape"));
  EXPECT_FALSE(presented);
  // Dismissing through the binding itself.
  presented = true;
  ViewInteraction(lay(view(), {100, 100})).presentations()[0].dismiss();
  EXPECT_FALSE(presented);
}

TEST_F(ViewInteractionTests, PopoversPointAtTheirNodeFromTheirEdge) {
  bool presented = true;
  const LayoutNode root = lay(HStack({Spacer(), Text("ab").popover([&] { return presented; }, [&](bool v) { presented = v; },
                                                                   Presentation::Edge::top, [] { return Text("Tip"); })},
                                     0),
                              {100, 10});
  const auto shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, Presentation::Kind::popover);
  EXPECT_EQ(shown[0].edge, Presentation::Edge::top);
  // The spacer pushes the text to the right end: 100 less its width of 10 gives x 90. The anchor
  // is the frame of the node that carries the popover.
  EXPECT_EQ(shown[0].anchor, Rect(90, 0, 10, 10));
}

TEST_F(ViewInteractionTests, AppearAndDisappearFollowTheTrees) {
  std::vector<std::string> events;
  // Gives the same stack with or without the second row. The handlers append to events, so the
  // list records both what was called and in what order.
  const auto tree = [&](bool withDetail) {
    std::vector<View> rows = {Text("title").onAppear([&] { events.push_back("title+"); })};
    if (withDetail)
      rows.push_back(Text("detail")
                         .onAppear([&] { events.push_back("detail+"); })
                         .onDisappear([&] { events.push_back("detail-"); }));
    return lay(VStack(rows), {100, 100});
  };
  ViewAppearance appearance;
  // The trees are temporaries that are gone after each call, so what the next comparison needs
  // must be kept by the appearance object itself.
  appearance.update(tree(false));
  appearance.update(tree(true));
  appearance.update(tree(true));  // nothing changes
  appearance.update(tree(false));
  appearance.clear();
  // The title is in all four trees and appears once. The detail row appears with the second tree
  // and disappears with the fourth, and clear adds nothing because the title has no disappear
  // handler.
  EXPECT_EQ(events, (std::vector<std::string>{"title+", "detail+", "detail-"}));
}

}  // namespace
}  // namespace platform::ui
