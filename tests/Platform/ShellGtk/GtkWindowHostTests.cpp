// The desktop host on a real X server (see DesktopTest.h).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <memory>
#include <string>

#include "Platform/Shell/Panel.h"
#include "Platform/Shell/ScreenList.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Platform/ShellGtk/DesktopPeerProcess.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/SampleTree.h"

namespace platform::shell::gtk {
namespace {

using GtkWindowHostTests = DesktopTest;

// Presses a button through real pointer input and follows the click to its action, its redraw and
// the window's key state. The button's frame comes from the view session's tree and is turned into
// screen coordinates, so layout, drawing and hit testing have to agree for the click to land.
TEST_F(GtkWindowHostTests, AClickAtAButtonsFrameRunsItsAction) {
  int presses = 0;
  const ui::View view = ui::VStack({ui::Text("A real window"),
                                    ui::Button(ui::Text("Press me").padding(8), [&] { ++presses; }).identifier("press")},
                                   12)
                            .padding(20);
  auto window = open(view, {100, 300, 320, 200}, WindowStyle::titled | WindowStyle::closable);
  const ui::LayoutNode* button = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "press");
  ASSERT_TRUE(button);
  // The tree is built again after the click: keep the frame, not the node.
  const Rect frame = button->frame;
  // Nothing changes, nothing is drawn.
  GtkViewWidget& widget = *host_->viewWidget(*window);
  // The baseline serves two checks: the count must stay equal while the window idles for 500 ms,
  // and must rise above it once the click has changed the button's look.
  const int drawn = widget.drawCount();
  GtkMainLoop::runFor(500ms);
  EXPECT_EQ(widget.drawCount(), drawn);
  clickAt(onScreen(*window, {frame.midX(), frame.midY()}));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return presses == 1; }, 5s));
  // The pressed look came and went.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return widget.drawCount() > drawn; }, 5s));
  EXPECT_TRUE(window->isKeyWindow());
  // Next to the button, nothing runs.
  clickAt(onScreen(*window, {frame.maxX() + 30, frame.midY()}));
  // That something does not happen can't be waited for with a condition, so the loop runs for a
  // fixed 300 ms to let a wrong press arrive before the count is read.
  GtkMainLoop::runFor(300ms);
  EXPECT_EQ(presses, 1);
}

TEST_F(GtkWindowHostTests, TypingIntoAFocusedFieldReachesItsBindingAlsoThroughADeadKey) {
  std::string name;
  // The field has no storage of its own in this test: it reads and writes `name` through the two
  // closures, so checking `name` checks the binding itself.
  const ui::View view = ui::VStack({ui::TextField("Name", {[&] { return name; }, [&](const std::string& v) { name = v; }})
                                        .identifier("name")
                                        .frame(ui::FrameSpec{240, 28, {}, {}, {}, {}, {}, {}, {}})},
                                   12)
                            .padding(20);
  auto window = open(view, {100, 300, 320, 120}, WindowStyle::titled | WindowStyle::closable);
  const ui::LayoutNode* field = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "name");
  ASSERT_TRUE(field);
  clickNode(*window, *field);
  // The click gives focus only once the loop has handled it. Keys sent before the session wants
  // text could miss the field, so typing waits for this.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return hosting(*window).session().wantsTextInput(); }, 5s));
  press(XK_c);
  press(XK_a);
  // Shift is held for this key, which is why the expected text ends in a capital: c, a, Shift+f
  // gives "caF".
  press(XK_f, XK_Shift_L);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "caF"; }, 5s)) << name;

  // A dead acute on a spare key code, then "e": the input method composes "é".
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(typist_, &minCode, &maxCode);
  KeySym deadAcute = XK_dead_acute;
  // Maps one key code, the last but one of the server's range, to a single symbol. The key map
  // belongs to the server, so every client on this display sees the change.
  XChangeKeyboardMapping(typist_, maxCode - 1, 1, &deadAcute, 1);
  // Waits until the server has processed the new mapping; without it the request could still sit
  // in this connection's buffer when the keys are pressed.
  XSync(typist_, False);
  GtkMainLoop::runFor(300ms);  // GTK reads the new key map
  press(XK_dead_acute);
  press(XK_e);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "caFé"; }, 5s)) << name;
  // One backspace has to remove the whole composed character. "é" is two bytes in UTF-8, so the
  // text goes from five bytes to the three of "caF".
  press(XK_BackSpace);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "caF"; }, 5s)) << name;
}

TEST_F(GtkWindowHostTests, TheMonitorsAreTheApplicationsScreensAndAShownWindowKnowsItsOwn) {
  // Both rectangles are the full desktop: the test expects one monitor, 1280 wide, with no strip
  // taken away by a dock or bar.
  const Screen desktop{{0, 0, 1280, double(desktopHeight)}, {0, 0, 1280, double(desktopHeight)}};
  EXPECT_EQ(ScreenList::application()->screens(), std::vector<Screen>{desktop});
  EXPECT_EQ(ScreenList::application()->mainScreen(), desktop);
  auto window = open(ui::Text("On a screen").padding(20), {100, 300, 200, 100}, WindowStyle::titled);
  EXPECT_EQ(window->screen(), desktop);
}

class CancellingPanel : public Panel {
 public:
  using Panel::Panel;
  // Escape reaches the panel as this call; hiding here is what the test observes.
  void cancelOperation(const std::any&) override { orderOut({}); }
};

TEST_F(GtkWindowHostTests, EscapeOnAPanelHidesIt) {
  auto panel = open<CancellingPanel>(ui::Text("Press Escape").padding(20), {400, 300, 240, 100},
                                     WindowStyle::titled | WindowStyle::closable);
  // Escape goes to the window with the keyboard focus, so the panel is clicked and must become key
  // before the key is pressed.
  clickAt(onScreen(*panel, {20, 20}));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return panel->isKeyWindow(); }, 5s));
  // Read while the panel is shown, so that the server can be asked about this same window after
  // the model has hidden it.
  const ::Window shown = xid(*panel);
  press(XK_Escape);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !panel->isVisible(); }, 5s));
  // The model's visibility can change before the server has unmapped the window, so the server's
  // own state is waited for separately.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(typist_, shown, &attributes);
        return attributes.map_state != IsViewable;
      },
      5s));
}

TEST_F(GtkWindowHostTests, APanelMovedByTheModelMovesOnTheServerAndFloatsAbove) {
  auto panel = open<Panel>(ui::Text("Drag me").padding(20), {200, 400, 200, 80}, WindowStyle::borderless);
  panel->setLevel(WindowLevels::floating);
  // The model's frame is y up from the desktop's bottom; the server's runs down from its top.
  panel->setFrameOrigin({300, 500});
  const auto position = [&] {
    int x = 0, y = 0;
    ::Window child = 0;
    // Translates the window's top left corner into root coordinates. A borderless panel has no
    // title bar that would shift the result.
    XTranslateCoordinates(typist_, xid(*panel), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return std::pair{x, y};
  };
  // The panel is 80 high with its bottom edge at 500, so its top edge is 580 above the desktop's
  // bottom, which is desktopHeight - 580 from the top.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return position() == std::pair{300, desktopHeight - 580}; }, 5s))
      << position().first << "," << position().second;
  // The window manager was asked to keep it above the others.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool above = false;
  GtkMainLoop::runUntil(
      [&] {
        // Reads at most 16 atoms. Xlib hands out 32-bit property items as longs, the size of an
        // Atom, which is why the bytes can be read as an Atom array below.
        XGetWindowProperty(typist_, xid(*panel), XInternAtom(typist_, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                           &type, &format, &count, &after, &data);
        for (unsigned long i = 0; data && i < count; ++i)
          above = above || reinterpret_cast<Atom*>(data)[i] == XInternAtom(typist_, "_NET_WM_STATE_ABOVE", False);
        // Each poll gets a new buffer from Xlib. It is freed and the pointer cleared before the
        // next poll, so nothing leaks or is freed twice.
        if (data) XFree(data);
        data = nullptr;
        return above;
      },
      5s);
  EXPECT_TRUE(above);
}

TEST_F(GtkWindowHostTests, TheServersPixelsMatchTheOffscreenRenderOfTheSameTree) {
  auto window = open(screenshotSample(), {150, 250, 260, 180}, WindowStyle::titled);
  GtkViewWidget* widget = host_->viewWidget(*window);
  // The size is taken from the laid-out widget, so both images cover the same area, at one pixel
  // per point.
  const int width = gtk_widget_get_width(widget->widget()), height = gtk_widget_get_height(widget->widget());
  ASSERT_GT(width, 0);
  const Point origin = onScreen(*window, {0, 0});
  const GraphicsImage screen = grab(DefaultRootWindow(typist_), int(origin.x), int(origin.y), width, height);
  // Renders the session the window itself shows, over the window's own background, so a difference
  // comes from the way to the screen and not from the content.
  const GraphicsImage offscreen = GtkViewWidget::renderImage(hosting(*window).session(),
                                                             {double(width), double(height)}, 1, window->backgroundColor());
  expectAlike(screen, offscreen, "window");
}

TEST_F(GtkWindowHostTests, AtTwiceTheScaleTheServersPixelsMatchTheOffscreenRenderAtThatScale) {
  // GDK reads the scale when it opens the display: another program shows the window.
  DesktopPeerProcess peer({"show", "260", "180"}, {"GDK_SCALE=2"});
  // The peer prints its line only after it has drawn, so the window can be grabbed once the line
  // is here.
  const auto ready = peer.readLine();
  ASSERT_TRUE(ready);
  std::istringstream words(*ready);
  std::string word;
  unsigned long xid = 0;
  int scale = 0;
  words >> word >> xid >> scale;
  ASSERT_EQ(word, "ready");
  ASSERT_EQ(scale, 2);
  // The peer's window is grabbed by its id from its own corner. At scale 2, 260 by 180 points are
  // 520 by 360 pixels.
  const GraphicsImage screen = grab(::Window(xid), 0, 0, 520, 360);
  ui::PangoTextMeasurer measurer(2);
  // The peer's session lives in another process, so the same sample is built again here, with text
  // measured at scale 2 as the peer does.
  ui::ViewInteractionSession session(measurer);
  session.setContent([] { return screenshotSample(); });
  const GraphicsImage offscreen = GtkViewWidget::renderImage(session, {260, 180}, 2, screenshotGround);
  expectAlike(screen, offscreen, "window-scale-2");
}

}  // namespace
}  // namespace platform::shell::gtk
