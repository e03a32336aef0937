#pragma once
// The desktop tests' display: Xvfb with openbox, started once for the process (GTK opens one display per process)
// and stopped when it ends. A person's clicks and keys come through XTest; what the windows show is read back from
// the server. Without Xvfb or openbox the tests skip with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/Window.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkPresentation.h"
#include "Platform/ShellGtk/GtkPresentationController.h"
#include "Platform/ShellGtk/GtkViewWidget.h"
#include "Platform/ShellGtk/GtkWindowHost.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/VirtualDisplay.h"

#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace platform::shell::gtk {

using namespace std::chrono_literals;
using strevio::test::VirtualDisplay;

// A window whose content runs under its title bar (the kit's unified title bar), with every standard button.
inline constexpr WindowStyleMask kUnified = WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable |
                                            WindowStyle::resizable | WindowStyle::fullSizeContentView;

// Types the text (Latin-1 characters) as a person would, with Shift where the key map wants it.
inline void typeText(::Display* display, const std::string& text) {
  for (const char c : text) {
    const KeySym symbol = static_cast<unsigned char>(c);  // Latin-1 key symbols are their characters
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    if (shifted) XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (shifted) XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, 0);
  }
  XFlush(display);
}

// The process's display, stopped with the process.
struct DesktopProcess {
  ~DesktopProcess() {
    if (typist) XCloseDisplay(typist);
    display.reset();
    home.reset();
  }
  std::unique_ptr<strevio::test::ScopedHome> home;
  std::unique_ptr<VirtualDisplay> display;
  std::string skipReason;
  ::Display* typist = nullptr;
};

inline DesktopProcess& desktopProcess() {
  static DesktopProcess process;
  return process;
}

class DesktopTest : public ::testing::Test {
 protected:
  // GTK opens one display per process: the first suite starts it, and it lasts until the process ends.
  static void SetUpTestSuite() {
    DesktopProcess& p = desktopProcess();
    if (p.home) return;
    p.home = std::make_unique<strevio::test::ScopedHome>();
    p.display = std::make_unique<VirtualDisplay>("1280x1024x24");
    std::string& skipReason = p.skipReason;
    VirtualDisplay& display = *p.display;
    if (display.name().empty()) {
      skipReason = "Xvfb could not start (install the xvfb package)";
      return;
    }
    if (!display.startWindowManager("openbox")) {
      skipReason = "openbox could not start (install the openbox package)";
      return;
    }
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GDK_BACKEND", "x11", 1);
    // The software renderer draws the same pixels as the offscreen sheets; no GL under Xvfb (GDK would still
    // start the GL driver to probe it).
    ::setenv("GSK_RENDERER", "cairo", 1);
    ::setenv("GDK_DEBUG", "gl-disable", 1);
    // GTK's own input method, which composes dead keys; no accessibility bus to wait for.
    ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ::setenv("GTK_A11Y", "none", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    if (!GtkMainLoop::initialize()) {
      skipReason = "GTK could not open the display " + display.name();
      return;
    }
    p.typist = XOpenDisplay(display.name().c_str());
  }
  void SetUp() override {
    typist_ = desktopProcess().typist;
    if (!desktopProcess().skipReason.empty()) GTEST_SKIP() << desktopProcess().skipReason;
    ASSERT_TRUE(typist_);
    host_ = std::make_unique<GtkWindowHost>();
  }
  void TearDown() override {
    host_.reset();
    if (desktopProcess().skipReason.empty()) GtkMainLoop::runFor(50ms);
  }

  static constexpr int desktopHeight = 1024;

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
    return onScreen(window, host_->viewWidget(window)->widget(), inTree);
  }
  // Where a point of one of the window's widgets is on the screen.
  Point onScreen(const Window& window, GtkWidget* widget, Point inWidget) const {
    GtkWidget* native = host_->nativeWindow(window);
    double wx = 0, wy = 0;
    gtk_widget_translate_coordinates(widget, native, inWidget.x, inWidget.y, &wx, &wy);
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

  // Presses the button at `from`, waits until `held` says the press arrived, moves the pointer to `from` + `by`
  // in ten steps and releases it there, as a person drags.
  void dragPointer(Point from, Point by, const std::function<bool()>& held) {
    XTestFakeMotionEvent(typist_, -1, int(from.x), int(from.y), 0);
    XTestFakeButtonEvent(typist_, 1, True, 0);
    XFlush(typist_);
    EXPECT_TRUE(GtkMainLoop::runUntil(held, 5s));
    for (int step = 1; step <= 10; ++step) {
      XTestFakeMotionEvent(typist_, -1, int(from.x + by.x * step / 10), int(from.y + by.y * step / 10), 0);
      XFlush(typist_);
      GtkMainLoop::runFor(30ms);
    }
    XTestFakeButtonEvent(typist_, 1, False, 0);
    XFlush(typist_);
  }

  // Minimises the window through the window manager, as its minimise button does.
  void minimiseOnDesktop(const Window& window) {
    XIconifyWindow(typist_, xid(window), DefaultScreen(typist_));
    XFlush(typist_);
  }
  // Brings the window back to the front through the window manager, as a pager or task bar does.
  void activateOnDesktop(const Window& window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid(window);
    event.xclient.message_type = XInternAtom(typist_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(typist_, DefaultRootWindow(typist_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(typist_);
  }

  // Asks the window manager to full-screen the window or end it, as its key binding or a pager does.
  void setFullScreenOnDesktop(const Window& window, bool fullScreen) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid(window);
    event.xclient.message_type = XInternAtom(typist_, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0;  // add, remove
    event.xclient.data.l[1] = long(XInternAtom(typist_, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 2;  // from a pager
    XSendEvent(typist_, DefaultRootWindow(typist_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(typist_);
  }
  // Whether the window manager has the window in full screen, from the window's state on the server.
  bool fullScreenOnServer(const Window& window) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom fullScreen = XInternAtom(typist_, "_NET_WM_STATE_FULLSCREEN", False);
    bool found = false;
    if (XGetWindowProperty(typist_, xid(window), XInternAtom(typist_, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      found = std::find(atoms, atoms + count, fullScreen) != atoms + count;
    }
    if (data) XFree(data);
    return found;
  }
  // Where the window's own area is on the screen, from the server: x, y, width, height.
  std::array<int, 4> serverGeometry(const Window& window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(typist_, xid(window), &attributes);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(typist_, xid(window), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  // The pixels of a rectangle of a window (or the root) as the server shows them.
  GraphicsImage grab(::Window drawable, int x, int y, int width, int height) const {
    GraphicsImage image;
    XImage* shot = XGetImage(typist_, drawable, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!shot) return image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.rgba.resize(std::size_t(width) * height * 4);
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(shot, column, row);
        uint8_t* out = &image.rgba[(std::size_t(row) * width + column) * 4];
        out[0] = uint8_t((pixel >> 16) & 0xFF);
        out[1] = uint8_t((pixel >> 8) & 0xFF);
        out[2] = uint8_t(pixel & 0xFF);
        out[3] = 255;
      }
    XDestroyImage(shot);
    return image;
  }

  // The screen's pixels against the offscreen render, within a small tolerance; both kept under the build folder
  // (desktop-screenshots/<name>-from-server.png, <name>-offscreen.png) for a person to look at.
  static void expectAlike(const GraphicsImage& screen, const GraphicsImage& offscreen, const std::string& name) {
    ASSERT_EQ(offscreen.width, screen.width);
    ASSERT_EQ(offscreen.height, screen.height);
    ASSERT_GT(screen.width, 0u);
    const std::filesystem::path folder = std::filesystem::path(STREVIO_BUILD_DIR) / "desktop-screenshots";
    std::filesystem::create_directories(folder);
    if (const auto png = PNGCodec::encode(screen)) std::ofstream(folder / (name + "-from-server.png"), std::ios::binary) << *png;
    if (const auto png = PNGCodec::encode(offscreen)) std::ofstream(folder / (name + "-offscreen.png"), std::ios::binary) << *png;
    double total = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < screen.rgba.size(); i += 4)
      for (int c = 0; c < 3; ++c) {
        const int difference = std::abs(int(screen.rgba[i + c]) - int(offscreen.rgba[i + c]));
        total += difference;
        if (difference > 16) ++far;
      }
    const double samples = double(screen.width) * screen.height * 3;
    EXPECT_LT(total / samples, 1.0) << "see " << folder;
    EXPECT_LT(double(far), samples / 100) << "see " << folder;
  }

  HostingView& hosting(const Window& window) const { return *dynamic_cast<HostingView*>(window.contentView()); }

  // The one sheet or popover the widget's tree shows, once it is on screen and drawn and the window manager has
  // settled it; none when it did not open.
  GtkPresentation* shownPresentation(GtkViewWidget& widget) {
    const bool shown = GtkMainLoop::runUntil(
        [&] {
          const auto presented = widget.presentations().shown();
          return presented.size() == 1 && gtk_widget_get_mapped(presented[0]->viewWidget().widget()) &&
                 presented[0]->viewWidget().drawCount() > 0;
        },
        10s);
    if (!shown) return nullptr;
    GtkMainLoop::runFor(300ms);
    GtkPresentation* presentation = widget.presentations().shown()[0];
    settleDrawing(presentation->viewWidget());
    return presentation;
  }

  // Runs the loop until the widget has drawn nothing new for 300 ms (5 s at most): content that its appearance
  // hooks load (a panel's log rows) is drawn before a screenshot is taken, however slow the build.
  static void settleDrawing(GtkViewWidget& widget) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    auto drawn = widget.drawCount();
    while (std::chrono::steady_clock::now() < deadline) {
      GtkMainLoop::runFor(300ms);
      const auto now = widget.drawCount();
      if (now == drawn) return;
      drawn = now;
    }
  }

  // Waits until each window (shown by the test) is on screen and drawn, then lets the window manager settle them.
  void waitUntilShown(const std::vector<Window*>& windows) {
    for (Window* window : windows) {
      GtkViewWidget* widget = host_->viewWidget(*window);
      ASSERT_TRUE(widget) << window->title();
      ASSERT_TRUE(GtkMainLoop::runUntil(
          [&] { return gtk_widget_get_mapped(widget->widget()) && widget->drawCount() > 0; }, 10s))
          << window->title();
    }
    GtkMainLoop::runFor(200ms);
  }

  ::Display* typist_ = nullptr;
  Application application_;
  std::shared_ptr<ui::TextMeasurer> measurer_ = std::make_shared<ui::PangoTextMeasurer>(1);
  std::unique_ptr<GtkWindowHost> host_;
};

}  // namespace platform::shell::gtk
