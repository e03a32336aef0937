/*
 * Checks the bridge between a declarative view tree and native views. The hosting view lays out
 * the tree, answers hit tests with native views that stand for the tree's controls, and places
 * supplied native views in named slots. Clicks, moves and keys sent through a window reach the
 * tree's closures, which change the fixture's state. Tree layout counts from the top while native
 * frames and event locations count from the bottom, so the expected numbers are flipped.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/Window.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::shell {
namespace {

using namespace platform::ui;

// The location is in window coordinates with y running up. The optional is dereferenced unchecked,
// so only mouse types and finite points may be passed.
Event mouse(EventType type, Point location) { return *Event::mouseEvent({.type = type, .locationInWindow = location}); }

// A 200 x 100 tree: a field across the top 30 points, then a 100-wide button, a text editor and an empty slot
// across the rest.
struct Fixture {
  // The tree's closures capture this object by pointer and change these fields. The fixture must
  // stay in place and outlive each host built from it.
  int taps = 0;
  std::string text, notes;
  // The parts fill the frame exactly with no spacing: 30 + 70 = 100 high and 100 + 50 + 50 = 200
  // wide. Changing a size here moves the points used by the tests.
  View tree() {
    TextBinding field{[this] { return text; }, [this](std::string v) { text = std::move(v); }};
    TextBinding editor{[this] { return notes; }, [this](std::string v) { notes = std::move(v); }};
    return VStack({TextField("Name", field).frame(200, 30),
                   HStack({Button(Text("Go"), [this] { ++taps; }).frame(100, 70), TextEditor(editor).frame(50, 70),
                           HostingView::nativeViewSlot("slot").frame(50, 70)},
                          0)},
                  0)
        .frame(200, 100);
  }
};

TEST(ShellHostingViewTests, HitsInTheTreeAnswerNativeViewsOfTheControlsKind) {
  Fixture fixture;
  HostingView host(fixture.tree(), std::make_shared<FixedTextMeasurer>());
  host.setFrame({0, 0, 200, 100});
  NativeView* slot = host.hostNativeView("slot", std::make_unique<NativeView>());
  // y runs up: the field is the top 30 points.
  ASSERT_NE(host.hitTest({20, 85}), nullptr);
  EXPECT_EQ(host.hitTest({20, 85})->kind(), NativeViewKind::textField);
  EXPECT_EQ(host.hitTest({50, 35})->kind(), NativeViewKind::button);
  EXPECT_EQ(host.hitTest({120, 35})->kind(), NativeViewKind::textView);
  EXPECT_EQ(host.hitTest({170, 35}), slot);
  // The slot follows the button and the editor, so x is 100 + 50 = 150. Its row is the bottom one,
  // so y is 0.
  EXPECT_EQ(slot->frame(), (Rect{150, 0, 50, 70}));
  EXPECT_EQ(host.hitTest({20, 85})->superview(), &host);
  EXPECT_EQ(host.hitTest({250, 35}), nullptr);
}

TEST(ShellHostingViewTests, AHitOnNothingTheTreeDrawsAnswersTheHostingView) {
  // The text sits at the top and the spacer draws nothing, so a point near the bottom has only the
  // host to answer for it.
  HostingView host(VStack({Text("Hi"), Spacer()}).frame(100, 100), std::make_shared<FixedTextMeasurer>());
  host.setFrame({0, 0, 100, 100});
  EXPECT_EQ(host.hitTest({5, 5}), &host);
  EXPECT_EQ(host.hitTest({5, 5})->kind(), NativeViewKind::hosting);
}

TEST(ShellHostingViewTests, AHostedViewHidesWhileTheTreeHasNoSlotForIt) {
  HostingView host(Text("none").frame(100, 100), std::make_shared<FixedTextMeasurer>());
  host.setFrame({0, 0, 100, 100});
  NativeView* hosted = host.hostNativeView("slot", std::make_unique<NativeView>());
  // Slots are matched by name during layout. A supplied view without a slot is kept and hidden, so
  // a later tree can show it again.
  host.layout();
  EXPECT_TRUE(hosted->isHidden());
  host.setRootView(HostingView::nativeViewSlot("slot").frame(40, 40));
  host.layout();
  EXPECT_FALSE(hosted->isHidden());
  // The root sits at the top-left corner; frames run up from the bottom.
  EXPECT_EQ(hosted->frame(), (Rect{0, 60, 40, 40}));
}

TEST(ShellHostingViewTests, ASlotTakesAllTheSpaceItIsOffered) {
  HostingView host(HostingView::nativeViewSlot("slot"), std::make_shared<FixedTextMeasurer>());
  host.setFrame({0, 0, 120, 80});
  NativeView* hosted = host.hostNativeView("slot", std::make_unique<NativeView>());
  // The point is one unit inside the top right corner, so it hits only if the slot spans the whole
  // 120 x 80. No explicit layout call is needed before asking.
  EXPECT_EQ(host.hitTest({119, 79}), hosted);
  EXPECT_EQ(hosted->frame(), (Rect{0, 0, 120, 80}));
}

TEST(ShellHostingViewTests, AButtonFiresOnReleaseInsideAndNeverOnAReleaseFarOutside) {
  Application app;
  Fixture fixture;
  Window window({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  window.setContentView(std::make_unique<HostingView>(fixture.tree(), std::make_shared<FixedTextMeasurer>()));
  window.makeKeyAndOrderFront();
  window.sendEvent(mouse(EventType::leftMouseDown, {50, 35}));
  // The release may move a little, as long as it stays inside the button.
  window.sendEvent(mouse(EventType::leftMouseUp, {52, 36}));
  EXPECT_EQ(fixture.taps, 1);
  window.sendEvent(mouse(EventType::leftMouseDown, {50, 35}));
  // A release far outside ends the press without firing. Both the closure's count and the host's
  // own count stay at 1.
  window.sendEvent(mouse(EventType::leftMouseUp, {-10000, -10000}));
  EXPECT_EQ(fixture.taps, 1);
  EXPECT_EQ(static_cast<HostingView*>(window.contentView())->firedButtonCount(), 1);
}

TEST(ShellHostingViewTests, TheTreesCursorsGoThroughTheCursorStackAndKeysTypeIntoTheFocusedField) {
  Application app;
  Fixture fixture;
  CursorStack stack;
  Window window({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  window.setContentView(std::make_unique<HostingView>(fixture.tree(), std::make_shared<FixedTextMeasurer>()));
  auto& host = *static_cast<HostingView*>(window.contentView());
  // The host uses this stack for its cursors. The stack is declared before the window, so it is
  // destroyed after the host.
  host.setCursorStack(stack);
  window.makeKeyAndOrderFront();
  window.sendEvent(mouse(EventType::mouseMoved, {100, 85}));  // over the field
  EXPECT_EQ(stack.current(), Cursor::iBeam);
  window.sendEvent(mouse(EventType::mouseMoved, {50, 35}));  // over the button's label
  EXPECT_EQ(stack.current(), Cursor::pointingHand);
  // Moving from the field to the button replaces the cursor. A depth of 2 would mean that the
  // field's was never taken off.
  EXPECT_EQ(stack.depth(), 1u);
  window.sendEvent(mouse(EventType::mouseMoved, {175, 35}));  // over the slot
  // The slot brings no cursor of its own, so leaving the button must return the stack to its base.
  EXPECT_EQ(stack.current(), Cursor::arrow);
  EXPECT_TRUE(stack.isBalanced());

  window.sendEvent(mouse(EventType::leftMouseDown, {100, 85}));
  window.sendEvent(mouse(EventType::leftMouseUp, {100, 85}));
  // The window's focus is the hosting view as a whole; which field gets the text is settled inside
  // the tree.
  EXPECT_EQ(window.firstResponder(), &host);
  // Keys come as names: "space" has to type one blank, while the others type themselves.
  for (const char* key : {"H", "i", "space", "!"})
    window.sendEvent(*Event::keyEvent(EventType::keyDown, key, EventModifier::none, 0, window.windowNumber()));
  EXPECT_EQ(fixture.text, "Hi !");
  window.sendEvent(*Event::keyEvent(EventType::keyDown, "backspace", EventModifier::none, 0, window.windowNumber()));
  EXPECT_EQ(fixture.text, "Hi ");
}

TEST(ShellHostingViewTests, TheTreesControlsTakeTheFirstClickExactlyWhenTheirHostingViewDoes) {
  struct Eager : HostingView {
    using HostingView::HostingView;
    bool acceptsFirstMouse(const Event*) const override { return true; }
  };
  Fixture fixture;
  auto measurer = std::make_shared<FixedTextMeasurer>();
  HostingView plain(fixture.tree(), measurer);
  Eager eager(fixture.tree(), measurer);
  // The cast gives the braced list a single element type; the loop would not compile with two
  // different pointer types.
  for (HostingView* host : {&plain, static_cast<HostingView*>(&eager)}) host->setFrame({0, 0, 200, 100});
  // The view that stands for a control asks its host whether to accept the first click, so
  // overriding it on the host changes the answer for both the button and the field.
  EXPECT_FALSE(plain.hitTest({50, 35})->acceptsFirstMouse(nullptr));
  EXPECT_TRUE(eager.hitTest({50, 35})->acceptsFirstMouse(nullptr));
  EXPECT_TRUE(eager.hitTest({20, 85})->acceptsFirstMouse(nullptr));
  EXPECT_FALSE(eager.hitTest({50, 35})->mouseDownCanMoveWindow());
}

}  // namespace
}  // namespace platform::shell
