// The desktop host on a real X server (see DesktopTest.h).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/ScreenList.h"
#include "Platform/UI/ViewQuery.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"

namespace platform::shell::gtk {
namespace {

using GtkWindowHostTests = DesktopTest;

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
  clickAt(onScreen(*window, {frame.midX(), frame.midY()}));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return presses == 1; }, 5s));
  EXPECT_TRUE(window->isKeyWindow());
  // Next to the button, nothing runs.
  clickAt(onScreen(*window, {frame.maxX() + 30, frame.midY()}));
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

TEST_F(GtkWindowHostTests, TheMonitorsAreTheApplicationsScreensAndAShownWindowKnowsItsOwn) {
  const Screen desktop{{0, 0, 1280, double(desktopHeight)}, {0, 0, 1280, double(desktopHeight)}};
  EXPECT_EQ(ScreenList::application()->screens(), std::vector<Screen>{desktop});
  EXPECT_EQ(ScreenList::application()->mainScreen(), desktop);
  auto window = open(ui::Text("On a screen").padding(20), {100, 300, 200, 100}, WindowStyle::titled);
  EXPECT_EQ(window->screen(), desktop);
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
  // The model's frame is y up from the desktop's bottom; the server's runs down from its top.
  panel->setFrameOrigin({300, 500});
  const auto position = [&] {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(typist_, xid(*panel), DefaultRootWindow(typist_), 0, 0, &x, &y, &child);
    return std::pair{x, y};
  };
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
