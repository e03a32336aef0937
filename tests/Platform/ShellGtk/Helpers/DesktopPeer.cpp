// Another program on the same display, for the desktop tests:
//   DesktopPeer copy <type> <file>   puts the file's bytes on the clipboard, prints "ready" and serves them until
//                                    another program takes the clipboard or 20 seconds pass;
//   DesktopPeer paste <type> <file>  waits up to 10 seconds for the type, writes its bytes to the file;
//   DesktopPeer show <width> <height> shows the screenshot sample in a borderless window of that size (points)
//                                    at the surface's scale (GDK_SCALE), prints "ready <X window> <scale>" once it
//                                    is drawn and stays 20 seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtk/gtk.h>

#include <gdk/x11/gdkx.h>

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkPasteboard.h"
#include "Platform/ShellGtk/GtkViewWidget.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "tests/Platform/ShellGtk/SampleTree.h"

using platform::shell::gtk::GtkMainLoop;
using platform::shell::gtk::GtkPasteboard;
using namespace std::chrono_literals;

namespace {

// Ends without the exit handlers: GTK and the modules it loads keep allocations for the life of the process,
// which a leak checker's report at exit would turn into this helper's failure.
[[noreturn]] void end(int status) {
  std::fflush(stdout);
  std::_Exit(status);
}

[[noreturn]] void show(int width, int height) {
  GtkWidget* window = gtk_window_new();
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_widget_realize(window);
  const int scale = gdk_surface_get_scale_factor(gtk_native_get_surface(GTK_NATIVE(window)));
  platform::ui::PangoTextMeasurer measurer(scale);
  platform::ui::ViewInteractionSession session(measurer);
  session.setContent([] { return platform::shell::gtk::screenshotSample(); });
  platform::shell::gtk::GtkViewWidget view(session);
  view.setBackground(platform::shell::gtk::screenshotGround);
  gtk_window_set_child(GTK_WINDOW(window), view.widget());
  gtk_window_present(GTK_WINDOW(window));
  if (!GtkMainLoop::runUntil([&] { return view.drawCount() > 0; }, 10s)) end(1);
  GtkMainLoop::runFor(200ms);
  const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
  std::printf("ready %lu %d\n", static_cast<unsigned long>(xid), scale);
  std::fflush(stdout);
  GtkMainLoop::runFor(20s);
  end(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !GtkMainLoop::initialize()) return 2;
  const std::string command = argv[1];
  if (command == "show") show(std::atoi(argv[2]), std::atoi(argv[3]));
  const std::string type = argv[2], file = argv[3];
  GtkPasteboard pasteboard;
  if (command == "copy") {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!pasteboard.setData(type, bytes)) end(1);
    std::puts("ready");
    // Served while ours; another program's copy replaces the offer.
    GtkMainLoop::runUntil([&] { return !pasteboard.offers(type); }, 20s);
    end(0);
  }
  if (command == "paste") {
    if (!GtkMainLoop::runUntil([&] { return pasteboard.offers(type); }, 10s)) end(1);
    const auto bytes = pasteboard.data(type);
    if (!bytes) end(1);
    std::ofstream(file, std::ios::binary) << *bytes;
    end(0);
  }
  return 2;
}
