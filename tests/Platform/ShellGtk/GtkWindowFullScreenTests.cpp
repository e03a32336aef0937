// Full screen between the model and the desktop, on a real X server (see DesktopTest.h): the model's toggle
// full-screens the X window and gives its frame back, and a full screen the window manager makes or ends reaches
// the model, each with the model's notifications in their order and nothing echoed back.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/ShellGtk/GtkWindowButtons.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/SampleTree.h"

namespace platform::shell::gtk {
namespace {

// Follows full screen in both directions, from the model's toggle to the X window and from the
// window manager back to the model. Four observers append each notification's name to posted_ as
// it arrives, and the tests compare that list with entering() or leaving(). Each test also waits
// for the server's geometry and the model's frame to agree, then runs the loop a little longer, so
// that a late echo would show up as an extra notification or a flipped state.
class GtkWindowFullScreenTests : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    // The callbacks capture name as a view, not a copy, which holds because it refers to the
    // Window class's own constants.
    for (const std::string_view name : {Window::willEnterFullScreenNotification, Window::didEnterFullScreenNotification,
                                        Window::willExitFullScreenNotification, Window::didExitFullScreenNotification})
      tokens_.push_back(NotificationCenter::defaultCenter().addObserver(
          std::string(name), [this, name](const Notification&) { posted_.emplace_back(name); }));
  }
  // The callbacks write to posted_ through this, so they are removed before the fixture goes.
  // After a skipped set-up tokens_ is empty and the loop does nothing.
  void TearDown() override {
    for (const auto token : tokens_) NotificationCenter::defaultCenter().removeObserver(token);
    DesktopTest::TearDown();
  }

  // Left, top, width and height, in the order serverGeometry() gives them.
  static constexpr std::array<int, 4> kWholeScreen{0, 0, 1280, desktopHeight};

  bool isFullScreen(const Window& window) const { return (window.styleMask() & WindowStyle::fullScreen) != 0; }
  // Comparing with the full pair checks order and number at once: a second toggle would make the
  // list longer and fail.
  static std::vector<std::string> entering() {
    return {std::string(Window::willEnterFullScreenNotification), std::string(Window::didEnterFullScreenNotification)};
  }
  static std::vector<std::string> leaving() {
    return {std::string(Window::willExitFullScreenNotification), std::string(Window::didExitFullScreenNotification)};
  }

  std::vector<NotificationCenter::ObserverToken> tokens_;
  std::vector<std::string> posted_;
};

TEST_F(GtkWindowFullScreenTests, TheModelsToggleFullScreensTheXWindowAndTogglingBackGivesItsFrameBack) {
  auto window = open(screenshotSample(), {150, 250, 420, 260}, kUnified);
  ASSERT_TRUE(host_->windowButtons(*window));
  const std::array<int, 4> before = serverGeometry(*window);
  const Rect frame = window->frame();
  // If the window already covered the screen, the later wait for that geometry would prove
  // nothing.
  ASSERT_NE(before, kWholeScreen);

  window->toggleFullScreen();
  // Checked before the loop runs again: the model posts both notifications within the toggle and
  // does not wait for the desktop.
  EXPECT_EQ(posted_, entering());
  EXPECT_FALSE(host_->windowButtons(*window)) << "no window buttons in full screen";
  EXPECT_TRUE(
      GtkMainLoop::runUntil([&] { return fullScreenOnServer(*window) && serverGeometry(*window) == kWholeScreen; }, 5s))
      << serverGeometry(*window)[2] << "x" << serverGeometry(*window)[3];
  // The model follows the desktop's place and size, and the desktop's report is no second toggle.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->frame() == Rect{0, 0, 1280, double(desktopHeight)}; }, 5s));
  // Leaves time for the desktop's report to arrive. Were it taken for a new toggle, the style bit
  // would be cleared or posted_ would grow.
  GtkMainLoop::runFor(300ms);
  EXPECT_TRUE(isFullScreen(*window));
  EXPECT_EQ(posted_, entering());

  posted_.clear();
  window->toggleFullScreen();
  EXPECT_EQ(posted_, leaving());
  // State and geometry are waited for together, since the window can drop its full-screen state
  // before it has its old place back.
  EXPECT_TRUE(
      GtkMainLoop::runUntil([&] { return !fullScreenOnServer(*window) && serverGeometry(*window) == before; }, 5s))
      << serverGeometry(*window)[0] << "," << serverGeometry(*window)[1] << " " << serverGeometry(*window)[2] << "x"
      << serverGeometry(*window)[3];
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->frame() == frame; }, 5s))
      << window->frame().minX() << "," << window->frame().minY() << " " << window->frame().width() << "x"
      << window->frame().height();
  GtkMainLoop::runFor(300ms);
  EXPECT_FALSE(isFullScreen(*window));
  EXPECT_EQ(posted_, leaving());
  EXPECT_TRUE(host_->windowButtons(*window)) << "the buttons come back";
}

TEST_F(GtkWindowFullScreenTests, AFullScreenTheDesktopMakesOrEndsReachesTheModel) {
  auto window = open(screenshotSample(), {150, 250, 420, 260}, kUnified);
  const std::array<int, 4> before = serverGeometry(*window);
  const Rect frame = window->frame();

  // This time the request comes from outside the model, so its style bit changes only once the
  // loop has delivered the desktop's report.
  setFullScreenOnDesktop(*window, true);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return isFullScreen(*window); }, 5s));
  EXPECT_EQ(posted_, entering());
  EXPECT_FALSE(host_->windowButtons(*window));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return serverGeometry(*window) == kWholeScreen; }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->frame() == Rect{0, 0, 1280, double(desktopHeight)}; }, 5s));
  GtkMainLoop::runFor(300ms);
  EXPECT_TRUE(fullScreenOnServer(*window)) << "the model's toggle went nowhere back to the desktop";
  EXPECT_EQ(posted_, entering());

  // Emptied so that the way out is compared on its own, without the two entering notifications.
  posted_.clear();
  setFullScreenOnDesktop(*window, false);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !isFullScreen(*window); }, 5s));
  EXPECT_EQ(posted_, leaving());
  EXPECT_TRUE(host_->windowButtons(*window));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return serverGeometry(*window) == before; }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->frame() == frame; }, 5s));
  // The same pause as on the way in: a toggle echoed to the desktop would make the window full
  // screen again.
  GtkMainLoop::runFor(300ms);
  EXPECT_FALSE(fullScreenOnServer(*window));
  EXPECT_EQ(posted_, leaving());
}

}  // namespace
}  // namespace platform::shell::gtk
