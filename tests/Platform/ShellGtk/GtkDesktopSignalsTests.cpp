// What the desktop shows of a window reaches the model and the views that pause while nobody sees them: minimising
// and restoring through the window manager, a window covered whole by another, the screensaver and the machine's
// sleep over D-Bus; a layer-hosted view moves on the widget's frame clock only while it may (see DesktopTest.h).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

#include "Platform/Shell/Event.h"
#include "Platform/Shell/Panel.h"
#include "Platform/ShellGtk/GtkDesktopSignals.h"
#include "Platform/ShellGtk/GtkSessionSleepMonitor.h"
#include "Platform/UI/HostedLayer.h"
#include "Platform/UI/KeyframeAnimation.h"
#include "Platform/UI/LayerHostView.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/PrivateBus.h"

namespace platform::shell::gtk {
namespace {

// A layer-hosted view that pauses as the animated backdrop does: it moves only while its window is shown, not
// miniaturised, not covered, the application not hidden and the displays awake, asking the desktop's signals.
class PausingLayerView : public ui::LayerHostView {
 public:
  static std::shared_ptr<PausingLayerView> make(std::shared_ptr<GtkDesktopSignals> desktop,
                                                std::shared_ptr<ui::ScreenSleepProvider> screens = nullptr) {
    auto view = std::make_shared<PausingLayerView>();
    view->desktop_ = std::move(desktop);
    view->screens_ = std::move(screens);
    view->setWantsLayer(true);
    const std::weak_ptr<PausingLayerView> weak = view;
    view->desktopToken_ = view->desktop_->addObserver([weak] {
      if (const auto v = weak.lock()) v->recheck();
    });
    if (view->screens_)
      view->screensToken_ = view->screens_->addObserver([weak](bool asleep) {
        if (const auto v = weak.lock()) {
          v->asleep_ = asleep;
          v->recheck();
        }
      });
    return view;
  }
  ~PausingLayerView() override {
    desktop_->removeObserver(desktopToken_);
    if (screens_) screens_->removeObserver(screensToken_);
  }

  bool shouldMove() const {
    const auto w = window();
    return w && !asleep_ && !desktop_->isHidden() && desktop_->isVisible(*w) && !desktop_->isMiniaturized(*w) &&
           desktop_->isOcclusionVisible(*w);
  }
  bool isMoving() const { return layer()->animation("pulse") != nullptr; }
  void viewDidMoveToWindow() override { recheck(); }

 private:
  void recheck() {
    if (!shouldMove()) {
      layer()->removeAllAnimations();
    } else if (!isMoving()) {
      ui::KeyframeAnimation pulse("opacity");
      pulse.values = {1.0, 0.4, 1.0};
      pulse.duration = 2;
      pulse.repeatCount = std::numeric_limits<double>::infinity();
      pulse.removedOnCompletion = false;
      layer()->addAnimation(std::move(pulse), "pulse");
    }
  }
  std::shared_ptr<GtkDesktopSignals> desktop_;
  std::shared_ptr<ui::ScreenSleepProvider> screens_;
  ui::ObserverToken desktopToken_ = 0, screensToken_ = 0;
  bool asleep_ = false;
};

class GtkDesktopSignalsTests : public DesktopTest {
 protected:
  std::unique_ptr<Window> openWithLayer(const std::shared_ptr<PausingLayerView>& view, Rect content) {
    return open(ui::VStack({ui::Text("Behind me a layer moves"),
                            ui::HostedLayer(view).frame(ui::FrameSpec{200, 80, {}, {}, {}, {}, {}, {}, {}})},
                           8)
                    .padding(10),
                content, WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable);
  }

  // Still, and nothing drawn while it rests.
  void expectPaused(const PausingLayerView& view, GtkViewWidget& widget) {
    EXPECT_FALSE(view.isMoving());
    EXPECT_EQ(framesDrawn(widget), 0);
    EXPECT_FALSE(widget.isAnimating());
  }
  // Moving again, drawn frame after frame.
  void expectMoving(const PausingLayerView& view, GtkViewWidget& widget) {
    EXPECT_TRUE(GtkMainLoop::runUntil([&] { return view.isMoving() && widget.isAnimating(); }, 5s));
    EXPECT_GE(framesDrawn(widget), 5);
  }

  // The frames the widget draws on its own in half a second, once a last frame after a change is drawn.
  int framesDrawn(GtkViewWidget& widget) {
    GtkMainLoop::runFor(100ms);
    const int before = widget.drawCount();
    GtkMainLoop::runFor(500ms);
    return widget.drawCount() - before;
  }
};

TEST_F(GtkDesktopSignalsTests, MinimisingThroughTheWindowManagerPausesTheLayerAndRestoringMovesItAgain) {
  const auto view = PausingLayerView::make(host_->desktopSignals());
  auto window = openWithLayer(view, {100, 400, 240, 140});
  GtkViewWidget& widget = *host_->viewWidget(*window);
  // In the shell window, moving, drawn on every frame.
  EXPECT_EQ(view->window(), std::optional<ui::WindowId>(window->windowNumber()));
  expectMoving(*view, widget);

  minimiseOnDesktop(*window);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return window->isMiniaturized(); }, 5s));
  EXPECT_TRUE(window->isOccluded());
  expectPaused(*view, widget);

  activateOnDesktop(*window);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !window->isMiniaturized(); }, 5s));
  expectMoving(*view, widget);
}

TEST_F(GtkDesktopSignalsTests, AWindowCoveredWholeByAnotherPausesTheLayerUntilItIsSeenAgain) {
  const auto view = PausingLayerView::make(host_->desktopSignals());
  auto window = openWithLayer(view, {100, 400, 240, 140});
  GtkViewWidget& widget = *host_->viewWidget(*window);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return view->isMoving(); }, 5s));
  EXPECT_FALSE(window->isOccluded());

  // A larger window over all of it.
  auto cover = open(ui::Text("In front").padding(20), {40, 300, 400, 400}, WindowStyle::titled);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return window->isOccluded(); }, 5s));
  EXPECT_TRUE(window->isVisible());
  expectPaused(*view, widget);

  // Moved aside, the window is seen again.
  cover->setFrameOrigin({700, 300});
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !window->isOccluded(); }, 5s));
  expectMoving(*view, widget);
}

TEST_F(GtkDesktopSignalsTests, HidingTheApplicationTakesItsWindowsOffTheDesktopAndPausesTheLayer) {
  const auto view = PausingLayerView::make(host_->desktopSignals());
  auto window = openWithLayer(view, {100, 400, 240, 140});
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return view->isMoving(); }, 5s));
  const ::Window shown = xid(*window);
  const auto mapState = [&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(typist_, shown, &attributes);
    return attributes.map_state;
  };
  application_.hide();
  EXPECT_FALSE(view->isMoving());
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return mapState() != IsViewable; }, 5s));
  application_.unhide();
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return mapState() == IsViewable; }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return view->isMoving(); }, 5s));
}

TEST_F(GtkDesktopSignalsTests, TheScreensaverAndTheMachinesSleepPauseTheLayerFromTheirOwnServicesOnly) {
  PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not start (install the dbus package)";
  // The same private bus stands in for the session's and the system's.
  const auto monitor =
      std::make_shared<GtkSessionSleepMonitor>(GtkSessionSleepMonitor::Buses{bus.address(), bus.address()});
  ASSERT_TRUE(monitor->listensToSession());
  ASSERT_TRUE(monitor->listensToSystem());
  GDBusConnection* screensaver = bus.connect("org.freedesktop.ScreenSaver");
  GDBusConnection* gnome = bus.connect("org.gnome.ScreenSaver");
  GDBusConnection* login = bus.connect("org.freedesktop.login1");
  GDBusConnection* stranger = bus.connect();
  ASSERT_TRUE(screensaver && gnome && login && stranger);

  host_->watchScreenSleep(monitor);
  const auto view = PausingLayerView::make(host_->desktopSignals(), monitor);
  auto window = openWithLayer(view, {100, 400, 240, 140});
  GtkViewWidget& widget = *host_->viewWidget(*window);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return view->isMoving(); }, 5s));

  struct Case {
    GDBusConnection* sender;
    const char* path;
    const char* interface;
    const char* member;
  };
  const Case cases[] = {
      {screensaver, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged"},
      {gnome, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged"},
      {login, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interface);
    PrivateBus::emit(c.sender, c.path, c.interface, c.member, true);
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return monitor->isAsleep(); }, 5s));
    expectPaused(*view, widget);
    PrivateBus::emit(c.sender, c.path, c.interface, c.member, false);
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !monitor->isAsleep(); }, 5s));
    expectMoving(*view, widget);
  }
  // The same signal from a program that is not the service changes nothing.
  PrivateBus::emit(stranger, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
  PrivateBus::emit(stranger, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
  GtkMainLoop::runFor(500ms);
  EXPECT_FALSE(monitor->isAsleep());
  EXPECT_TRUE(view->isMoving());
  for (GDBusConnection* connection : {screensaver, gnome, login, stranger}) g_object_unref(connection);
}

// The empty part of a title bar drawn by the views: a press there moves the window, as the kit's drag area does.
class DragStrip : public NativeView {
 public:
  bool mouseDownCanMoveWindow() const override { return true; }
  bool acceptsFirstMouse(const Event*) const override { return true; }
  void mouseDown(const Event& event) override {
    if (Window* host = window()) host->performDrag(event);
  }
};

TEST_F(GtkDesktopSignalsTests, ADragOnTheTitleBarTheViewsDrawMovesTheWindowButAPressOnItsButtonDoesNot) {
  int presses = 0;
  const ui::View titleBar =
      ui::ZStack({HostingView::nativeViewSlot("drag"),
                  ui::HStack({ui::Spacer(), ui::Button(ui::Text("Go").padding(6), [&] { ++presses; }).identifier("go")})
                      .padding(6)})
          .frame(ui::FrameSpec{{}, 40, {}, {}, {}, {}, {}, {}, {}});
  const ui::View view = ui::VStack({titleBar.identifier("titleBar"), ui::Text("Content").padding(10), ui::Spacer()}, 0);
  auto window =
      open(view, {200, 400, 300, 160}, WindowStyle::titled | WindowStyle::closable | WindowStyle::fullSizeContentView);
  hosting(*window).hostNativeView("drag", std::make_unique<DragStrip>());
  hosting(*window).layout();
  EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(host_->nativeWindow(*window)))) << "the views draw the title bar";
  const auto position = [&] {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(typist_, xid(*window), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return std::pair{x, y};
  };
  const auto start = position();
  const Rect startFrame = window->frame();

  // A press on the button is the button's.
  const ui::LayoutNode* go = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "go");
  ASSERT_TRUE(go);
  clickNode(*window, *go);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return presses == 1; }, 5s));
  GtkMainLoop::runFor(200ms);
  EXPECT_EQ(window->dragCount(), 0);
  EXPECT_EQ(position(), start);

  // Beside it, the press moves the window with the pointer until the button goes up (clear of the desktop's
  // window buttons over the corner). The window manager takes the pointer once the press has asked for the move.
  const auto asked = std::chrono::steady_clock::now();
  dragPointer(onScreen(*window, {150, 20}), {150, 80},
              [&] { return window->dragCount() == 1 && std::chrono::steady_clock::now() - asked > 300ms; });
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        return position() == std::pair{start.first + 150, start.second + 80};
      },
      5s))
      << position().first << "," << position().second << " from " << start.first << "," << start.second;
  // The model knows where the desktop put it (y up).
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->frame().minX() == startFrame.minX() + 150; }, 5s))
      << window->frame().minX();
  EXPECT_EQ(window->frame().minY(), startFrame.minY() - 80);
  EXPECT_EQ(presses, 1);
}

// Counts the drags that reach the window.
class DragCountingPanel : public Panel {
 public:
  using Panel::Panel;
  void sendEvent(const Event& event) override {
    if (event.type() == EventType::leftMouseDown) ++downs;
    if (event.type() == EventType::leftMouseDragged) ++drags;
    Panel::sendEvent(event);
  }
  int downs = 0, drags = 0;
};

TEST_F(GtkDesktopSignalsTests, APointerThatTheWindowFollowsStillDragsIt) {
  auto panel = open<DragCountingPanel>(ui::Text("Follows the pointer").padding(20), {300, 400, 200, 80},
                                       WindowStyle::borderless);
  const auto position = [&] {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(typist_, xid(*panel), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return std::pair{x, y};
  };
  const Point grip = onScreen(*panel, {40, 40});
  XTestFakeMotionEvent(typist_, -1, int(grip.x), int(grip.y), 0);
  XTestFakeButtonEvent(typist_, 1, True, 0);
  XFlush(typist_);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return panel->downs == 1; }, 5s));
  // The window goes ahead of the pointer, which then lands on the same place of the window.
  const auto before = position();
  panel->setFrameOrigin({panel->frame().minX() + 30, panel->frame().minY()});
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return position().first == before.first + 30; }, 5s));
  XTestFakeMotionEvent(typist_, -1, int(grip.x) + 30, int(grip.y), 0);
  XFlush(typist_);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return panel->drags > 0; }, 3s));
  XTestFakeButtonEvent(typist_, 1, False, 0);
  XFlush(typist_);
}

}  // namespace
}  // namespace platform::shell::gtk
