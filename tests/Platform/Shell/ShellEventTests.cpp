/*
 * Checks how input events are built, refused and routed. Events come from factories that answer an
 * empty optional for unusable values; a window then hit-tests its content, remembers the view that
 * took the mouse down and sends the following drags and release there. Views that write to a
 * shared log show which of them was reached and in what order. Key handling and cursor rectangles
 * are checked at the end with small local subclasses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"

namespace platform::shell {
namespace {

// Dereferences the factory's optional unchecked, so pass only a mouse type and a finite location.
// The fields left out keep their defaults.
Event mouse(EventType type, Point location) { return *Event::mouseEvent({.type = type, .locationInWindow = location}); }

// Appends a line to the log for each mouse event it receives. The log is borrowed and shared
// between views, so it has to outlive them; the tests declare it before the window or view tree.
struct RecordingView : NativeView {
  std::vector<std::string>* log;
  std::string name;
  bool firstMouse = false;
  RecordingView(std::vector<std::string>* log, std::string name, Rect frame, bool firstMouse = false)
      : NativeView(NativeViewKind::plain, frame), log(log), name(std::move(name)), firstMouse(firstMouse) {}
  // The x written is the window coordinate, not the view's own, and is cut to a whole number. A
  // drag at x 150 therefore reads "left dragged 150" even though the left view ends at 100.
  void record(const char* what, const Event& e) {
    log->push_back(name + " " + what + " " + std::to_string(int(e.locationInWindow().x)));
  }
  void mouseDown(const Event& e) override { record("down", e); }
  void mouseDragged(const Event& e) override { record("dragged", e); }
  void mouseUp(const Event& e) override { record("up", e); }
  bool acceptsFirstMouse(const Event*) const override { return firstMouse; }
};

TEST(ShellEventTests, TheMouseEventFactoryKeepsEveryFieldItIsGiven) {
  // A location far outside the window is valid and must come through unchanged, as must a pressure
  // of exactly 0, the lower end of the accepted range.
  const std::optional<Event> event = Event::mouseEvent({.type = EventType::leftMouseUp,
                                                        .locationInWindow = {-10000, -10000},
                                                        .modifierFlags = EventModifier::shift | EventModifier::command,
                                                        .timestamp = 12.5,
                                                        .windowNumber = 7,
                                                        .eventNumber = 42,
                                                        .clickCount = 1,
                                                        .pressure = 0});
  ASSERT_TRUE(event);
  EXPECT_EQ(event->type(), EventType::leftMouseUp);
  EXPECT_EQ(event->locationInWindow(), (Point{-10000, -10000}));
  EXPECT_EQ(event->modifierFlags(), EventModifier::shift | EventModifier::command);
  EXPECT_EQ(event->timestamp(), 12.5);
  EXPECT_EQ(event->windowNumber(), 7);
  EXPECT_EQ(event->eventNumber(), 42);
  EXPECT_EQ(event->clickCount(), 1);
  EXPECT_EQ(event->pressure(), 0.0f);
}

TEST(ShellEventTests, TheFactoriesRefuseWhatDescribesNoRealEvent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each entry breaks a single rule, so a failure's index points at the check that is missing: a
  // key type, a NaN or infinite coordinate, a NaN time, a negative click count, and a pressure
  // above or below its range.
  const std::vector<MouseEventParameters> refused{
      {.type = EventType::keyDown},
      {.type = EventType::leftMouseDown, .locationInWindow = {nan, 0}},
      {.type = EventType::leftMouseDown, .locationInWindow = {0, inf}},
      {.type = EventType::leftMouseDown, .timestamp = nan},
      {.type = EventType::leftMouseDown, .clickCount = -1},
      {.type = EventType::leftMouseDown, .pressure = 1.5f},
      {.type = EventType::leftMouseDown, .pressure = -0.1f},
  };
  for (std::size_t i = 0; i < refused.size(); ++i) EXPECT_FALSE(Event::mouseEvent(refused[i])) << i;
  // The key factory refuses a mouse type and a NaN timestamp, its fourth argument. The last
  // argument is the window number.
  EXPECT_FALSE(Event::keyEvent(EventType::leftMouseDown, "a", 0, 0, 1));
  EXPECT_FALSE(Event::keyEvent(EventType::keyDown, "a", 0, nan, 1));
  const std::optional<Event> key = Event::keyEvent(EventType::keyDown, "escape", EventModifier::none, 3, 9);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key(), "escape");
  EXPECT_EQ(key->windowNumber(), 9);
}

TEST(ShellEventTests, HitTestingFindsTheTopmostVisibleViewInSuperviewCoordinates) {
  std::vector<std::string> log;
  NativeView root(NativeViewKind::plain, {0, 0, 200, 100});
  NativeView* box = root.addSubview(std::make_unique<NativeView>(NativeViewKind::plain, Rect{50, 20, 100, 60}));
  NativeView* lower = box->addSubview(std::make_unique<RecordingView>(&log, "lower", Rect{0, 0, 50, 50}));
  NativeView* upper = box->addSubview(std::make_unique<RecordingView>(&log, "upper", Rect{25, 0, 50, 50}));
  // The box starts at {50, 20}, so this point is {10, 10} inside it. Only the lower view covers
  // that; the upper one starts at x 25.
  EXPECT_EQ(root.hitTest({60, 30}), lower);
  // Here the point is {30, 10} inside the box, where both children overlap. The one added later
  // lies on top and wins.
  EXPECT_EQ(root.hitTest({80, 30}), upper);
  // This is {90, 55} inside the box, past both children, so the box itself answers.
  EXPECT_EQ(root.hitTest({140, 75}), box);
  EXPECT_EQ(root.hitTest({10, 10}), &root);
  // The right edge is exclusive: a width of 200 covers x from 0 up to but not including 200.
  EXPECT_EQ(root.hitTest({200, 10}), nullptr);
  upper->setHidden(true);
  EXPECT_EQ(root.hitTest({80, 30}), lower);
  // Conversion takes off each origin on the way down: 80 - 50 - 25 = 5 and 30 - 20 = 10. It works
  // for a hidden view too, as this one is by now.
  EXPECT_EQ(upper->convertFromWindow({80, 30}), (Point{5, 10}));
  EXPECT_EQ(upper->convertToWindow({5, 10}), (Point{80, 30}));
  EXPECT_EQ(upper->superview()->superview(), &root);
}

TEST(ShellEventTests, DragsAndTheReleaseGoToTheViewTheMouseDownHit) {
  Application app;
  std::vector<std::string> log;
  Window window({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  NativeView* content = window.setContentView(std::make_unique<NativeView>());
  content->addSubview(std::make_unique<RecordingView>(&log, "left", Rect{0, 0, 100, 100}));
  content->addSubview(std::make_unique<RecordingView>(&log, "right", Rect{100, 0, 100, 100}));
  window.makeKeyAndOrderFront();
  window.sendEvent(mouse(EventType::leftMouseDown, {10, 10}));
  // This point lies over the right view, but the left one took the mouse down and keeps the drag.
  window.sendEvent(mouse(EventType::leftMouseDragged, {150, 10}));
  window.sendEvent(mouse(EventType::leftMouseUp, {160, 10}));
  // The release has ended the sequence. Without a new mouse down, this drag and release have no
  // target and leave no log line, even over the right view.
  window.sendEvent(mouse(EventType::leftMouseDragged, {170, 10}));
  window.sendEvent(mouse(EventType::leftMouseUp, {170, 10}));
  EXPECT_EQ(log, (std::vector<std::string>{"left down 10", "left dragged 150", "left up 160"}));
}

TEST(ShellEventTests, TheClickThatMakesAWindowKeyReachesOnlyViewsThatAcceptTheFirstMouse) {
  Application app;
  std::vector<std::string> log;
  Window window({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  NativeView* content = window.setContentView(std::make_unique<NativeView>());
  content->addSubview(std::make_unique<RecordingView>(&log, "plain", Rect{0, 0, 100, 100}));
  content->addSubview(std::make_unique<RecordingView>(&log, "eager", Rect{100, 0, 100, 100}, true));
  window.orderFront();
  // The window is in front but not key, so this click only makes it key. The plain view refuses
  // first clicks, and the release that follows is withheld as well, so it never sees half a click.
  window.sendEvent(mouse(EventType::leftMouseDown, {10, 10}));
  window.sendEvent(mouse(EventType::leftMouseUp, {10, 10}));
  EXPECT_TRUE(window.isKeyWindow());
  EXPECT_TRUE(log.empty());
  // The window is key now, so the same click is delivered normally.
  window.sendEvent(mouse(EventType::leftMouseDown, {10, 10}));
  EXPECT_EQ(log, std::vector<std::string>{"plain down 10"});

  Window other({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  NativeView* otherContent = other.setContentView(std::make_unique<NativeView>());
  otherContent->addSubview(std::make_unique<RecordingView>(&log, "eager", Rect{0, 0, 200, 100}, true));
  // A view that accepts the first mouse gets the very click that makes its window key. The key
  // state moves over from the first window in the same step.
  other.sendEvent(mouse(EventType::leftMouseDown, {10, 10}));
  EXPECT_EQ(log.back(), "eager down 10");
  EXPECT_EQ(app.keyWindow(), &other);
}

// The first click is normally held back because it is spent on making the window key. A borderless
// window does not become key, so holding clicks back would leave its views unreachable; down and
// up both arrive.
TEST(ShellEventTests, AWindowThatCannotBecomeKeyGetsEveryClick) {
  Application app;
  std::vector<std::string> log;
  Window window({0, 0, 100, 100}, WindowStyle::borderless, WindowBacking::buffered, false);
  window.setContentView(std::make_unique<RecordingView>(&log, "plain", Rect{0, 0, 100, 100}));
  window.orderFront();
  window.sendEvent(mouse(EventType::leftMouseDown, {10, 10}));
  window.sendEvent(mouse(EventType::leftMouseUp, {10, 10}));
  EXPECT_FALSE(window.isKeyWindow());
  EXPECT_EQ(log, (std::vector<std::string>{"plain down 10", "plain up 10"}));
}

TEST(ShellEventTests, EscapeRunsTheCancelOperationAndOtherKeysDoNot) {
  struct Cancelling : Window {
    int cancels = 0;
    void cancelOperation(const std::any&) override { ++cancels; }
  } window;
  // Two near misses: another key going down, and escape coming up. Only escape going down may
  // cancel.
  window.sendEvent(*Event::keyEvent(EventType::keyDown, "return", 0, 0, window.windowNumber()));
  window.sendEvent(*Event::keyEvent(EventType::keyUp, "escape", 0, 0, window.windowNumber()));
  EXPECT_EQ(window.cancels, 0);
  window.sendEvent(*Event::keyEvent(EventType::keyDown, "escape", 0, 0, window.windowNumber()));
  EXPECT_EQ(window.cancels, 1);
}

TEST(ShellEventTests, ResettingCursorRectsLetsEveryViewAddItsOwnAgain) {
  struct HandView : NativeView {
    using NativeView::NativeView;
    // The rectangle is in the view's own coordinates, so its origin is {0, 0} although the frame
    // starts at {10, 10}.
    void resetCursorRects() override { addCursorRect(bounds(), Cursor::openHand); }
  };
  Window window({0, 0, 100, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  NativeView* content = window.setContentView(std::make_unique<NativeView>());
  NativeView* hand = content->addSubview(std::make_unique<HandView>(NativeViewKind::plain, Rect{10, 10, 30, 20}));
  // Two passes on purpose: if the old rectangles were not cleared before each one, the view would
  // end up with two equal entries.
  window.resetCursorRects();
  window.resetCursorRects();
  EXPECT_EQ(hand->cursorRects(), (std::vector<CursorRect>{{{0, 0, 30, 20}, Cursor::openHand}}));
  EXPECT_TRUE(content->cursorRects().empty());
}

}  // namespace
}  // namespace platform::shell
