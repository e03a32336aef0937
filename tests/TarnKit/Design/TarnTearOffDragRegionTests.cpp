/*
 * Drives the tear-off view through presses, drags and releases and checks what it reports, in
 * which order, and what it does to the cursor. A press stores the start point; drags nearer than
 * eight points to it are ignored; farther ones push the closed hand and compare the pointer with
 * the window's frame grown by four points. Leaving gives a tap and "outside", coming back gives
 * "inside", and a release while outside gives "inside", a second tap and the drop point. The view
 * asks a replaceable provider for the pointer's screen position, so that position must be set
 * before each event is sent. The last tests route events through real panels, where the first
 * click and the panel's own dragging come into play.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/RecordingHapticFeedbackPerformer.h"
#include "Platform/Shell/Window.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnDraggableFloatingPanel.h"
#include "TarnKit/Design/TarnFirstClickHostingView.h"
#include "TarnKit/Design/TarnTearOffDragRegion.h"

namespace tarn {
namespace {

using platform::Point;
using platform::Rect;
using namespace platform::shell;
namespace ui = platform::ui;

// Cuts the coordinates to whole points, so 307.9 would print as 307; the drop points compared as
// text are whole numbers.
std::string text(Point p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

// Logs the taps into the same list as the callbacks, so that their order shows.
struct LoggingHaptics : HapticFeedbackPerformer {
  std::vector<std::string>* log;
  explicit LoggingHaptics(std::vector<std::string>* log) : log(log) {}
  void perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) override {
    // Checked inside the call, so a tap asked for at another time fails whichever test is running.
    EXPECT_EQ(time, HapticPerformanceTime::now);
    log->push_back(pattern == HapticFeedbackPattern::alignment ? "alignment tap" : "level-change tap");
  }
};

// Carries no position: the view reads the pointer from its provider, and only the type matters to
// the tests that use this.
Event mouse(EventType type) { return *Event::mouseEvent({.type = type}); }

// A tear-off view filling a window whose frame is (100, 100, 400, 300); the pointer starts at (300, 250).
struct Harness {
  // The callbacks and the haptics write here, and the view in the window points to cursors. Both
  // are declared before window so that they outlive it.
  std::vector<std::string> log;
  CursorStack cursors;
  Point pointer{300, 250};
  Window window{{100, 100, 400, 300}, WindowStyle::borderless, WindowBacking::buffered, false};
  // Not owned: the window holds the view as its content.
  TarnTearOffDragNSView* view = nullptr;

  // The callbacks and the pointer provider capture this, so a Harness must stay where it was built
  // and must not be copied or moved.
  Harness() {
    TarnTearOffDragRegion region([this](bool outside) { log.push_back(outside ? "outside" : "inside"); },
                                 [this](Point p) { log.push_back("dropped " + text(p)); });
    std::unique_ptr<TarnTearOffDragNSView> made = region.makeNSView();
    made->screenMouseLocationProvider = [this] { return pointer; };
    made->cursorStack = &cursors;
    made->haptics = std::make_shared<LoggingHaptics>(&log);
    // The window takes ownership and returns the same view as a general pointer, hence the cast
    // back to its own type.
    view = static_cast<TarnTearOffDragNSView*>(window.setContentView(std::move(made)));
  }
  void down() { view->mouseDown(mouse(EventType::leftMouseDown)); }
  // The pointer is moved first because the view asks for it while handling the event.
  void dragTo(Point p) {
    pointer = p;
    view->mouseDragged(mouse(EventType::leftMouseDragged));
  }
  void upAt(Point p) {
    pointer = p;
    view->mouseUp(mouse(EventType::leftMouseUp));
  }
};

TEST(TarnTearOffDragRegionTests, AClickOrADragThatStaysWithinEightPointsReportsNothing) {
  Harness h;
  h.down();
  EXPECT_TRUE(h.view->isTracking());
  h.upAt({300, 250});
  h.down();
  // 7.9 points along one axis is still too near to count.
  h.dragTo({307.9, 250});
  h.dragTo({300, 242.1});
  // Five points along both axes is about 7.07 in a straight line, below eight. Adding the axes
  // would give 10 and wrongly start the drag.
  h.dragTo({305, 255});
  h.upAt({305, 255});
  EXPECT_TRUE(h.log.empty());
  EXPECT_EQ(h.cursors.pushCount(), 0);
  EXPECT_FALSE(h.view->isTracking());
}

TEST(TarnTearOffDragRegionTests, TheClosedHandShowsOnceThePointerIsEightPointsAwayAndGoesAtTheRelease) {
  Harness h;
  h.down();
  // Exactly eight points already counts, while 7.9 in the test above does not.
  h.dragTo({308, 250});
  EXPECT_TRUE(h.view->hasPushedCursor());
  EXPECT_EQ(h.cursors.current(), Cursor::closedHand);
  h.dragTo({320, 250});
  // The hand is pushed once for each gesture. A push on every drag would leave entries behind that
  // the single pop at the release could not clear.
  EXPECT_EQ(h.cursors.pushCount(), 1);
  h.upAt({320, 250});
  // x = 320 lies well within the window, so the release only takes the cursor back.
  EXPECT_TRUE(h.log.empty());
  EXPECT_TRUE(h.cursors.isBalanced());
}

TEST(TarnTearOffDragRegionTests, DraggingOutAndReleasingReportsOutsideThenInsideThenTheDropPoint) {
  Harness h;
  h.down();
  // A single step can both pass the eight points and leave the window: x = 550 is beyond the grown
  // edge at 504.
  h.dragTo({550, 250});
  // Still outside, so nothing is reported again; only a change of side is.
  h.dragTo({600, 250});
  h.upAt({600, 260});
  // The state is reset to inside before the drop is reported, so the receiver is no longer in its
  // outside state when the drop arrives. The point is that of the release, y = 260, and not that
  // of the last drag, y = 250.
  EXPECT_EQ(h.log,
            (std::vector<std::string>{"alignment tap", "outside", "inside", "level-change tap", "dropped 600,260"}));
  EXPECT_TRUE(h.cursors.isBalanced());
  EXPECT_FALSE(h.view->isTracking());
  EXPECT_FALSE(h.view->isOutsideHost());
}

TEST(TarnTearOffDragRegionTests, ThePointerCountsAsInsideWithinFourPointsOfTheWindowsFrame) {
  struct Case {
    Point p;
    bool outside;
  };
  // The frame runs from (100, 100) to (500, 400); grown by 4 it runs from (96, 96) to (504, 404), right and top
  // edges outside.
  for (const Case& c : std::vector<Case>{{{503, 250}, false},
                                         {{505, 250}, true},
                                         {{504, 250}, true},
                                         {{97, 250}, false},
                                         {{95, 250}, true},
                                         {{96, 250}, false},
                                         {{300, 403}, false},
                                         {{300, 405}, true},
                                         {{300, 96}, false},
                                         {{300, 95}, true}}) {
    // Each case gets a fresh gesture, as a state left from the case before would hide or add a
    // report. All the points are far more than eight from the start, so the side is really
    // examined.
    Harness h;
    h.down();
    h.dragTo(c.p);
    EXPECT_EQ(h.view->isOutsideHost(), c.outside) << text(c.p);
    EXPECT_EQ(h.log.empty(), !c.outside) << text(c.p);
  }
}

TEST(TarnTearOffDragRegionTests, LeavingReenteringAndLeavingAgainTapsOnEachExitOnly) {
  Harness h;
  h.down();
  h.dragTo({600, 250});
  // Coming back is reported without a tap. The point is 100 away from the start, so the nearness
  // rule does not hide it.
  h.dragTo({400, 250});
  h.dragTo({600, 250});
  EXPECT_EQ(h.log, (std::vector<std::string>{"alignment tap", "outside", "inside", "alignment tap", "outside"}));
}

TEST(TarnTearOffDragRegionTests, ReleasingInsideAfterHavingBeenOutsideDropsNothing) {
  Harness h;
  h.down();
  h.dragTo({600, 250});
  h.dragTo({400, 250});
  h.upAt({400, 250});
  // The "inside" comes from the drag back into the window; the release adds no second one, no tap
  // and no drop.
  EXPECT_EQ(h.log, (std::vector<std::string>{"alignment tap", "outside", "inside"}));
  EXPECT_TRUE(h.cursors.isBalanced());
}

TEST(TarnTearOffDragRegionTests, NearTheStartNothingChangesEvenAfterThePointerWasFarther) {
  Harness h;
  // Starting close to the right edge at 500 lets the pointer be near the start and near the border
  // at once.
  h.pointer = {495, 250};
  h.down();
  h.dragTo({520, 250});
  // Two points from the start at 495, so this drag is ignored. The state stays outside although x
  // = 497 lies within the frame.
  h.dragTo({497, 250});
  EXPECT_TRUE(h.view->isOutsideHost());
  // The release goes by the stored state and not by where the pointer is, so it still counts as a
  // drop.
  h.upAt({497, 250});
  EXPECT_EQ(h.log,
            (std::vector<std::string>{"alignment tap", "outside", "inside", "level-change tap", "dropped 497,250"}));
}

TEST(TarnTearOffDragRegionTests, ClosuresReplacedByAnUpdateTakeEffectForTheRunningGesture) {
  Harness h;
  h.down();
  h.dragTo({600, 250});
  std::vector<std::string> later;
  TarnTearOffDragRegion replacement([&](bool outside) { later.push_back(outside ? "out" : "in"); },
                                    [&](Point p) { later.push_back("drop " + text(p)); });
  // Only the closures are exchanged; the gesture keeps its start and its side.
  replacement.updateNSView(*h.view);
  EXPECT_TRUE(h.view->isTracking());
  EXPECT_TRUE(h.view->isOutsideHost());
  h.upAt({650, 250});
  // The reports of the release go to the new closures, while the tap still lands in the old log
  // because the haptics were not replaced.
  EXPECT_EQ(later, (std::vector<std::string>{"in", "drop 650,250"}));
  EXPECT_EQ(h.log, (std::vector<std::string>{"alignment tap", "outside", "level-change tap"}));
}

TEST(TarnTearOffDragRegionTests, AViewOutsideAnyWindowIgnoresDragsAndAbsentClosuresAreSkipped) {
  // Belongs to no window, so there is no frame to compare the pointer with: even a drag to (5000,
  // 5000) neither pushes the cursor nor counts as outside.
  TarnTearOffDragNSView view({0, 0, 50, 50});
  CursorStack cursors;
  auto haptics = std::make_shared<RecordingHapticFeedbackPerformer>();
  Point pointer{0, 0};
  view.screenMouseLocationProvider = [&] { return pointer; };
  view.cursorStack = &cursors;
  view.haptics = haptics;
  view.mouseDown(mouse(EventType::leftMouseDown));
  pointer = {5000, 5000};
  view.mouseDragged(mouse(EventType::leftMouseDragged));
  EXPECT_FALSE(view.isOutsideHost());
  view.mouseUp(mouse(EventType::leftMouseUp));
  EXPECT_TRUE(haptics->records().empty());
  EXPECT_EQ(cursors.pushCount(), 0);

  // The same view type inside a window, with its two closures never set. Leaving and dropping must
  // still give their two taps, without calling an empty closure.
  Window window({0, 0, 100, 100}, WindowStyle::borderless, WindowBacking::buffered, false);
  auto* inWindow =
      static_cast<TarnTearOffDragNSView*>(window.setContentView(std::make_unique<TarnTearOffDragNSView>()));
  inWindow->screenMouseLocationProvider = [&] { return pointer; };
  inWindow->cursorStack = &cursors;
  inWindow->haptics = haptics;
  pointer = {50, 50};
  inWindow->mouseDown(mouse(EventType::leftMouseDown));
  // The frame grown by four ends at 104, so x = 500 is outside.
  pointer = {500, 50};
  inWindow->mouseDragged(mouse(EventType::leftMouseDragged));
  inWindow->mouseUp(mouse(EventType::leftMouseUp));
  EXPECT_EQ(haptics->records().size(), 2u);
  EXPECT_TRUE(cursors.isBalanced());
  // A release without a press does nothing.
  inWindow->mouseUp(mouse(EventType::leftMouseUp));
  EXPECT_EQ(haptics->records().size(), 2u);
}

TEST(TarnTearOffDragRegionTests, TheViewTakesTheFirstClickShowsAnOpenHandAndNeverMovesItsWindow) {
  TarnTearOffDragRegion region([](bool) {}, [](Point) {});
  std::unique_ptr<TarnTearOffDragNSView> view = region.makeNSView();
  EXPECT_EQ(view->frame(), Rect{});
  EXPECT_TRUE(view->onTearOffStateChanged);
  EXPECT_TRUE(view->onTearOffDropped);
  // The view may be asked without an event, so the answer must not depend on one.
  EXPECT_TRUE(view->acceptsFirstMouse(nullptr));
  const Event event = mouse(EventType::leftMouseDown);
  EXPECT_TRUE(view->acceptsFirstMouse(&event));
  EXPECT_FALSE(view->mouseDownCanMoveWindow());
  view->setFrame({10, 10, 80, 30});
  view->resetCursorRects();
  // The rectangle is in the view's own coordinates: it starts at (0, 0) although the view stands
  // at (10, 10) in its parent.
  EXPECT_EQ(view->cursorRects(), (std::vector<CursorRect>{{{0, 0, 80, 30}, Cursor::openHand}}));
  EXPECT_NE(dynamic_cast<TarnCustomDragTrackingView*>(view.get()), nullptr);
}

// The panel moves itself when its content is dragged, so the region must keep its own gestures
// from it. One half of the panel holds the region and the other a text, and the same kind of drag
// is made on both.
TEST(TarnTearOffDragRegionTests, ADraggablePanelHostingTheRegionLeavesItsDragsAlone) {
  Application app;
  std::vector<std::string> log;
  CursorStack cursors;
  Point pointer{130, 150};
  TarnDraggableFloatingPanel panel({100, 100, 200, 100}, WindowStyle::borderless, WindowBacking::buffered, false);
  // The panel and the region read the same pointer and share one cursor stack, so a balanced stack
  // means both have cleaned up.
  panel.screenMouseLocationProvider = [&] { return pointer; };
  panel.cursorStack = &cursors;
  panel.onDragBegan = [&](Rect) { log.push_back("panel moved"); };
  auto* host = static_cast<HostingView*>(panel.setContentView(
      std::make_unique<TarnFirstClickHostingView>(ui::View(), std::make_shared<ui::FixedTextMeasurer>())));
  TarnTearOffDragRegion region([&](bool outside) { log.push_back(outside ? "outside" : "inside"); },
                               [&](Point p) { log.push_back("dropped " + text(p)); });
  // The region takes the left half; a text stands on the right.
  host->setRootView(
      ui::HStack({region.install(*host, "tear-off").frame(100, 100), ui::Text("Notes").frame(100, 100)}, 0));
  auto* view = dynamic_cast<TarnTearOffDragNSView*>(host->hostedView("tear-off"));
  ASSERT_NE(view, nullptr);
  view->screenMouseLocationProvider = [&] { return pointer; };
  view->cursorStack = &cursors;
  // These taps are recorded apart, which is why the log below holds only the reports of the
  // closures.
  view->haptics = std::make_shared<RecordingHapticFeedbackPerformer>();
  // Installing again updates the same view.
  region.install(*host, "tear-off");
  EXPECT_EQ(host->hostedView("tear-off"), view);

  // The location in the window decides which view gets the event, while the shared pointer gives
  // the screen position. With the panel at (100, 100) the two must be kept in step: (30, 50) in
  // the window is (130, 150) on the screen.
  auto send = [&](EventType type, Point location) {
    panel.sendEvent(*Event::mouseEvent({.type = type, .locationInWindow = location}));
  };
  // The panel is not key: the first click still reaches the region.
  send(EventType::leftMouseDown, {30, 50});
  EXPECT_TRUE(panel.isKeyWindow());
  EXPECT_TRUE(view->isTracking());
  // The panel must not have begun a drag of its own, or it would follow the pointer during the
  // tear-off.
  EXPECT_FALSE(panel.isTrackingPotentialDrag());
  // The panel ends at x = 300, or 304 with the margin, so 400 is outside.
  pointer = {400, 150};
  send(EventType::leftMouseDragged, {300, 50});
  send(EventType::leftMouseUp, {300, 50});
  EXPECT_EQ(log, (std::vector<std::string>{"outside", "inside", "dropped 400,150"}));
  EXPECT_EQ(panel.frame().origin, (Point{100, 100}));
  EXPECT_TRUE(cursors.isBalanced());

  // Beside the region the panel itself is dragged.
  log.clear();
  pointer = {250, 150};
  send(EventType::leftMouseDown, {150, 50});
  EXPECT_TRUE(panel.isTrackingPotentialDrag());
  // Ten points to the right, which moves the panel's origin from 100 to 110.
  pointer = {260, 150};
  send(EventType::leftMouseDragged, {160, 50});
  send(EventType::leftMouseUp, {160, 50});
  EXPECT_EQ(log, std::vector<std::string>{"panel moved"});
  EXPECT_EQ(panel.frame().origin, (Point{110, 100}));
  EXPECT_TRUE(cursors.isBalanced());
}

TEST(TarnTearOffDragRegionTests, TheFirstClickHostingViewLetsTheFirstClickOnAnInactivePanelReachItsContent) {
  for (const bool firstClick : {false, true}) {
    // A new application and panel for each round, so that the panel is not key when the click
    // arrives.
    Application app;
    int taps = 0;
    Panel panel({0, 0, 100, 50}, WindowStyle::titled, WindowBacking::buffered, false);
    const ui::View button = ui::Button(ui::Text("Go"), [&] { ++taps; }).frame(100, 50);
    auto measurer = std::make_shared<ui::FixedTextMeasurer>();
    if (firstClick) {
      panel.setContentView(std::make_unique<TarnFirstClickHostingView>(button, measurer));
    } else {
      panel.setContentView(std::make_unique<HostingView>(button, measurer));
    }
    panel.orderFront();
    panel.sendEvent(*Event::mouseEvent({.type = EventType::leftMouseDown, .locationInWindow = {50, 25}}));
    panel.sendEvent(*Event::mouseEvent({.type = EventType::leftMouseUp, .locationInWindow = {50, 25}}));
    EXPECT_TRUE(panel.isKeyWindow());
    // In a plain hosting view the click only makes the panel key and the button never hears of it;
    // the first-click view passes the same click on.
    EXPECT_EQ(taps, firstClick ? 1 : 0);
  }
  TarnFirstClickHostingView view(ui::View(), std::make_shared<ui::FixedTextMeasurer>());
  EXPECT_TRUE(view.acceptsFirstMouse(nullptr));
  EXPECT_FALSE(view.mouseDownCanMoveWindow());
  EXPECT_EQ(view.kind(), NativeViewKind::hosting);
}

}  // namespace
}  // namespace tarn
