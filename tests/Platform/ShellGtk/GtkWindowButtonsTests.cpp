// The desktop's window buttons over a window whose content runs under its title bar, on a real X server (see
// DesktopTest.h): where they are reaches the model, and pressing them takes the model's way.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/ShellGtk/GtkWindowButtons.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/SampleTree.h"

namespace platform::shell::gtk {
namespace {

// Compares the GTK window controls drawn over a window's content with the model's standard
// buttons, and clicks them to see the model close, zoom and miniaturise. Tests find a control with
// button(), turn its middle into a screen point with centreOnScreen(), click there and run the
// main loop until the model and the native window agree. Further tests compare screen pixels with
// an offscreen render and check how the desktop's layout and double-click settings are translated.
// Those settings are shared by the whole process, so each test starts from the same layout and
// puts back what it may have changed.
class GtkWindowButtonsTests : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    // The desktop's usual layout, the buttons at the end: the host moves them to the leading side.
    setSetting("gtk-decoration-layout", "menu:minimize,maximize,close");
  }
  // Both settings go back to fixed values, since a change would otherwise carry over into the next
  // test. A skipped test leaves them alone: GTK has no default settings object without a display.
  // The base class tears down last, while the settings are no longer needed.
  void TearDown() override {
    if (!IsSkipped()) {
      setSetting("gtk-decoration-layout", "menu:minimize,maximize,close");
      setSetting("gtk-titlebar-double-click", "toggle-maximize");
    }
    DesktopTest::TearDown();
  }
  static void setSetting(const char* name, const char* value) {
    g_object_set(gtk_settings_get_default(), name, value, nullptr);
  }

  // The desktop's button of that name ("close", "minimize", "maximize"), none when it shows none.
  GtkWidget* button(const Window& window, const char* name) const {
    // A window that keeps the desktop's own title bar has no such controls, so the search ends
    // here with null.
    GtkWindowButtons* buttons = host_->windowButtons(window);
    if (!buttons) return nullptr;
    GtkWidget* found = nullptr;
    // A depth-first search through the controls. The lambda needs a std::function name to call
    // itself, and once found is set the loops at every depth stop, so the first match wins.
    const std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child && !found;
           child = gtk_widget_get_next_sibling(child)) {
        // GTK marks each window control with a CSS class of its kind. The mapped test leaves out a
        // button that exists but is not shown.
        if (GTK_IS_BUTTON(child) && gtk_widget_has_css_class(child, name) && gtk_widget_get_mapped(child))
          found = child;
        visit(child);
      }
    };
    visit(buttons->controls());
    return found;
  }
  Point centreOnScreen(const Window& window, GtkWidget* widget) const {
    // Dividing by 2.0 keeps the half pixel: a button 25 wide is clicked at 12.5, not 12.
    return onScreen(window, widget, {gtk_widget_get_width(widget) / 2.0, gtk_widget_get_height(widget) / 2.0});
  }
};

TEST_F(GtkWindowButtonsTests, AWindowUnderItsTitleBarShowsTheDesktopsButtonsWhereTheModelSeesThem) {
  auto window = open(screenshotSample(), {150, 250, 420, 260}, kUnified);
  auto titled = open(screenshotSample(), {650, 250, 300, 200}, WindowStyle::titled | WindowStyle::closable);
  EXPECT_FALSE(host_->windowButtons(*titled)) << "the desktop's own title bar has them";
  // A window that can only be closed gets only the close button.
  auto closable = open(screenshotSample(), {650, 550, 300, 200},
                       WindowStyle::titled | WindowStyle::closable | WindowStyle::fullSizeContentView);
  EXPECT_TRUE(button(*closable, "close"));
  EXPECT_FALSE(button(*closable, "minimize"));
  EXPECT_FALSE(button(*closable, "maximize"));
  ASSERT_TRUE(host_->windowButtons(*window));
  GtkViewWidget& content = *host_->viewWidget(*window);
  const double height = window->frame().height();
  // The content must fill the whole frame, title bar included, because the vertical flip below
  // uses this height for both the model and the widget.
  ASSERT_EQ(height, gtk_widget_get_height(content.widget()));
  // Each pair names one button for the model and by its GTK class. The order is the expected one
  // from left to right, which the loop checks through previousMaxX.
  const std::array<std::pair<Window::StandardButton, const char*>, 3> kinds{
      {{Window::StandardButton::close, "close"},
       {Window::StandardButton::miniaturize, "minimize"},
       {Window::StandardButton::zoom, "maximize"}}};
  double previousMaxX = 0;
  for (const auto& [kind, name] : kinds) {
    GtkWidget* shown = button(*window, name);
    ASSERT_TRUE(shown) << name;
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(shown, content.widget(), &bounds));
    // The widget's place reaches the model through the main loop, so the frame is waited for
    // before its other sides are compared.
    ASSERT_TRUE(GtkMainLoop::runUntil(
        [&] {
          return !window->standardWindowButton(kind)->isHidden() &&
                 window->standardWindowButton(kind)->frame().minX() == bounds.origin.x;
        },
        5s))
        << name;
    // The model's frames run up from the window's bottom edge.
    const Rect model = window->standardWindowButton(kind)->frame();
    // GTK measures down from the top and the model up from the bottom. In a window 260 high, a
    // button whose top is at 6 in GTK has its maxY at 254 in the model.
    EXPECT_EQ(model.width(), bounds.size.width) << name;
    EXPECT_EQ(model.height(), bounds.size.height) << name;
    EXPECT_EQ(model.maxY(), height - bounds.origin.y) << name;
    // Leading, in the model's order, and not where a Mac would put them.
    EXPECT_GT(model.minX(), previousMaxX - 1) << name;
    // The next button must start less than a pixel before this edge. The first is compared with 0,
    // so it only has to start beyond -1.
    previousMaxX = model.maxX();
  }
  // previousMaxX is now the right edge of the third button. The model's own constants would put
  // that edge at the leading inset plus two spacings and one width, so a difference shows that the
  // frames came from the desktop.
  EXPECT_NE(previousMaxX,
            Window::standardButtonLeading + 2 * Window::standardButtonSpacing + Window::standardButtonWidth);

  // A layout with only a close button: the other two are gone for the model as well.
  setSetting("gtk-decoration-layout", "appmenu:close");
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        return window->standardWindowButton(Window::StandardButton::zoom)->isHidden() &&
               window->standardWindowButton(Window::StandardButton::miniaturize)->isHidden() &&
               !window->standardWindowButton(Window::StandardButton::close)->isHidden();
      },
      5s));
}

TEST_F(GtkWindowButtonsTests, TheCloseButtonClosesTheWindowThroughTheModel) {
  auto window = open(screenshotSample(), {150, 250, 420, 260}, kUnified);
  GtkWidget* close = button(*window, "close");
  ASSERT_TRUE(close);
  int willClose = 0;
  // The observer counts into a local variable, so it is removed before the test returns. Counting,
  // rather than setting a flag, also catches a close that is announced twice.
  const auto token = NotificationCenter::defaultCenter().addObserver(std::string(Window::willCloseNotification),
                                                                     [&](const Notification&) { ++willClose; });
  clickAt(centreOnScreen(*window, close));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !window->isVisible(); }, 5s));
  EXPECT_EQ(willClose, 1);
  EXPECT_FALSE(gtk_widget_get_visible(host_->nativeWindow(*window)));
  NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(GtkWindowButtonsTests, TheMinimiseAndMaximiseButtonsMiniaturiseAndZoomTheModel) {
  auto window = open(screenshotSample(), {150, 250, 420, 260}, kUnified);
  GtkWidget* maximize = button(*window, "maximize");
  ASSERT_TRUE(maximize);
  clickAt(centreOnScreen(*window, maximize));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->isZoomed(); }, 5s));
  EXPECT_TRUE(
      GtkMainLoop::runUntil([&] { return gtk_window_is_maximized(GTK_WINDOW(host_->nativeWindow(*window))); }, 5s));
  GtkMainLoop::runFor(300ms);
  // Maximising moves and resizes the window, so the button is looked up and its screen position
  // worked out again; the earlier point no longer holds.
  clickAt(centreOnScreen(*window, button(*window, "maximize")));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !window->isZoomed(); }, 5s));
  EXPECT_TRUE(
      GtkMainLoop::runUntil([&] { return !gtk_window_is_maximized(GTK_WINDOW(host_->nativeWindow(*window))); }, 5s));
  GtkMainLoop::runFor(300ms);

  GtkWidget* minimize = button(*window, "minimize");
  ASSERT_TRUE(minimize);
  clickAt(centreOnScreen(*window, minimize));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return window->isMiniaturized(); }, 5s));
  // The window manager took it off the screen.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        // The X server is asked directly, because the model could call itself miniaturised while
        // its window was still on the screen.
        XWindowAttributes attributes{};
        XGetWindowAttributes(typist_, xid(*window), &attributes);
        return attributes.map_state != IsViewable;
      },
      5s));
}

TEST_F(GtkWindowButtonsTests, TheServersPixelsBesideTheButtonsMatchTheOffscreenRender) {
  auto window = open(screenshotSample(), {150, 250, 420, 260}, kUnified);
  GtkViewWidget* widget = host_->viewWidget(*window);
  const int width = gtk_widget_get_width(widget->widget()), height = gtk_widget_get_height(widget->widget());
  ASSERT_GT(width, 0);
  GtkWidget* controls = host_->windowButtons(*window)->controls();
  graphene_rect_t bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(controls, widget->widget(), &bounds));
  // The buttons draw over the top-left corner: below them the window shows the tree as the offscreen render does.
  const int below = int(std::ceil(bounds.origin.y + bounds.size.height));
  // The edge is rounded up so that no row partly under the buttons is compared: controls ending at
  // 30.5 give 31. More than half of the window must remain for the comparison to mean something.
  ASSERT_LT(below, height / 2);
  const Point origin = onScreen(*window, {0, double(below)});
  const GraphicsImage screen = grab(DefaultRootWindow(typist_), int(origin.x), int(origin.y), width, height - below);
  GraphicsImage offscreen = GtkViewWidget::renderImage(hosting(*window).session(), {double(width), double(height)}, 1,
                                                       window->backgroundColor());
  // Drops the rows beside the buttons so both images start at the same row. At 4 bytes a pixel, 31
  // rows of a 420 wide image are 52080 bytes; the height has to shrink with them.
  offscreen.rgba.erase(offscreen.rgba.begin(), offscreen.rgba.begin() + std::ptrdiff_t(below) * width * 4);
  offscreen.height = uint32_t(height - below);
  expectAlike(screen, offscreen, "unified-titlebar");
  // And the buttons are drawn: their corner is not the tree's. The whole window is kept for a person to look at.
  const Point whole = onScreen(*window, {0, 0});
  if (const auto png = PNGCodec::encode(grab(DefaultRootWindow(typist_), int(whole.x), int(whole.y), width, height)))
    std::ofstream(std::filesystem::path(STREVIO_BUILD_DIR) / "desktop-screenshots" / "unified-titlebar-window.png",
                  std::ios::binary)
        << *png;
  const Point corner = onScreen(*window, {bounds.origin.x, bounds.origin.y});
  const GraphicsImage buttons =
      grab(DefaultRootWindow(typist_), int(corner.x), int(corner.y), int(bounds.size.width), int(bounds.size.height));
  // Rendered afresh, because the first image lost its top rows, the very ones needed here.
  GraphicsImage tree = GtkViewWidget::renderImage(hosting(*window).session(), {double(width), double(height)}, 1,
                                                  window->backgroundColor());
  std::size_t differing = 0;
  for (int row = 0; row < int(buttons.height); ++row)
    for (int column = 0; column < int(buttons.width); ++column) {
      const uint8_t* a = &buttons.rgba[(std::size_t(row) * buttons.width + column) * 4];
      // The grab starts at the controls' corner but the render at the window's, so the offset is
      // added. With the controls at 8, 6 in a 420 wide window, the grab's first pixel matches byte
      // (6 * 420 + 8) * 4 = 10112.
      const uint8_t* b =
          &tree.rgba[(std::size_t(row + int(bounds.origin.y)) * width + column + int(bounds.origin.x)) * 4];
      // The differences of red, green and blue are added and alpha is left out. A shift of 16 in
      // each makes 48 and does not count; 17 in each makes 51 and does.
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48) ++differing;
    }
  // More than a fiftieth of the pixels must differ: for a 90 by 30 corner, more than 54 of 2700.
  EXPECT_GT(differing, std::size_t(buttons.width * buttons.height / 50));
}

TEST_F(GtkWindowButtonsTests, TheButtonsFollowTheDesktopsLayoutAndTheDoubleClickItsSetting) {
  struct Layout {
    const char* desktop;
    const char* leading;
  };
  // The window buttons move before the colon with close first, whichever side they came from.
  // Names such as menu, appmenu and icon drop out, so "icon:" leaves just the colon.
  for (const Layout& row :
       {Layout{"menu:minimize,maximize,close", "close,minimize,maximize:"}, Layout{"appmenu:close", "close:"},
        Layout{"close,maximize:icon", "close,maximize:"}, Layout{"icon:", ":"}, Layout{"", ":"}})
    EXPECT_EQ(GtkWindowButtons::leadingLayout(row.desktop), row.leading) << row.desktop;
  struct Action {
    const char* setting;
    const char* action;
  };
  // The answer is read straight after each change, without running the loop. Settings with no
  // counterpart here, "lower" and "menu", come out as "None".
  for (const Action& row : {Action{"toggle-maximize", "Maximize"}, Action{"minimize", "Minimize"},
                            Action{"none", "None"}, Action{"lower", "None"}, Action{"menu", "None"}}) {
    setSetting("gtk-titlebar-double-click", row.setting);
    EXPECT_EQ(host_->titlebarDoubleClickAction(), std::optional<std::string>(row.action)) << row.setting;
  }
}

}  // namespace
}  // namespace platform::shell::gtk
