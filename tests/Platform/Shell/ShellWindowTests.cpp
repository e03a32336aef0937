/*
 * Checks the rules the shell's windows and panels keep about geometry, key and main status,
 * visibility, occlusion and level, on the model alone, with no display. Most cases drive a window
 * through its public calls and then read its state back. Where the order or number of
 * notifications matters, a recording delegate is attached and its whole list is compared, so an
 * extra, missing or reordered callback fails the test as surely as a wrong state does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowDelegate.h"

namespace platform::shell {
namespace {

// Turns each callback into one "name what" string, such as "w resized", so a whole sequence
// compares as a plain vector and two windows' logs stay apart.
struct Log : WindowDelegate {
  std::vector<std::string> entries;
  std::string name;
  explicit Log(std::string name) : name(std::move(name)) {}
  void add(const char* what) { entries.push_back(name + " " + what); }
  void windowDidBecomeKey(Window&) override { add("key"); }
  void windowDidResignKey(Window&) override { add("resigned key"); }
  void windowDidBecomeMain(Window&) override { add("main"); }
  void windowDidResignMain(Window&) override { add("resigned main"); }
  void windowDidMove(Window&) override { add("moved"); }
  void windowDidResize(Window&) override { add("resized"); }
  void windowDidMiniaturize(Window&) override { add("miniaturized"); }
  void windowDidDeminiaturize(Window&) override { add("deminiaturized"); }
  // One callback covers both directions, so the word comes from the window's state at that moment:
  // the window must update its occlusion before it notifies.
  void windowDidChangeOcclusionState(Window& w) override { add(w.isOccluded() ? "occluded" : "seen"); }
};

TEST(ShellWindowTests, MaskValuesAreThePlatformsSoCallersCanNameThemByNumber) {
  // The bits are 0x80 and 0x8000; callers may pass the number itself, so these values must not be
  // renumbered.
  EXPECT_EQ(WindowStyle::nonactivatingPanel | WindowStyle::fullSizeContentView, 0x8080u);
  EXPECT_EQ(WindowCollection::canJoinAllSpaces | WindowCollection::transient | WindowCollection::fullScreenAuxiliary,
            0x109u);
  EXPECT_EQ(WindowLevels::floating, 3);
  EXPECT_EQ(WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable | WindowStyle::resizable, 0xFu);
}

TEST(ShellWindowTests, AFramesHeightHoldsATitleBarOnlyWhenTheContentDoesNotTakeTheFullSize) {
  struct Case {
    WindowStyleMask mask;
    double frameHeight;
  };
  // Only the second row grows: 300 of content plus a 28-point title bar gives 328. Full-size
  // content takes the bar's space, and without the titled style there is no bar to add.
  for (const Case& c : std::vector<Case>{{WindowStyle::borderless, 300},
                                         {WindowStyle::titled, 328},
                                         {WindowStyle::titled | WindowStyle::fullSizeContentView, 300},
                                         {WindowStyle::nonactivatingPanel | WindowStyle::fullSizeContentView, 300}}) {
    Window window({10, 20, 400, 300}, c.mask, WindowBacking::buffered, true);
    // The origin stays at 10, 20 because y points up: the title bar is added above the content.
    EXPECT_EQ(window.frame(), (Rect{10, 20, 400, c.frameHeight})) << c.mask;
    EXPECT_EQ(window.contentRect(), (Rect{10, 20, 400, 300})) << c.mask;
    EXPECT_TRUE(window.isDeferred());
  }
}

TEST(ShellWindowTests, SettingTheContentSizeKeepsTheLowerLeftCornerAndSizesTheContentView) {
  Window window({100, 200, 50, 50}, WindowStyle::titled, WindowBacking::buffered, false);
  Log log("w");
  window.setDelegate(&log);
  NativeView* content = window.setContentView(std::make_unique<NativeView>());
  // The content becomes 300 high, so the frame becomes 328. The lower-left corner stays put, which
  // is why the log holds "resized" but no "moved".
  window.setContentSize({400, 300});
  EXPECT_EQ(window.frame(), (Rect{100, 200, 400, 328}));
  EXPECT_EQ(content->frame(), (Rect{0, 0, 400, 300}));
  EXPECT_EQ(content->window(), &window);
  window.setFrameOrigin({5, 6});
  // Repeating the same origin is no move, so just one "moved" is logged.
  window.setFrameOrigin({5, 6});
  EXPECT_EQ(log.entries, (std::vector<std::string>{"w resized", "w moved"}));
}

TEST(ShellWindowTests, WindowNumbersAreUniqueAndRise) {
  Window first;
  // A panel in the middle shows that both types draw from one rising sequence.
  Panel second;
  Window third;
  EXPECT_GT(first.windowNumber(), 0);
  EXPECT_LT(first.windowNumber(), second.windowNumber());
  EXPECT_LT(second.windowNumber(), third.windowNumber());
}

TEST(ShellWindowTests, KeyAndMainMoveBetweenWindowsAndAPanelNeverTakesMain) {
  Application app;
  Window document;
  Panel panel({0, 0, 100, 100}, WindowStyle::titled | WindowStyle::utilityWindow, WindowBacking::buffered, false);
  Log documentLog("document"), panelLog("panel");
  document.setDelegate(&documentLog);
  panel.setDelegate(&panelLog);

  document.makeKeyAndOrderFront();
  // Taking key from the document leaves it main, since a panel refuses main: the document logs
  // "resigned key" but never "resigned main".
  panel.makeKeyAndOrderFront();
  EXPECT_EQ(app.keyWindow(), &panel);
  EXPECT_TRUE(panel.isKeyWindow());
  EXPECT_FALSE(panel.isMainWindow());
  EXPECT_TRUE(document.isMainWindow());
  EXPECT_EQ(documentLog.entries,
            (std::vector<std::string>{"document seen", "document key", "document main", "document resigned key"}));
  EXPECT_EQ(panelLog.entries, (std::vector<std::string>{"panel seen", "panel key"}));
}

TEST(ShellWindowTests, OrderingOutHidesFirstThenGivesUpKeyAndMain) {
  Application app;
  Window window;
  struct Seen : WindowDelegate {
    std::vector<bool> visibleWhenResigned;
    // Samples visibility during the callback, as checking after orderOut could not tell which came
    // first.
    void windowDidResignKey(Window& w) override { visibleWhenResigned.push_back(w.isVisible()); }
  } seen;
  window.setDelegate(&seen);
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(window.isVisible());
  window.orderOut({});
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.isKeyWindow());
  EXPECT_FALSE(window.isMainWindow());
  EXPECT_EQ(app.keyWindow(), nullptr);
  // A single false means one notification, sent when the window was already hidden.
  EXPECT_EQ(seen.visibleWhenResigned, std::vector<bool>{false});
  EXPECT_TRUE(window.isOccluded());
}

TEST(ShellWindowTests, BorderlessWindowsCannotBecomeKeyUnlessTheySayTheyCan) {
  Window borderless({0, 0, 10, 10}, WindowStyle::borderless, WindowBacking::buffered, false);
  borderless.makeKeyAndOrderFront();
  EXPECT_FALSE(borderless.isKeyWindow());
  EXPECT_TRUE(borderless.isVisible());
  // Overrides the key answer alone; main is decided separately, so this window still does not
  // become main.
  struct Keyable : Window {
    using Window::Window;
    bool canBecomeKey() const override { return true; }
  } keyable({0, 0, 10, 10}, WindowStyle::borderless, WindowBacking::buffered, false);
  keyable.makeKeyAndOrderFront();
  EXPECT_TRUE(keyable.isKeyWindow());
  EXPECT_FALSE(keyable.isMainWindow());
}

TEST(ShellWindowTests, MiniaturisingAndCoveringChangeVisibilityAndOcclusion) {
  Application app;
  Window window;
  Log log("w");
  window.setDelegate(&log);
  window.makeKeyAndOrderFront();
  // Drops the entries from the first showing, so the expected list starts at miniaturize.
  log.entries.clear();
  window.miniaturize();
  EXPECT_TRUE(window.isMiniaturized());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.isKeyWindow());
  window.deminiaturize();
  EXPECT_TRUE(window.isVisible());
  window.setCovered(true);
  // Covering an already covered window changes nothing and adds no second "occluded".
  window.setCovered(true);
  EXPECT_TRUE(window.isOccluded());
  // Occlusion and visibility are separate: a covered window is still ordered in.
  EXPECT_TRUE(window.isVisible());
  window.setCovered(false);
  // Deminiaturizing logs "deminiaturized" and "seen" but no "key": coming back does not retake key
  // status.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"w resigned key", "w miniaturized", "w occluded", "w deminiaturized",
                                                   "w seen", "w occluded", "w seen"}));
}

TEST(ShellWindowTests, AFloatingPanelFloatsAndPanelsHideOnDeactivationByDefault) {
  Panel panel;
  EXPECT_TRUE(panel.hidesOnDeactivate());
  EXPECT_EQ(panel.level(), WindowLevels::normal);
  panel.setFloatingPanel(true);
  EXPECT_EQ(panel.level(), WindowLevels::floating);
  // Turning floating off must restore the normal level, not leave the panel at 3.
  panel.setFloatingPanel(false);
  EXPECT_EQ(panel.level(), WindowLevels::normal);
  // A plain window is the contrast: it stays on screen by default when the application
  // deactivates.
  Window window;
  EXPECT_FALSE(window.hidesOnDeactivate());
  EXPECT_TRUE(window.isMovable());
  EXPECT_FALSE(window.isMovableByWindowBackground());
}

}  // namespace
}  // namespace platform::shell
