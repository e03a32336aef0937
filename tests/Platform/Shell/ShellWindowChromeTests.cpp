#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/ApplicationDelegate.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"

namespace platform::shell {
namespace {

// Records the names of the notifications a window posts, for its own object only.
struct WindowNotificationLog {
  explicit WindowNotificationLog(Window* window) {
    for (std::string_view name :
         {Window::willEnterFullScreenNotification, Window::didEnterFullScreenNotification,
          Window::willExitFullScreenNotification, Window::didExitFullScreenNotification, Window::didResizeNotification,
          Window::didBecomeKeyNotification, Window::willCloseNotification}) {
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(
          std::string(name), [this, window](const Notification& notification) {
            const auto* sender = notification.objectAs<Window*>();
            if (sender && *sender == window) names.push_back(notification.name);
          }));
    }
  }
  ~WindowNotificationLog() {
    for (auto token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
  }
  std::vector<NotificationCenter::ObserverToken> tokens;
  std::vector<std::string> names;
};

TEST(ShellWindowChromeTests, AWindowPostsItsGeometryKeyAndCloseNotifications) {
  Application app;
  Window window, other;
  WindowNotificationLog log(&window);
  window.setFrame({{0, 0}, {400, 300}});
  window.setFrameOrigin({10, 10});  // a move alone is no resize
  other.setFrame({{0, 0}, {100, 100}});
  window.makeKeyAndOrderFront();
  window.toggleFullScreen();
  EXPECT_NE(window.styleMask() & WindowStyle::fullScreen, 0u);
  window.toggleFullScreen();
  EXPECT_EQ(window.styleMask() & WindowStyle::fullScreen, 0u);
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(log.names, (std::vector<std::string>{
                           "NSWindowDidResizeNotification", "NSWindowDidBecomeKeyNotification",
                           "NSWindowWillEnterFullScreenNotification", "NSWindowDidEnterFullScreenNotification",
                           "NSWindowWillExitFullScreenNotification", "NSWindowDidExitFullScreenNotification",
                           "NSWindowWillCloseNotification"}));
}

TEST(ShellWindowChromeTests, TheStandardButtonsSitInTheFrameViewAtTheTopLeftCorner) {
  Window window;
  window.setFrame({{0, 0}, {600, 500}});
  const std::vector<Window::StandardButton> kinds{Window::StandardButton::close, Window::StandardButton::miniaturize,
                                                  Window::StandardButton::zoom};
  double x = 14;
  for (auto kind : kinds) {
    NativeView* button = window.standardWindowButton(kind);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->kind(), NativeViewKind::button);
    ASSERT_NE(button->superview(), nullptr);
    EXPECT_EQ(button->frame(), (Rect{x, 468, 14, 16}));
    x += 20;
  }
}

TEST(ShellWindowChromeTests, TheDisplaysButtonPlacesStandAtTheTopLeftCornerAndAMissingButtonIsHidden) {
  Window window;
  window.setFrame({{0, 0}, {600, 500}});
  WindowNotificationLog log(&window);
  // From the top-left corner, y down, as a display measures them; no zoom button.
  window.setStandardButtonPlaces(Window::StandardButtonPlaces{Rect{6, 6, 24, 24}, Rect{34, 6, 24, 24}, std::nullopt});
  EXPECT_EQ(window.standardWindowButton(Window::StandardButton::close)->frame(), (Rect{6, 470, 24, 24}));
  EXPECT_EQ(window.standardWindowButton(Window::StandardButton::miniaturize)->frame(), (Rect{34, 470, 24, 24}));
  EXPECT_TRUE(window.standardWindowButton(Window::StandardButton::zoom)->isHidden());
  EXPECT_FALSE(window.standardWindowButton(Window::StandardButton::close)->isHidden());
  // What measures the buttons on a resize measures them again; the same places again are no change.
  EXPECT_EQ(log.names, (std::vector<std::string>{"NSWindowDidResizeNotification"}));
  window.setStandardButtonPlaces(Window::StandardButtonPlaces{Rect{6, 6, 24, 24}, Rect{34, 6, 24, 24}, std::nullopt});
  EXPECT_EQ(log.names.size(), 1u);
  // A resize keeps them at the corner.
  window.setFrame({{0, 0}, {600, 300}});
  EXPECT_EQ(window.standardWindowButton(Window::StandardButton::close)->frame(), (Rect{6, 270, 24, 24}));
  // Taken back: the standard places, every button shown.
  window.setStandardButtonPlaces(std::nullopt);
  EXPECT_EQ(window.standardWindowButton(Window::StandardButton::zoom)->frame(), (Rect{54, 268, 14, 16}));
  EXPECT_FALSE(window.standardWindowButton(Window::StandardButton::zoom)->isHidden());
}

TEST(ShellWindowChromeTests, ViewsAreToldWhenTheyEnterAndLeaveAWindow) {
  struct Watcher : NativeView {
    std::vector<Window*>* seen;
    explicit Watcher(std::vector<Window*>* seen) : seen(seen) {}
    void viewDidMoveToWindow() override { seen->push_back(window()); }
  };
  std::vector<Window*> seen;
  Window first, second;
  first.setContentView(std::make_unique<NativeView>());
  second.setContentView(std::make_unique<NativeView>());
  auto loose = std::make_unique<NativeView>();
  loose->addSubview(std::make_unique<Watcher>(&seen));
  EXPECT_TRUE(seen.empty());
  NativeView* container = first.contentView()->addSubview(std::move(loose));
  NativeView* watcher = container->subviews().front().get();
  std::unique_ptr<NativeView> taken = watcher->removeFromSuperview();
  ASSERT_EQ(taken.get(), watcher);
  EXPECT_TRUE(container->subviews().empty());
  EXPECT_EQ(watcher->superview(), nullptr);
  second.contentView()->addSubview(std::move(taken));
  EXPECT_EQ(seen, (std::vector<Window*>{&first, nullptr, &second}));
  EXPECT_EQ(std::make_unique<NativeView>()->removeFromSuperview(), nullptr);
}

TEST(ShellWindowChromeTests, KeysGoUpTheResponderChainUntilOneTakesThem) {
  struct Taker : Responder {
    int taken = 0;
    bool keyDown(const Event&) override { return ++taken > 0; }
  } taker;
  Responder first, second;
  first.setNextResponder(&second);
  const Event event = *Event::keyEvent(EventType::keyDown, "a", EventModifier::none, 0, 0);
  EXPECT_FALSE(first.keyDown(event));
  second.setNextResponder(&taker);
  EXPECT_TRUE(first.keyDown(event));
  EXPECT_EQ(taker.taken, 1);
}

TEST(ShellWindowChromeTests, AReopenTellsTheDelegateWhetherAWindowIsVisible) {
  struct Recorder : ApplicationDelegate {
    std::vector<bool> calls;
    bool applicationShouldHandleReopen(Application&, bool hasVisibleWindows) override {
      calls.push_back(hasVisibleWindows);
      return false;
    }
  } recorder;
  Application app;
  EXPECT_EQ(app.activationPolicy(), Application::ActivationPolicy::prohibited);
  EXPECT_TRUE(app.reopen());
  app.setDelegate(&recorder);
  Window window;
  EXPECT_FALSE(app.reopen());
  window.orderFront();
  EXPECT_FALSE(app.reopen());
  EXPECT_EQ(recorder.calls, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace platform::shell
