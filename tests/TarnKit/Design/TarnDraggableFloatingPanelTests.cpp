/*
 * Drives a floating panel with synthetic mouse and key events and checks when it moves itself,
 * what its content still receives and which callbacks fire. A mouse down arms the panel, enough
 * pointer travel turns that into a drag, and a release, escape, loss of key status or new mouse
 * down ends it. Movement is measured from the screen pointer, not from the event's location, so
 * tests set the pointer before sending a drag. Content views and panel callbacks write to one log,
 * which makes the order between them checkable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnCustomDragTrackingView.h"
#include "TarnKit/Design/TarnDraggableFloatingPanel.h"

namespace tarn {
namespace {

using platform::Point;
using platform::Rect;
using namespace platform::shell;
namespace ui = platform::ui;

// The conversion to int cuts off fractions, so log entries for content events show whole points
// only.
std::string describe(const Event& e) {
  const Point p = e.locationInWindow();
  return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
}

// Logs the events that get through the panel to the content. The overrides do not call the base
// class, so an event ends here. Both vectors belong to the harness and must outlive the view;
// releases are also kept whole, since the log text holds only their location.
struct RecordingView : NativeView {
  std::vector<std::string>* log;
  std::vector<Event>* ups;
  RecordingView(std::vector<std::string>* log, std::vector<Event>* ups, NativeViewKind kind, Rect frame)
      : NativeView(kind, frame), log(log), ups(ups) {}
  void mouseDown(const Event& e) override { log->push_back("down " + describe(e)); }
  void mouseDragged(const Event& e) override { log->push_back("dragged " + describe(e)); }
  void mouseUp(const Event& e) override {
    log->push_back("up " + describe(e));
    ups->push_back(e);
  }
};

// Differs from its base only by the extra type, so a test that treats it differently from a plain
// view shows that the type alone makes the panel keep its hands off.
struct TrackingView : RecordingView, TarnCustomDragTrackingView {
  using RecordingView::RecordingView;
};

// A 300 x 200 panel at (100, 100) whose content is a plain background with, along the bottom, 50-point squares
// of each kind: a text field, a text view, a slider, a scroller, a view tracking its own drags, a button, and
// a plain view inside a text field.
struct Harness {
  Application app;
  std::vector<std::string> log;
  std::vector<Event> ups;
  CursorStack cursors;
  Point pointer{500, 500};
  // Declared after the log, the cursor stack and the pointer that its callbacks and views use, so
  // it is destroyed before them.
  TarnDraggableFloatingPanel panel{{100, 100, 300, 200}, WindowStyle::borderless, WindowBacking::buffered, false};
  int eventNumber = 0;

  explicit Harness(bool withContent = true) {
    panel.screenMouseLocationProvider = [this] { return pointer; };
    panel.cursorStack = &cursors;
    panel.onDragBegan = [this](Rect f) { log.push_back("began " + frame(f)); };
    panel.onDragMoved = [this](Rect f) { log.push_back("moved " + frame(f)); };
    panel.onDragEnded = [this](Point o) { log.push_back("ended " + point(o)); };
    panel.onDragCancelled = [this] { log.push_back("cancelled"); };
    panel.onEscapePressed = [this] { log.push_back("escape"); };
    if (withContent) {
      NativeView* root = panel.setContentView(
          std::make_unique<RecordingView>(&log, &ups, NativeViewKind::plain, Rect{0, 0, 300, 200}));
      const NativeViewKind kinds[] = {NativeViewKind::textField, NativeViewKind::textView, NativeViewKind::slider,
                                      NativeViewKind::scroller};
      for (int i = 0; i < 4; ++i)
        root->addSubview(std::make_unique<RecordingView>(&log, &ups, kinds[i], Rect{i * 50.0, 0, 50, 50}));
      root->addSubview(std::make_unique<TrackingView>(&log, &ups, NativeViewKind::plain, Rect{200, 0, 50, 50}));
      root->addSubview(std::make_unique<RecordingView>(&log, &ups, NativeViewKind::button, Rect{250, 0, 50, 50}));
      NativeView* field =
          root->addSubview(std::make_unique<RecordingView>(&log, &ups, NativeViewKind::textField, Rect{0, 60, 50, 50}));
      // The child covers (10, 70) to (30, 90) in the window, so a press at (20, 80) hits this
      // plain view and not the text field around it.
      field->addSubview(std::make_unique<RecordingView>(&log, &ups, NativeViewKind::plain, Rect{10, 10, 20, 20}));
    }
    // The panel must be key before a test can make it lose that status.
    panel.makeKeyAndOrderFront();
  }
  static std::string point(Point p) {
    auto n = [](double v) {
      // to_string writes six decimals: 3.9 becomes 3.900000 and is cut back to 3.9, while
      // 80.000000 shrinks to 80. and then loses its point. The point also stops the search, so the
      // zero of 80 itself survives.
      std::string s = std::to_string(v);
      s.erase(s.find_last_not_of('0') + 1);
      if (s.back() == '.') s.pop_back();
      return s;
    };
    return n(p.x) + "," + n(p.y);
  }
  static std::string frame(Rect f) { return point(f.origin); }
  // The modifier, timestamp and pressure are set to distinctive values so that a test can tell
  // which of them a replacement release copies. The number is raised before use, so the counter
  // equals that of the latest event.
  Event mouse(EventType type, Point location) {
    return *Event::mouseEvent({.type = type,
                               .locationInWindow = location,
                               .modifierFlags = EventModifier::option,
                               .timestamp = 7.25,
                               .windowNumber = panel.windowNumber(),
                               .eventNumber = ++eventNumber,
                               .clickCount = 1,
                               .pressure = 1});
  }
  void down(Point location) { panel.sendEvent(mouse(EventType::leftMouseDown, location)); }
  // Takes a screen position. The pointer is set first because the panel reads it while handling
  // the event; the event's location is then relative to the frame as it stands before this move.
  void dragTo(Point screen) {
    pointer = screen;
    panel.sendEvent(
        mouse(EventType::leftMouseDragged, {screen.x - panel.frame().minX(), screen.y - panel.frame().minY()}));
  }
  void up() { panel.sendEvent(mouse(EventType::leftMouseUp, {150, 150})); }
};

TEST(TarnDraggableFloatingPanelTests, ThePlatformNeverMovesThePanelByItsBackground) {
  Harness h;
  EXPECT_TRUE(h.panel.isMovable());
  EXPECT_FALSE(h.panel.isMovableByWindowBackground());
  // Asking for background movement must have no effect. The qualified call below bypasses any
  // override and reads the base class, so the refusal has to hold there as well.
  h.panel.setMovableByWindowBackground(true);
  EXPECT_FALSE(h.panel.isMovableByWindowBackground());
  EXPECT_FALSE(h.panel.Panel::isMovableByWindowBackground());
  EXPECT_TRUE(h.panel.canBecomeKey());
  EXPECT_FALSE(h.panel.canBecomeMain());
  EXPECT_TRUE(h.panel.isKeyWindow());
  EXPECT_EQ(h.panel.styleMask(), WindowStyle::borderless);
  EXPECT_EQ(h.panel.frame(), (Rect{100, 100, 300, 200}));
}

// The distance is the straight line, not the larger axis: (2.7, 2.7) is about 3.82 and stays put,
// (3, 3) is about 4.24 and moves. Exactly 4 counts as a drag, in any direction.
TEST(TarnDraggableFloatingPanelTests, ThePanelStartsMovingOnlyOnceThePointerHasGoneFourPoints) {
  struct Case {
    Point offset;
    bool moves;
  };
  for (const Case& c : std::vector<Case>{{{0, 3.9}, false},
                                         {{2.7, 2.7}, false},
                                         {{-3.99, 0}, false},
                                         {{0, 4.0}, true},
                                         {{-4, 0}, true},
                                         {{3, 3}, true}}) {
    Harness h;
    h.down({150, 150});
    h.dragTo({500 + c.offset.x, 500 + c.offset.y});
    const std::string label = Harness::point(c.offset);
    if (c.moves) {
      EXPECT_TRUE(h.panel.isDragging()) << label;
      // The panel moves by the full offset, without holding back the first four points, and its
      // origin has already changed when the begin callback runs.
      const std::string origin = Harness::point({100 + c.offset.x, 100 + c.offset.y});
      EXPECT_EQ(h.log, (std::vector<std::string>{"down 150,150", "began " + origin, "moved " + origin})) << label;
      EXPECT_EQ(h.cursors.current(), Cursor::closedHand);
    } else {
      EXPECT_FALSE(h.panel.isDragging()) << label;
      EXPECT_TRUE(h.panel.isTrackingPotentialDrag()) << label;
      EXPECT_EQ(h.panel.frame().origin, (Point{100, 100})) << label;
      ASSERT_EQ(h.log.size(), 2u) << label;
      // Below the threshold the drag event still goes to the content, and the cursor is left
      // alone.
      EXPECT_EQ(h.log[1].rfind("dragged ", 0), 0u) << label;
      EXPECT_EQ(h.cursors.depth(), 0u);
    }
  }
}

// The pointer starts at (500, 500) and the panel at (100, 100). The first step is about 2.83 long,
// so the content gets it, at 502 - 100 = 402. The later ones are offsets of (10, 20) and (-20,
// -30) from the start, giving (110, 120) and (80, 70). The content saw the mouse go down and needs
// a release to match, but one far outside its controls; it comes before the end callback.
TEST(TarnDraggableFloatingPanelTests, ADragFollowsThePointerExactlyAndEndsWithAFarAwayReleaseForTheContent) {
  Harness h;
  h.down({150, 150});
  h.dragTo({502, 502});
  h.dragTo({510, 520});
  h.dragTo({480, 470});
  EXPECT_EQ(h.panel.frame(), (Rect{80, 70, 300, 200}));
  h.up();
  EXPECT_EQ(h.log, (std::vector<std::string>{"down 150,150", "dragged 402,402", "began 110,120", "moved 110,120",
                                             "moved 80,70", "up -10000,-10000", "ended 80,70"}));
  ASSERT_EQ(h.ups.size(), 1u);
  const Event& up = h.ups.front();
  EXPECT_EQ(up.type(), EventType::leftMouseUp);
  EXPECT_EQ(up.modifierFlags(), EventModifier::option);
  EXPECT_EQ(up.timestamp(), 7.25);
  EXPECT_EQ(up.windowNumber(), h.panel.windowNumber());
  EXPECT_EQ(up.eventNumber(), h.eventNumber);
  EXPECT_EQ(up.clickCount(), 1);
  // The replacement copies the real release except for its location and its pressure, which was 1.
  EXPECT_EQ(up.pressure(), 0.0f);
  EXPECT_FALSE(h.panel.isTrackingPotentialDrag());
  EXPECT_FALSE(h.panel.isDragging());
  EXPECT_TRUE(h.cursors.isBalanced());
  // The closed hand is pushed once per drag, not once per move, so a single pop restores the
  // cursor.
  EXPECT_EQ(h.cursors.pushCount(), 1);
}

TEST(TarnDraggableFloatingPanelTests, AReleaseWithoutADragReachesTheContentUnchanged) {
  Harness h;
  h.down({150, 150});
  h.dragTo({501, 501});
  h.up();
  EXPECT_EQ(h.log, (std::vector<std::string>{"down 150,150", "dragged 401,401", "up 150,150"}));
  EXPECT_FALSE(h.panel.isTrackingPotentialDrag());
  EXPECT_EQ(h.cursors.pushCount(), 0);
}

// What lies under the mouse down decides whether the panel arms. A plain view inside a text field
// counts as part of the field, so its ancestors matter too; a button does arm the panel.
TEST(TarnDraggableFloatingPanelTests, ControlsThatTrackDragsKeepTheirOwnMouseHandling) {
  struct Case {
    Point location;
    bool arms;
    const char* what;
  };
  for (const Case& c : std::vector<Case>{{{25, 25}, false, "text field"},
                                         {{75, 25}, false, "text view"},
                                         {{125, 25}, false, "slider"},
                                         {{175, 25}, false, "scroller"},
                                         {{225, 25}, false, "own drag tracking"},
                                         {{20, 80}, false, "plain view inside a text field"},
                                         {{275, 25}, true, "button"},
                                         {{150, 150}, true, "background"}}) {
    Harness h;
    h.down(c.location);
    EXPECT_EQ(h.panel.isTrackingPotentialDrag(), c.arms) << c.what;
    h.dragTo({540, 540});
    h.dragTo({560, 560});
    EXPECT_EQ(h.panel.frame().origin, (c.arms ? Point{160, 160} : Point{100, 100})) << c.what;
    if (!c.arms) {
      // One mouse down and two drags: the view received everything, even though the pointer
      // travelled far beyond the threshold.
      EXPECT_EQ(h.log.size(), 3u) << c.what;
      h.up();
      EXPECT_EQ(h.log.back(), "up 150,150") << c.what;
      EXPECT_EQ(h.cursors.pushCount(), 0) << c.what;
    }
  }
}

TEST(TarnDraggableFloatingPanelTests, ADragThatBeganOnAButtonNeverClicksIt) {
  Application app;
  int taps = 0;
  TarnDraggableFloatingPanel panel({0, 0, 200, 100}, WindowStyle::borderless, WindowBacking::buffered, false);
  CursorStack cursors;
  panel.cursorStack = &cursors;
  Point pointer{0, 0};
  panel.screenMouseLocationProvider = [&] { return pointer; };
  std::optional<Point> ended;
  panel.onDragEnded = [&](Point origin) { ended = origin; };
  // Uses a real button instead of recording views, because the point is whether its action runs.
  panel.setContentView(std::make_unique<HostingView>(ui::Button(ui::Text("Go"), [&] { ++taps; }).frame(200, 100),
                                                     std::make_shared<ui::FixedTextMeasurer>()));
  panel.makeKeyAndOrderFront();
  auto send = [&](EventType type, Point location) {
    panel.sendEvent(*Event::mouseEvent({.type = type, .locationInWindow = location}));
  };
  // A plain click first shows that the button works; without it, an unchanged count after the drag
  // would prove nothing.
  send(EventType::leftMouseDown, {100, 50});
  send(EventType::leftMouseUp, {100, 50});
  EXPECT_EQ(taps, 1);
  send(EventType::leftMouseDown, {100, 50});
  pointer = {30, 40};
  // The event's location stays where the press was, and only the pointer moves, by (30, 40). The
  // release is over the button too, so passing it on unchanged would count as a click.
  send(EventType::leftMouseDragged, {100, 50});
  send(EventType::leftMouseUp, {100, 50});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(ended, (Point{30, 40}));
  EXPECT_EQ(panel.frame().origin, (Point{30, 40}));
}

// An armed panel drops its state without a word, while a running drag reports its cancellation
// first and the escape second. The log is cleared before the key so that just these entries
// remain.
TEST(TarnDraggableFloatingPanelTests, EscapeBreaksOffARunningDragBeforeItsOwnCallback) {
  struct Case {
    int drags;
    std::vector<std::string> after;
  };
  for (const Case& c : std::vector<Case>{{0, {"escape"}}, {1, {"cancelled", "escape"}}}) {
    Harness h;
    h.down({150, 150});
    if (c.drags) h.dragTo({520, 500});
    h.log.clear();
    h.panel.sendEvent(*Event::keyEvent(EventType::keyDown, "escape", 0, 0, h.panel.windowNumber()));
    EXPECT_EQ(h.log, c.after) << c.drags;
    EXPECT_FALSE(h.panel.isTrackingPotentialDrag());
    EXPECT_TRUE(h.cursors.isBalanced());
  }
  Harness idle;
  // With nothing to break off, a direct cancel still reports the escape.
  idle.panel.cancelOperation({});
  EXPECT_EQ(idle.log, std::vector<std::string>{"escape"});
}

TEST(TarnDraggableFloatingPanelTests, OrderingOutOrLosingKeyStatusCancelsARunningDragOnceAndAnArmedOneSilently) {
  Window other;
  for (const bool dragging : {false, true}) {
    for (const bool viaOrderOut : {false, true}) {
      Harness h;
      h.down({150, 150});
      if (dragging) h.dragTo({520, 500});
      h.log.clear();
      if (viaOrderOut) {
        h.panel.orderOut({});
      } else {
        // Making another window key takes the status from the panel. The window is gone by the
        // time of the checks, and the panel does not get the status back.
        Window another;
        another.makeKeyAndOrderFront();
      }
      const std::string label = std::string(dragging ? "dragging" : "armed") + (viaOrderOut ? " out" : " resign");
      // Ordering out also costs the panel its key status, so two paths could report the same drag;
      // exactly one entry is expected.
      EXPECT_EQ(h.log, dragging ? std::vector<std::string>{"cancelled"} : std::vector<std::string>{}) << label;
      EXPECT_FALSE(h.panel.isKeyWindow()) << label;
      EXPECT_FALSE(h.panel.isTrackingPotentialDrag()) << label;
      EXPECT_TRUE(h.cursors.isBalanced()) << label;
      // The release after the reset goes to the content as it is.
      h.up();
      EXPECT_EQ(h.log.back(), "up 150,150") << label;
    }
  }
}

TEST(TarnDraggableFloatingPanelTests, ANewMouseDownClearsARunningDragWithoutCallbacks) {
  Harness h;
  h.down({150, 150});
  h.dragTo({520, 500});
  h.log.clear();
  h.pointer = {600, 600};
  h.down({150, 150});
  // Neither an end nor a cancellation is logged for the abandoned drag, and the new press reaches
  // the content as usual.
  EXPECT_EQ(h.log, std::vector<std::string>{"down 150,150"});
  EXPECT_FALSE(h.panel.isDragging());
  EXPECT_TRUE(h.panel.isTrackingPotentialDrag());
  EXPECT_EQ(h.cursors.depth(), 0u);
  // The abandoned drag's closed hand is popped here; otherwise the next drag would push a second
  // one on top.
  EXPECT_EQ(h.cursors.popCount(), 1);
  // Armed afresh from the new position: the panel's new origin is where the next drag starts.
  h.dragTo({610, 600});
  // The first drag left the panel at 120, and the pointer then moves from 600 to 610, so the new
  // origin is 130.
  EXPECT_EQ(h.panel.frame().origin, (Point{130, 100}));
  h.up();
  EXPECT_TRUE(h.cursors.isBalanced());
  EXPECT_EQ(h.cursors.pushCount(), 2);
}

TEST(TarnDraggableFloatingPanelTests, WhenTheFarAwayReleaseCannotBeMadeTheContentSeesNoReleaseButTheEndIsTold) {
  Harness h;
  // An empty result stands for a failed event. The real release must not be sent in its place, as
  // it could click whatever the press began on.
  h.panel.mouseEventFactory = [](const MouseEventParameters&) { return std::nullopt; };
  h.down({150, 150});
  h.dragTo({520, 500});
  h.up();
  EXPECT_TRUE(h.ups.empty());
  EXPECT_EQ(h.log.back(), "ended 120,100");
  EXPECT_TRUE(h.cursors.isBalanced());
}

// With no view to hit, nothing can claim the mouse down, so the panel arms. The log holds
// callbacks only, because no recording view exists.
TEST(TarnDraggableFloatingPanelTests, APanelWithoutContentArmsOnEveryMouseDown) {
  Harness h(false);
  h.down({5, 5});
  EXPECT_TRUE(h.panel.isTrackingPotentialDrag());
  h.dragTo({500, 510});
  EXPECT_EQ(h.log, (std::vector<std::string>{"began 100,110", "moved 100,110"}));
  h.up();
  EXPECT_EQ(h.log.back(), "ended 100,110");
}

// Calling an empty std::function throws, so each callback has to be checked before use. Right
// presses and plain movement must not arm the panel.
TEST(TarnDraggableFloatingPanelTests, OtherEventsAndAbsentCallbacksPassQuietly) {
  Harness h;
  h.panel.onDragBegan = nullptr;
  h.panel.onDragMoved = nullptr;
  h.panel.onDragEnded = nullptr;
  h.panel.onDragCancelled = nullptr;
  h.panel.sendEvent(h.mouse(EventType::rightMouseDown, {150, 150}));
  h.panel.sendEvent(h.mouse(EventType::mouseMoved, {150, 150}));
  EXPECT_FALSE(h.panel.isTrackingPotentialDrag());
  h.down({150, 150});
  h.dragTo({520, 500});
  h.panel.orderOut({});
  h.panel.makeKeyAndOrderFront();
  // The cancelled drag leaves the panel at 120 instead of putting it back, and the pointer at 520.
  // The next drag adds 540 - 520 = 20, which gives 140.
  h.down({150, 150});
  h.dragTo({540, 500});
  h.up();
  EXPECT_EQ(h.panel.frame().origin, (Point{140, 100}));
  EXPECT_TRUE(h.cursors.isBalanced());
}

TEST(TarnDraggableFloatingPanelTests, WithoutReplacementsThePanelReadsTheApplicationsPointerAndCursorStack) {
  // The pointer and the shared cursor stack outlive this test, so the position is saved here and
  // put back at the end, and the stack is judged relative to its depth at the start.
  const Point before = Pointer::location();
  CursorStack& shared = CursorStack::shared();
  const std::size_t depth = shared.depth();
  TarnDraggableFloatingPanel panel({0, 0, 100, 100}, WindowStyle::borderless, WindowBacking::buffered, false);
  panel.makeKeyAndOrderFront();
  Pointer::moveTo({10, 10});
  panel.sendEvent(*Event::mouseEvent({.type = EventType::leftMouseDown, .locationInWindow = {10, 10}}));
  Pointer::moveTo({30, 10});
  panel.sendEvent(*Event::mouseEvent({.type = EventType::leftMouseDragged, .locationInWindow = {30, 10}}));
  EXPECT_EQ(panel.frame().origin, (Point{20, 0}));
  EXPECT_EQ(shared.current(), Cursor::closedHand);
  EXPECT_EQ(shared.depth(), depth + 1);
  panel.sendEvent(*Event::mouseEvent({.type = EventType::leftMouseUp, .locationInWindow = {10, 10}}));
  EXPECT_EQ(shared.depth(), depth);
  Pointer::moveTo(before);
}

}  // namespace
}  // namespace tarn
