// Opens the gallery's views in real windows on the desktop: `ViewShowcase [log folder]` (default: a folder under
// the temporary folder). Needs a display (DISPLAY or WAYLAND_DISPLAY); ends when every window is closed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <glib.h>

#include "Platform/Shell/Application.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkPasteboard.h"
#include "Platform/ShellGtk/GtkWindowHost.h"
#include "bench/showcase/AccountWindows.h"
#include "bench/showcase/ShowcaseWindows.h"

using platform::shell::gtk::GtkMainLoop;

int main(int argc, char** argv) {
  if (!GtkMainLoop::initialize()) {
    std::fprintf(stderr, "ViewShowcase: no display could be opened (set DISPLAY or WAYLAND_DISPLAY)\n");
    return 1;
  }
  const std::string logs =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "strevio-showcase-logs").string();
  platform::shell::gtk::GtkPasteboard::installAsGeneral();
  platform::shell::Application application;
  application.setActivationPolicy(platform::shell::Application::ActivationPolicy::regular);
  platform::shell::gtk::GtkWindowHost host;
  showcase::ShowcaseWindows windows = showcase::openShowcaseWindows(logs);
  // The account windows on the program's stores: the person's wallet on the built-in gateway and the showcase's
  // own keychain item.
  showcase::AccountWindows accounts = showcase::openAccountWindows(showcase::AccountStores::program());
  struct Open {
    showcase::ShowcaseWindows* windows;
    showcase::AccountWindows* accounts;
  } open{&windows, &accounts};
  // The program ends once a person has closed every window (Escape only hides the floating panel).
  g_timeout_add(
      250,
      [](gpointer data) -> gboolean {
        const auto& [windows, accounts] = *static_cast<Open*>(data);
        if (windows->feedback->isVisible() || windows->chrome->isVisible()) return G_SOURCE_CONTINUE;
        for (const platform::shell::Window* window : accounts->all())
          if (window->isVisible()) return G_SOURCE_CONTINUE;
        GtkMainLoop::quit();
        return G_SOURCE_REMOVE;
      },
      &open);
  GtkMainLoop::run();
  return 0;
}
