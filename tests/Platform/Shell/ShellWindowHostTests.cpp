#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowHost.h"

namespace platform::shell {
namespace {

struct RecordingHost : WindowHost {
  std::vector<std::string> calls;
  void add(const std::string& what, const Window& w) { calls.push_back(what + " " + std::to_string(w.windowNumber())); }
  void windowShown(Window& w) override { add("shown", w); }
  void windowOrderedOut(Window& w) override { add("out", w); }
  void windowMiniaturized(Window& w) override { add("miniaturized", w); }
  void windowFrameChanged(Window& w) override { add("frame", w); }
  void windowBecameKey(Window& w) override { add("key", w); }
  void windowTitleChanged(Window& w) override { add("title " + w.title(), w); }
  void windowLevelChanged(Window& w) override { add("level", w); }
  void windowStyleChanged(Window& w) override { add("style", w); }
  void windowContentChanged(Window& w) override { add("content", w); }
  void windowDestroyed(Window& w) override { add("destroyed", w); }
  void cursorChanged(const CursorStack& stack) override {
    calls.push_back("cursor " + std::to_string(static_cast<int>(stack.current())));
  }
  void mainMenuChanged(const std::shared_ptr<Menu>& menu) override { calls.push_back("menu " + menu->title()); }
  void windowDragRequested(Window& w) override { add("drag", w); }
  void applicationHiddenChanged(Application& a) override { calls.push_back(a.isHidden() ? "hidden" : "unhidden"); }
  void windowFullScreenChanged(Window& w) override {
    add((w.styleMask() & WindowStyle::fullScreen) ? "full screen" : "not full screen", w);
  }
};

class ScopedHost {
 public:
  explicit ScopedHost(WindowHost* host) : earlier_(WindowHost::install(host)) {}
  ~ScopedHost() { WindowHost::install(earlier_); }

 private:
  WindowHost* earlier_;
};

TEST(ShellWindowHostTests, TheHostIsToldOfEveryChangeAPersonWouldSee) {
  Application application;
  RecordingHost host;
  ScopedHost installed(&host);
  std::string n;
  {
    Window window({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
    n = std::to_string(window.windowNumber());
    window.setTitle("Logs");
    window.setTitle("Logs");  // unchanged: not told again
    window.setContentView(std::make_unique<NativeView>());
    window.makeKeyAndOrderFront();
    window.setFrameOrigin({10, 20});
    window.setContentSize({300, 100});
    window.setLevel(WindowLevels::floating);
    window.setStyleMask(WindowStyle::titled | WindowStyle::closable);
    window.miniaturize();
    window.deminiaturize();
    const auto press = Event::mouseEvent({.type = EventType::leftMouseDown, .windowNumber = window.windowNumber()});
    ASSERT_TRUE(press);
    window.performDrag(*press);
    window.orderOut({});
  }
  const std::vector<std::string> expected = {
      "title Logs " + n, "content " + n,      "shown " + n, "key " + n,  "frame " + n, "frame " + n,    "level " + n,
      "style " + n,      "miniaturized " + n, "shown " + n, "drag " + n, "out " + n,   "destroyed " + n};
  EXPECT_EQ(host.calls, expected);

  host.calls.clear();
  auto menu = std::make_shared<Menu>("Main");
  application.setMainMenu(menu);
  CursorStack::shared().push(Cursor::iBeam);
  CursorStack::shared().pop();
  CursorStack::shared().pop();  // unbalanced: nothing changed
  CursorStack own;
  own.push(Cursor::crosshair);  // a stack of its own is not the application's
  application.hide();
  application.hide();  // hidden already: not told again
  application.unhide();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"menu Main", "cursor 1", "cursor 0", "hidden", "unhidden"}));
}

TEST(ShellWindowHostTests, TheHostHearsOfFullScreenBetweenTheWillAndDidNotifications) {
  Application application;
  RecordingHost host;
  ScopedHost installed(&host);
  Window window({0, 0, 200, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  const std::string n = std::to_string(window.windowNumber());
  std::vector<NotificationCenter::ObserverToken> tokens;
  for (const std::string_view name : {Window::willEnterFullScreenNotification, Window::didEnterFullScreenNotification,
                                      Window::willExitFullScreenNotification, Window::didExitFullScreenNotification})
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        std::string(name), [&host, name](const Notification&) { host.calls.emplace_back(name); }));
  window.toggleFullScreen();
  window.toggleFullScreen();
  for (const auto token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"NSWindowWillEnterFullScreenNotification", "full screen " + n,
                                                  "NSWindowDidEnterFullScreenNotification",
                                                  "NSWindowWillExitFullScreenNotification", "not full screen " + n,
                                                  "NSWindowDidExitFullScreenNotification"}));
}

TEST(ShellWindowHostTests, WithoutAHostTheModelRunsAlone) {
  ASSERT_EQ(WindowHost::current(), nullptr);
  Panel panel({0, 0, 100, 100}, WindowStyle::titled, WindowBacking::buffered, false);
  panel.setTitle("Panel");
  panel.makeKeyAndOrderFront();
  panel.orderOut({});
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(panel.title(), "Panel");
}

}  // namespace
}  // namespace platform::shell
