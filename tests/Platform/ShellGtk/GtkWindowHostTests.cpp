// The desktop host on a real X server: Xvfb with openbox, started for this suite and stopped after it (GTK opens
// one display per process). A person's clicks and keys come through XTest; what the windows show is read back
// from the server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/Window.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkViewWidget.h"
#include "Platform/ShellGtk/GtkWindowHost.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace platform::shell::gtk {
namespace {

using namespace std::chrono_literals;
using strevio::test::VirtualDisplay;

class GtkWindowHostTests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new strevio::test::ScopedHome();
    display_ = new VirtualDisplay("1024x768x24");
    if (display_->name().empty()) {
      skipReason_ = "Xvfb could not start (install the xvfb package)";
      return;
    }
    if (!display_->startWindowManager("openbox")) {
      skipReason_ = "openbox could not start (install the openbox package)";
      return;
    }
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GDK_BACKEND", "x11", 1);
    // The software renderer draws the same pixels as the offscreen sheets; no GL under Xvfb.
    ::setenv("GSK_RENDERER", "cairo", 1);
    // GTK's own input method, which composes dead keys; no accessibility bus to wait for.
    ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ::setenv("GTK_A11Y", "none", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    if (!GtkMainLoop::initialize()) {
      skipReason_ = "GTK could not open the display " + display_->name();
      return;
    }
    typist_ = XOpenDisplay(display_->name().c_str());
  }
  static void TearDownTestSuite() {
    if (typist_) XCloseDisplay(typist_);
    typist_ = nullptr;
    // GTK keeps its connection for the process; the server goes with the suite.
    delete display_;
    delete home_;
  }
  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(typist_);
    host_ = std::make_unique<GtkWindowHost>();
  }
  void TearDown() override {
    host_.reset();
    if (skipReason_.empty()) GtkMainLoop::runFor(50ms);
  }

  // A window showing the tree, shown as a person would see it, once it is drawn.
  template <typename W = Window>
  std::unique_ptr<W> open(ui::View view, Rect content, WindowStyleMask style) {
    auto window = std::make_unique<W>(content, style, WindowBacking::buffered, false);
    window->setTitle("Desktop test");
    window->setContentView(std::make_unique<HostingView>(view, measurer_));
    window->makeKeyAndOrderFront();
    GtkViewWidget* widget = host_->viewWidget(*window);
    EXPECT_TRUE(widget);
    EXPECT_TRUE(GtkMainLoop::runUntil(
        [&] { return widget && gtk_widget_get_mapped(widget->widget()) && widget->drawCount() > 0; }, 10s));
    GtkMainLoop::runFor(200ms);  // the window manager settles it
    return window;
  }

  ::Window xid(const Window& window) const {
    return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(host_->nativeWindow(window))));
  }

  // Where a point of the window's tree is on the screen.
  Point onScreen(const Window& window, Point inTree) const {
    GtkWidget* area = host_->viewWidget(window)->widget();
    GtkWidget* native = host_->nativeWindow(window);
    double wx = 0, wy = 0;
    gtk_widget_translate_coordinates(area, native, inTree.x, inTree.y, &wx, &wy);
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(native), &sx, &sy);
    int rx = 0, ry = 0;
    ::Window child = 0;
    XTranslateCoordinates(typist_, xid(window), DefaultRootWindow(typist_), int(std::lround(wx + sx)),
                          int(std::lround(wy + sy)), &rx, &ry, &child);
    return {double(rx), double(ry)};
  }

  void clickAt(Point screen) {
    XTestFakeMotionEvent(typist_, -1, int(screen.x), int(screen.y), 0);
    XTestFakeButtonEvent(typist_, 1, True, 0);
    XTestFakeButtonEvent(typist_, 1, False, 0);
    XFlush(typist_);
  }
  void clickNode(const Window& window, const ui::LayoutNode& node) {
    clickAt(onScreen(window, {node.frame.midX(), node.frame.midY()}));
  }
  void press(KeySym key, KeySym modifier = NoSymbol) {
    const KeyCode modifierCode = modifier == NoSymbol ? 0 : XKeysymToKeycode(typist_, modifier);
    if (modifierCode) XTestFakeKeyEvent(typist_, modifierCode, True, 0);
    XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, key), True, 0);
    XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, key), False, 0);
    if (modifierCode) XTestFakeKeyEvent(typist_, modifierCode, False, 0);
    XFlush(typist_);
  }

  HostingView& hosting(const Window& window) const { return *dynamic_cast<HostingView*>(window.contentView()); }

  static inline strevio::test::ScopedHome* home_ = nullptr;
  static inline VirtualDisplay* display_ = nullptr;
  static inline std::string skipReason_;
  static inline ::Display* typist_ = nullptr;
  Application application_;
  std::shared_ptr<ui::TextMeasurer> measurer_ = std::make_shared<ui::PangoTextMeasurer>(1);
  std::unique_ptr<GtkWindowHost> host_;
};

TEST_F(GtkWindowHostTests, AClickAtAButtonsFrameRunsItsAction) {
  int presses = 0;
  const ui::View view = ui::VStack({ui::Text("A real window"),
                                    ui::Button(ui::Text("Press me").padding(8), [&] { ++presses; }).identifier("press")},
                                   12)
                            .padding(20);
  auto window = open(view, {100, 300, 320, 200}, WindowStyle::titled | WindowStyle::closable);
  const ui::LayoutNode* button = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "press");
  ASSERT_TRUE(button);
  clickNode(*window, *button);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return presses == 1; }, 5s));
  EXPECT_TRUE(window->isKeyWindow());
  // Next to the button, nothing runs.
  clickAt(onScreen(*window, {button->frame.maxX() + 30, button->frame.midY()}));
  GtkMainLoop::runFor(300ms);
  EXPECT_EQ(presses, 1);
}

TEST_F(GtkWindowHostTests, TypingIntoAFocusedFieldReachesItsBindingAlsoThroughADeadKey) {
  std::string name;
  const ui::View view = ui::VStack({ui::TextField("Name", {[&] { return name; }, [&](const std::string& v) { name = v; }})
                                        .identifier("name")
                                        .frame(ui::FrameSpec{240, 28, {}, {}, {}, {}, {}, {}, {}})},
                                   12)
                            .padding(20);
  auto window = open(view, {100, 300, 320, 120}, WindowStyle::titled | WindowStyle::closable);
  const ui::LayoutNode* field = ui::ViewQuery::findIdentifier(hosting(*window).session().tree(), "name");
  ASSERT_TRUE(field);
  clickNode(*window, *field);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return hosting(*window).session().wantsTextInput(); }, 5s));
  press(XK_c);
  press(XK_a);
  press(XK_f, XK_Shift_L);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "caF"; }, 5s)) << name;

  // A dead acute on a spare key code, then "e": the input method composes "é".
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(typist_, &minCode, &maxCode);
  KeySym deadAcute = XK_dead_acute;
  XChangeKeyboardMapping(typist_, maxCode - 1, 1, &deadAcute, 1);
  XSync(typist_, False);
  GtkMainLoop::runFor(300ms);  // GTK reads the new key map
  press(XK_dead_acute);
  press(XK_e);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "caFé"; }, 5s)) << name;
  press(XK_BackSpace);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return name == "caF"; }, 5s)) << name;
}

class CancellingPanel : public Panel {
 public:
  using Panel::Panel;
  void cancelOperation(const std::any&) override { orderOut({}); }
};

TEST_F(GtkWindowHostTests, EscapeOnAPanelHidesIt) {
  auto panel = open<CancellingPanel>(ui::Text("Press Escape").padding(20), {400, 300, 240, 100},
                                     WindowStyle::titled | WindowStyle::closable);
  clickAt(onScreen(*panel, {20, 20}));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return panel->isKeyWindow(); }, 5s));
  const ::Window shown = xid(*panel);
  press(XK_Escape);
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !panel->isVisible(); }, 5s));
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
  // The model's frame is y up from the desktop's bottom (768 high); the server's runs down from its top.
  panel->setFrameOrigin({300, 500});
  const auto position = [&] {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(typist_, xid(*panel), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return std::pair{x, y};
  };
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return position() == std::pair{300, 768 - 580}; }, 5s))
      << position().first << "," << position().second;
  // The window manager was asked to keep it above the others.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool above = false;
  GtkMainLoop::runUntil(
      [&] {
        XGetWindowProperty(typist_, xid(*panel), XInternAtom(typist_, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                           &type, &format, &count, &after, &data);
        for (unsigned long i = 0; data && i < count; ++i)
          above = above || reinterpret_cast<Atom*>(data)[i] == XInternAtom(typist_, "_NET_WM_STATE_ABOVE", False);
        if (data) XFree(data);
        data = nullptr;
        return above;
      },
      5s);
  EXPECT_TRUE(above);
}

TEST_F(GtkWindowHostTests, TheServersPixelsMatchTheOffscreenRenderOfTheSameTree) {
  const ui::View view =
      ui::VStack({ui::Text("Screenshot").font(ui::ViewFont::system(18, 700)),
                  ui::HStack({ui::RoundedRectangle(8, GraphicsColor::rgb(0.9, 0.2, 0.3)).frame(
                                  ui::FrameSpec{60, 40, {}, {}, {}, {}, {}, {}, {}}),
                              ui::Capsule(GraphicsColor::rgb(0.2, 0.5, 0.9)).frame(
                                  ui::FrameSpec{40, 40, {}, {}, {}, {}, {}, {}, {}})},
                             10),
                  ui::Button(ui::Text("Button").padding(6), [] {})},
                 10)
          .padding(16);
  auto window = open(view, {150, 250, 260, 180}, WindowStyle::titled);
  GtkViewWidget* widget = host_->viewWidget(*window);
  const int width = gtk_widget_get_width(widget->widget()), height = gtk_widget_get_height(widget->widget());
  ASSERT_GT(width, 0);
  const Point origin = onScreen(*window, {0, 0});
  XImage* shot = XGetImage(typist_, DefaultRootWindow(typist_), int(origin.x), int(origin.y), unsigned(width),
                           unsigned(height), AllPlanes, ZPixmap);
  ASSERT_TRUE(shot);
  GraphicsImage screen;
  screen.width = uint32_t(width);
  screen.height = uint32_t(height);
  screen.rgba.resize(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      uint8_t* out = &screen.rgba[(std::size_t(y) * width + x) * 4];
      out[0] = uint8_t((pixel >> 16) & 0xFF);
      out[1] = uint8_t((pixel >> 8) & 0xFF);
      out[2] = uint8_t(pixel & 0xFF);
      out[3] = 255;
    }
  XDestroyImage(shot);
  const GraphicsImage offscreen =
      GtkViewWidget::renderImage(hosting(*window).session(), {double(width), double(height)}, 1, window->backgroundColor());
  ASSERT_EQ(offscreen.width, screen.width);
  ASSERT_EQ(offscreen.height, screen.height);

  // Kept for a person to look at.
  const std::filesystem::path folder = std::filesystem::path(STREVIO_BUILD_DIR) / "desktop-screenshots";
  std::filesystem::create_directories(folder);
  if (const auto png = PNGCodec::encode(screen)) std::ofstream(folder / "window-from-server.png", std::ios::binary) << *png;
  if (const auto png = PNGCodec::encode(offscreen)) std::ofstream(folder / "window-offscreen.png", std::ios::binary) << *png;

  double total = 0;
  int far = 0;
  for (std::size_t i = 0; i < screen.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) {
      const int difference = std::abs(int(screen.rgba[i + c]) - int(offscreen.rgba[i + c]));
      total += difference;
      if (difference > 16) ++far;
    }
  const double mean = total / (double(width) * height * 3);
  EXPECT_LT(mean, 1.0) << "see " << folder;
  EXPECT_LT(far, width * height * 3 / 100) << "see " << folder;
}

}  // namespace
}  // namespace platform::shell::gtk
