/*
 * Checks which window is key, which application is the shared one and where keyboard focus falls
 * back to. Windows and applications find each other without being passed along, so the scopes and
 * the order of construction matter: leaving a scope is itself a step of the test. Delegates write
 * to a shared log to show the order of notifications.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowDelegate.h"

namespace platform::shell {
namespace {

// The log is borrowed, and a window is given only a pointer to the delegate.
struct RecordingDelegate : WindowDelegate {
  std::vector<std::string>* log;
  std::string name;
  RecordingDelegate(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void windowDidBecomeKey(Window&) override { log->push_back(name + " key"); }
  void windowDidResignKey(Window&) override { log->push_back(name + " resigned"); }
};

struct NeverKey : Window {
  bool canBecomeKey() const override { return false; }
};

TEST(ShellKeyWindowTests, TheEarlierKeyWindowResignsBeforeTheNewOneBecomesKey) {
  Application app;
  std::vector<std::string> log;
  Window first, second;
  RecordingDelegate firstDelegate(&log, "first"), secondDelegate(&log, "second");
  first.setDelegate(&firstDelegate);
  second.setDelegate(&secondDelegate);
  first.makeKeyWindow();
  second.makeKeyWindow();
  // Asking again for a window that is already key sends no notification, so the log stays at three
  // entries.
  second.makeKeyWindow();
  EXPECT_EQ(log, (std::vector<std::string>{"first key", "first resigned", "second key"}));
  EXPECT_EQ(app.keyWindow(), &second);
  EXPECT_FALSE(first.isKeyWindow());

  NeverKey panel;
  // A refusal must leave the current key window alone, without making it resign first.
  panel.makeKeyWindow();
  EXPECT_EQ(app.keyWindow(), &second);
  // Windows count from construction; none of these three was ever ordered to the front.
  EXPECT_EQ(app.windows().size(), 3u);
}

TEST(ShellKeyWindowTests, TheSharedApplicationIsTheNewestLiveOneAndAWindowOutlivesNone) {
  // Holds only while no other application object is alive in the process, so tests must not leave
  // one behind.
  EXPECT_EQ(Application::shared(), nullptr);
  Window alone;
  // A window can be key even without an application to record it.
  alone.makeKeyWindow();
  EXPECT_TRUE(alone.isKeyWindow());
  Application outer;
  {
    Application inner;
    EXPECT_EQ(Application::shared(), &inner);
    {
      Window window;
      window.makeKeyWindow();
      EXPECT_EQ(inner.keyWindow(), &window);
    }
    // A destroyed window is dropped from both the key slot and the list, so neither keeps a
    // dangling pointer.
    EXPECT_EQ(inner.keyWindow(), nullptr);
    EXPECT_TRUE(inner.windows().empty());
  }
  EXPECT_EQ(Application::shared(), &outer);
  outer.activate(true);
  EXPECT_EQ(outer.activationCount(), 1);
  EXPECT_TRUE(outer.lastActivationIgnoredOtherApps());
}

TEST(ShellKeyWindowTests, TheFirstResponderDefaultsToTheWindow) {
  Window window;
  EXPECT_EQ(window.firstResponder(), &window);
  Responder field;
  window.makeFirstResponder(&field);
  EXPECT_EQ(window.firstResponder(), &field);
  // Null does not mean no responder; it hands focus back to the window.
  window.makeFirstResponder(nullptr);
  EXPECT_EQ(window.firstResponder(), &window);
}

}  // namespace
}  // namespace platform::shell
