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
//
// What a person can see of each window reaches the model too: minimised from the window's state, covered while
// the desktop has unmapped it (another workspace) or, on X11, while other windows of the desktop lie over all of
// it (from their stacking order and places; a window with see-through parts still counts as covering). Hiding the
// application takes its windows off the desktop until it is unhidden. After every such change the desktop
// signals tell their observers (the animated backdrop) and the hosting widgets look again at their moving layers.
// A press the views hand to the window's drag (`Window::performDrag`, as a title bar drawn by the views does)
// becomes the desktop's own window move; on Wayland, where only the compositor places windows, a panel that the
// model moves under a held button is moved by the compositor in the same way. On X11 a window the desktop moved
// gives the model its new origin. A window whose content runs under a hidden title bar (the kit's unified title
// bar) gets the desktop's own window buttons over the content's top-left corner (GtkWindowButtons), reported to
// the model where they really are; zooming it maximises it. Full screen goes both ways: the model's toggle
// full-screens the GTK window or gives its frame back, and a full screen the desktop makes or ends (a window
// manager key) toggles the model's.
#include <map>
#include <memory>
#include <optional>

#include "Platform/Shell/Screen.h"
#include "Platform/Shell/WindowHost.h"
#include "Platform/ShellGtk/GtkDesktopSignals.h"
#include "Platform/UI/ScreenSleepProvider.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::shell::gtk {

class GtkMenuBar;
class GtkViewWidget;
class GtkWindowButtons;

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
  void windowDragRequested(Window& window) override;
  void applicationHiddenChanged(Application& application) override;
  void windowZoomChanged(Window& window) override;
  void windowFullScreenChanged(Window& window) override;
  // GTK's title-bar double-click setting (see GtkWindowButtons::doubleClickAction).
  std::optional<std::string> titlebarDoubleClickAction() const override;
  // The desktop's window buttons over a window whose content runs under its title bar; none for other windows.
  GtkWindowButtons* windowButtons(const Window& window) const;

  // Whether the application and its windows can be seen, for the views that pause while nobody looks.
  const std::shared_ptr<GtkDesktopSignals>& desktopSignals() const { return signals_; }
  // The displays going to sleep and waking (GtkSessionSleepMonitor) change what can be seen as well: the hosting
  // widgets look again at their moving layers then.
  void watchScreenSleep(std::shared_ptr<ui::ScreenSleepProvider> screens);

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
  // Tells the desktop signals' observers and the hosting widgets that what can be seen changed.
  void desktopChanged();
  void updateCovered(Entry& entry);
  void followDesktopMove(Entry& entry);
  // Whether other windows cover each of ours whole, from the desktop's stacking order (X11), soon or now.
  void checkCoverageSoon();
  void checkCoverage();
  void checkCoverageTrapped();
  void handleXEvent(const void* event);
  unsigned coverageCheck_ = 0;
  std::shared_ptr<ui::ScreenSleepProvider> screens_;
  ui::ObserverToken screensToken_ = 0;
  Entry* entryOf(unsigned long xid);
  std::shared_ptr<GtkDesktopSignals> signals_ = std::make_shared<GtkDesktopSignals>();
  unsigned long xeventHandler_ = 0;
  void applyWindowButtons(Entry& entry);
  // Asks the desktop for the model's full screen, or hands the desktop's own to the model.
  static void applyFullScreen(Entry& entry);
  static void followDesktopFullScreen(Entry& entry, bool fullScreen);
};

}  // namespace platform::shell::gtk
