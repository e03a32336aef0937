#pragma once
// The shell's windows and panels as GTK windows. Installed, the host opens one GtkWindow for each shell window
// the model shows: decorated for titled styles, borderless otherwise, above the others for floating levels (on X11,
// through the window manager's state), placed where the model's frame says (on X11; Wayland lets no application
// place its windows). A window whose content is a hosting view shows its tree through a hosting widget driving the
// hosting view's own interaction session; the application's main menu shows as a menu bar at the top of every
// window that can be main.
//
// Back into the model go: pointer events through the window's own dispatch (`Window::sendEvent`), with the model's
// pointer moved to where they happened, so a draggable panel follows the pointer; keys the tree did not use
// (Escape as the cancel operation, the rest as the main menu's key equivalents); size changes made by the person
// or the desktop; the window's active state as key status; minimising; and the close button (the model's close).
// The cursor stack shows as GDK cursors, the monitors as the application's screens.
#include <map>
#include <memory>
#include <optional>

#include "Platform/Shell/Screen.h"
#include "Platform/Shell/WindowHost.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::shell::gtk {

class GtkMenuBar;
class GtkViewWidget;

class GtkWindowHost final : public WindowHost {
 public:
  // Installs itself as the window host (GtkMainLoop::initialize must have succeeded); uninstalls on destruction,
  // closing its GTK windows.
  GtkWindowHost();
  ~GtkWindowHost() override;
  GtkWindowHost(const GtkWindowHost&) = delete;
  GtkWindowHost& operator=(const GtkWindowHost&) = delete;

  // The GTK window showing the shell window, none before it was first shown.
  GtkWidget* nativeWindow(const Window& window) const;
  // Its hosting widget, none when its content is no hosting view.
  GtkViewWidget* viewWidget(const Window& window) const;
  // Its menu bar, none for panels and before the application has a main menu.
  GtkMenuBar* menuBar(const Window& window) const;
  // Whether the display places windows where the application asks (X11), or only the person can (Wayland).
  static bool canPlaceWindows();

  void windowShown(Window& window) override;
  void windowOrderedOut(Window& window) override;
  void windowMiniaturized(Window& window) override;
  void windowFrameChanged(Window& window) override;
  void windowBecameKey(Window& window) override;
  void windowTitleChanged(Window& window) override;
  void windowLevelChanged(Window& window) override;
  void windowStyleChanged(Window& window) override;
  void windowContentChanged(Window& window) override;
  void windowDestroyed(Window& window) override;
  void cursorChanged(const CursorStack& stack) override;
  void mainMenuChanged(const std::shared_ptr<Menu>& menu) override;

 private:
  struct Entry;
  Entry& entry(Window& window);
  void applyStyle(Entry& entry);
  void applyLevel(Entry& entry);
  void applyFrame(Entry& entry);
  void attachContent(Entry& entry);
  void attachMenu(Entry& entry);
  // Takes the GTK window down, leaving the entry to be removed.
  static void close(Entry& entry);
  // The monitors as the application's screens (ScreenList::application()), again whenever they change.
  static void publishScreens();
  static std::optional<Screen> screenOf(GtkWidget* window);
  unsigned long monitorsHandler_ = 0;
  std::shared_ptr<Menu> mainMenu_;
  WindowHost* earlier_ = nullptr;
  std::map<const Window*, std::unique_ptr<Entry>> entries_;
};

}  // namespace platform::shell::gtk
