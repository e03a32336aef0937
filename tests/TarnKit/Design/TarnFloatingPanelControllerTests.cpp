/*
 * Drives a TarnFloatingPanelController through show, hide and toggle and checks the panel that
 * results: its window settings, place, content and key state. A Harness owns the controller and
 * feeds it a screen list, a pointer position and a fixed text measurer, then counts how often
 * content is built and how often a dismissal is told. Dismissals can start from hide, toggle, the
 * escape key or the loss of key status, so several tests check that overlapping routes are told
 * once. Tests that look at activation or at key changes between windows create an Application
 * first, and one test needs there to be none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/ScreenList.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnFirstClickHostingView.h"
#include "TarnKit/Design/TarnFloatingPanelController.h"

namespace tarn {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;
using namespace platform::shell;
namespace ui = platform::ui;

struct Harness {
  int dismissals = 0;
  int builds = 0;
  std::shared_ptr<ScreenList> screens = std::make_shared<ScreenList>();
  Point pointer;
  std::unique_ptr<TarnFloatingPanelController> controller;

  // The callbacks capture this harness by address, so it must stay where it was built and not be
  // copied or moved. The pointer is read through a lambda, so a test can change it after
  // construction and the next show sees the new value.
  Harness(Size size, bool dismissOnResignKey) {
    controller = std::make_unique<TarnFloatingPanelController>(size, dismissOnResignKey, [this] { ++dismissals; });
    controller->screenProvider = screens;
    controller->pointerLocationProvider = [this] { return pointer; };
    controller->textMeasurer = std::make_shared<ui::FixedTextMeasurer>();
  }
  // Returns a builder that counts its own runs. The text is captured by value, so the builder
  // stays valid after the argument has gone, but it still needs the harness for the counter.
  TarnFloatingPanelController::ContentBuilder content(std::string text) {
    return [this, text] {
      ++builds;
      return ui::Text(text);
    };
  }
  // Lays out what the panel hosts and collects its texts. There must already be a panel, since
  // panel() is dereferenced; a content view that is not a HostingView gives an empty list.
  std::vector<std::string> shownTexts() {
    auto* host = dynamic_cast<HostingView*>(controller->panel()->contentView());
    return host ? ui::ViewQuery::texts(host->layout()) : std::vector<std::string>{};
  }
};

// Hiding before the first show creates no panel, yet the dismissal callback still runs once. An
// owner can therefore rely on being told even when nothing was on screen.
TEST(TarnFloatingPanelControllerTests, NothingExistsBeforeTheFirstShowAndHideStillTellsTheDismissal) {
  Harness h({400, 300}, false);
  EXPECT_FALSE(h.controller->isVisible());
  h.controller->hide();
  EXPECT_EQ(h.controller->panel(), nullptr);
  EXPECT_FALSE(h.controller->isVisible());
  EXPECT_EQ(h.dismissals, 1);
}

// Neither centring nor an anchor is asked for here, so the panel's frame shows the untouched
// starting position. The exact mask and behaviour values pin the window settings as a whole: a
// flag added or dropped by a change fails the comparison.
TEST(TarnFloatingPanelControllerTests, TheFirstShowMakesABorderlessFloatingPanelThatBecomesKeyButNeverMain) {
  Application app;
  Harness h({400, 300}, false);
  h.controller->show(false, std::nullopt, h.content("Hello"));
  const TarnFloatingNSPanel* panel = h.controller->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->styleMask(), 0x8080u);
  EXPECT_EQ(panel->level(), 3);
  EXPECT_EQ(panel->collectionBehavior(), 0x109u);
  EXPECT_TRUE(panel->isFloatingPanel());
  EXPECT_EQ(panel->backgroundColor().alpha, 0);
  EXPECT_FALSE(panel->isOpaque());
  EXPECT_TRUE(panel->hasShadow());
  EXPECT_TRUE(panel->isMovableByWindowBackground());
  EXPECT_FALSE(panel->hidesOnDeactivate());
  EXPECT_EQ(panel->backing(), WindowBacking::buffered);
  EXPECT_FALSE(panel->isDeferred());
  EXPECT_EQ(panel->delegate(), h.controller.get());
  EXPECT_TRUE(panel->canBecomeKey());
  EXPECT_FALSE(panel->canBecomeMain());
  // A new panel stands at the screen origin at the controller's size.
  EXPECT_EQ(panel->frame(), (Rect{0, 0, 400, 300}));
  EXPECT_TRUE(h.controller->isVisible());
  EXPECT_TRUE(panel->isKeyWindow());
  EXPECT_FALSE(panel->isMainWindow());
  EXPECT_EQ(app.keyWindow(), panel);
  EXPECT_EQ(app.activationCount(), 1);
  EXPECT_TRUE(app.lastActivationIgnoredOtherApps());
  EXPECT_EQ(h.builds, 1);
  EXPECT_EQ(h.shownTexts(), std::vector<std::string>{"Hello"});
  EXPECT_EQ(panel->contentView()->frame(), (Rect{0, 0, 400, 300}));
  // The plain hosting view: the controller's panel takes no first click.
  EXPECT_EQ(dynamic_cast<TarnFirstClickHostingView*>(panel->contentView()), nullptr);
  EXPECT_EQ(panel->contentView()->kind(), NativeViewKind::hosting);
}

// The height follows max(foot + 24, foot + (visible height - panel height) / 2 + 40). For 900 and
// 300 that is 300 + 40 = 340. For 900 and 952 it is -26 + 40 = 14, which the clamp raises to 24.
// At equal heights of 900 the result is 40, so the clamp does not act. Across, the panel is simply
// centred: (1440 - 400) / 2 = 520.
TEST(TarnFloatingPanelControllerTests, CentringSitsFortyPointsAboveTheMiddleAndKeepsTwentyFourFromTheFoot) {
  struct Case {
    Rect visible;
    Size size;
    Point origin;
  };
  for (const Case& c : std::vector<Case>{{{0, 0, 1440, 900}, {400, 300}, {520, 340}},
                                         {{0, 0, 1440, 900}, {400, 1000}, {520, 24}},
                                         {{0, 0, 1440, 900}, {400, 952}, {520, 24}},
                                         {{0, 0, 1440, 900}, {400, 900}, {520, 40}},
                                         // A visible frame above a dock: the clamp counts from its foot.
                                         {{0, 100, 1440, 800}, {400, 1000}, {520, 124}},
                                         {{-1440, 0, 1440, 900}, {400, 300}, {-920, 340}}}) {
    Harness h(c.size, false);
    // Frame and visible frame are the same here and the pointer sits in the middle, so the choice
    // of screen plays no part in the result.
    h.screens->setScreens({{c.visible, c.visible}}, 0);
    h.pointer = {c.visible.midX(), c.visible.midY()};
    h.controller->show(true, std::nullopt, h.content("x"));
    EXPECT_EQ(h.controller->panel()->frame().origin, c.origin) << c.size.height;
    EXPECT_EQ(h.controller->panel()->frame().size, c.size);
  }
}

// The panel's origin reveals which screen was chosen. A pointer at (5000, 5000) is on neither
// screen, so the main screen is used, or the first in the list when no main screen is set. The
// left screen contains a pointer at y 800 but not one at y 0, so its top edge belongs to it and
// its bottom edge does not.
TEST(TarnFloatingPanelControllerTests, TheScreenUnderThePointerWinsThenTheMainScreenThenTheFirst) {
  const Screen left{{0, 0, 1000, 800}, {0, 0, 1000, 800}};
  const Screen right{{1000, 0, 2000, 1000}, {1000, 100, 2000, 900}};
  struct Case {
    std::optional<std::size_t> main;
    Point pointer;
    Point origin;
  };
  // 200 x 100: centred on the left screen at (400, 390), on the right one at (1900, 540).
  for (const Case& c : std::vector<Case>{{0, {1500, 500}, {1900, 540}},
                                         {1, {10, 10}, {400, 390}},
                                         {1, {5000, 5000}, {1900, 540}},
                                         {std::nullopt, {5000, 5000}, {400, 390}},
                                         // The mouse-in-rectangle test: the bottom edge lies outside.
                                         {1, {10, 0}, {1900, 540}},
                                         {1, {10, 800}, {400, 390}}}) {
    Harness h({200, 100}, false);
    h.screens->setScreens({left, right}, c.main);
    h.pointer = c.pointer;
    h.controller->show(true, std::nullopt, h.content("x"));
    EXPECT_EQ(h.controller->panel()->frame().origin, c.origin) << c.pointer.x << "," << c.pointer.y;
  }
}

// The first show uses an anchor to give the panel a place other than the origin. When centring is
// then asked for with no screen to centre on, (70, 80) must survive, which also shows that hiding
// does not reset the frame.
TEST(TarnFloatingPanelControllerTests, WithoutAnyScreenThePanelKeepsItsPlaceAndIsStillShown) {
  Harness h({200, 100}, false);
  h.controller->show(false, Rect{70, 80, 1, 1}, h.content("x"));
  h.controller->hide();
  h.controller->show(true, std::nullopt, h.content("x"));
  EXPECT_EQ(h.controller->panel()->frame().origin, (Point{70, 80}));
  EXPECT_TRUE(h.controller->isVisible());
}

TEST(TarnFloatingPanelControllerTests, AnAnchorPutsTheLowerLeftCornerOnItsOriginEvenWhenCentringIsAsked) {
  Harness h({400, 300}, false);
  h.screens->setScreens({{{0, 0, 1440, 900}, {0, 0, 1440, 900}}}, 0);
  // The anchor gives only the position. Its own 50 by 20 size is ignored and the panel keeps the
  // controller's 400 by 300.
  h.controller->show(true, Rect{100, 200, 50, 20}, h.content("x"));
  EXPECT_EQ(h.controller->panel()->frame(), (Rect{100, 200, 400, 300}));
  // No clamping: an anchor off every screen is taken as it is.
  h.controller->show(true, Rect{-5000, -5000, 1, 1}, h.content("x"));
  EXPECT_EQ(h.controller->panel()->frame().origin, (Point{-5000, -5000}));
}

// The builder runs only on the toggles that show, so the count goes 1, 1, 2. The panel object is
// kept through hiding and gets new content on the next show, hence the same pointer but the text
// "second".
TEST(TarnFloatingPanelControllerTests, ToggleHidesAVisiblePanelWithoutBuildingAndShowsAnOrderedOutOneAfresh) {
  Harness h({400, 300}, false);
  h.controller->toggle(false, std::nullopt, h.content("first"));
  const TarnFloatingNSPanel* panel = h.controller->panel();
  EXPECT_TRUE(h.controller->isVisible());
  EXPECT_EQ(h.builds, 1);
  h.controller->toggle(false, std::nullopt, h.content("unused"));
  EXPECT_FALSE(h.controller->isVisible());
  EXPECT_EQ(h.builds, 1);
  EXPECT_EQ(h.dismissals, 1);
  h.controller->toggle(false, std::nullopt, h.content("second"));
  EXPECT_TRUE(h.controller->isVisible());
  EXPECT_EQ(h.builds, 2);
  EXPECT_EQ(h.controller->panel(), panel);
  EXPECT_EQ(h.shownTexts(), std::vector<std::string>{"second"});
}

// With dismissOnResignKey set, escape reaches the dismissal by two routes: the callback hides the
// panel, and ordering it out also takes its key status away. The count must be 1 in both modes.
TEST(TarnFloatingPanelControllerTests, EscapeOrdersThePanelOutAndTellsTheDismissalOnce) {
  for (const bool dismissOnResignKey : {false, true}) {
    Application app;
    Harness h({400, 300}, dismissOnResignKey);
    h.controller->show(false, std::nullopt, h.content("x"));
    TarnFloatingNSPanel* panel = h.controller->panel();
    // The event carries the panel's own window number and goes through sendEvent, so the whole
    // route from key press to controller is exercised and not just the callback.
    panel->sendEvent(*Event::keyEvent(EventType::keyDown, "escape", 0, 1, panel->windowNumber()));
    EXPECT_FALSE(h.controller->isVisible());
    EXPECT_FALSE(panel->isKeyWindow());
    EXPECT_EQ(h.dismissals, 1) << dismissOnResignKey;
  }
}

// The panel must really be key before hide, otherwise no resign would happen and the test would
// pass without proving anything.
TEST(TarnFloatingPanelControllerTests, HidingAKeyPanelThatDismissesOnResignKeyTellsTheDismissalOnce) {
  Application app;
  Harness h({400, 300}, true);
  h.controller->show(false, std::nullopt, h.content("x"));
  ASSERT_TRUE(h.controller->panel()->isKeyWindow());
  h.controller->hide();
  EXPECT_EQ(h.dismissals, 1);
  // The first toggle shows the panel and the second hides it, which adds one dismissal to the one
  // from hide above. It also shows that whatever guards against double telling works again after a
  // new show.
  h.controller->toggle(false, std::nullopt, h.content("x"));
  h.controller->toggle(false, std::nullopt, h.content("x"));
  EXPECT_EQ(h.dismissals, 2);
}

// Making another window key takes key status from the panel without any call to the controller.
// Only the dismissOnResignKey mode treats that as a dismissal; otherwise the panel stays visible
// behind the new key window.
TEST(TarnFloatingPanelControllerTests, ClickingAnotherWindowDismissesOnlyWhenAsked) {
  for (const bool dismissOnResignKey : {false, true}) {
    Application app;
    Window other;
    Harness h({400, 300}, dismissOnResignKey);
    h.controller->show(false, std::nullopt, h.content("x"));
    other.makeKeyAndOrderFront();
    EXPECT_EQ(h.controller->isVisible(), !dismissOnResignKey);
    EXPECT_EQ(h.dismissals, dismissOnResignKey ? 1 : 0);
    EXPECT_EQ(app.keyWindow(), &other);
  }
}

// The callback is copied out because the controller's end may take the panel and its member with
// it. Running the copy afterwards must neither reach the destroyed controller nor tell a
// dismissal, and destroying the controller with its panel shown tells none either.
TEST(TarnFloatingPanelControllerTests, ThePanelsEscapeCallbackDoesNotKeepTheControllerAlive) {
  Harness h({400, 300}, false);
  h.controller->show(false, std::nullopt, h.content("x"));
  const std::function<void()> escape = h.controller->panel()->onEscapePressed;
  ASSERT_TRUE(escape);
  h.controller.reset();
  escape();
  EXPECT_EQ(h.dismissals, 0);
}

// The assertion is a precondition on the whole test program: an Application left alive by another
// test would stop this one. Visibility and key status must not depend on having an application to
// activate.
TEST(TarnFloatingPanelControllerTests, WithoutAnApplicationThePanelIsShownAndNothingIsActivated) {
  ASSERT_EQ(Application::shared(), nullptr);
  Harness h({400, 300}, false);
  h.controller->show(false, std::nullopt, h.content("x"));
  EXPECT_TRUE(h.controller->isVisible());
  EXPECT_TRUE(h.controller->panel()->isKeyWindow());
}

// Uses the panel without a controller. With no callback set, a cancel does nothing; with one set,
// it runs once and the panel stays visible and key. Hiding on escape is therefore the controller's
// work, done through the callback.
TEST(TarnFloatingPanelControllerTests, TheFloatingPanelsEscapeCallsOnlyItsCallback) {
  TarnFloatingNSPanel panel({0, 0, 10, 10}, WindowStyle::borderless, WindowBacking::buffered, false);
  EXPECT_TRUE(panel.canBecomeKey());
  EXPECT_FALSE(panel.canBecomeMain());
  EXPECT_FALSE(panel.onEscapePressed);
  panel.makeKeyAndOrderFront();
  panel.cancelOperation({});
  EXPECT_TRUE(panel.isVisible());
  int escapes = 0;
  panel.onEscapePressed = [&] { ++escapes; };
  panel.sendEvent(*Event::keyEvent(EventType::keyDown, "escape", 0, 0, panel.windowNumber()));
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_TRUE(panel.isKeyWindow());
}

}  // namespace
}  // namespace tarn
