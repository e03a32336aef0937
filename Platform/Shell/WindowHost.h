#pragma once
// The display that makes the shell's windows real. The model tells the installed host what a person should see:
// a window or panel shown, ordered out, miniaturised, moved or resized, made key, given a title, level or style,
// the cursor stack changed, the main menu replaced, a window gone. The host tells the model what happened through
// the model's own calls (`Window::sendEvent`, `setFrame`, `makeKeyWindow`, `miniaturize`, `setCovered`,
// `setScreen`), as a person's actions. Without a host installed the model runs alone, as in tests and headless
// use. Only the main thread uses the host.
#include <memory>
#include <optional>
#include <string>

namespace platform::shell {

class Application;
class CursorStack;
class Menu;
class Window;

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual void windowShown(Window&) {}
  virtual void windowOrderedOut(Window&) {}
  virtual void windowMiniaturized(Window&) {}
  virtual void windowFrameChanged(Window&) {}
  virtual void windowBecameKey(Window&) {}
  virtual void windowTitleChanged(Window&) {}
  virtual void windowLevelChanged(Window&) {}
  virtual void windowStyleChanged(Window&) {}
  virtual void windowContentChanged(Window&) {}
  // Called from the window's destructor: the window is still whole but about to go.
  virtual void windowDestroyed(Window&) {}
  virtual void cursorChanged(const CursorStack&) {}
  virtual void mainMenuChanged(const std::shared_ptr<Menu>&) {}
  // A press asked the window to follow the pointer (`Window::performDrag`): the desktop moves it.
  virtual void windowDragRequested(Window&) {}
  // The application was hidden or unhidden (`Application::hide`, `unhide`).
  virtual void applicationHiddenChanged(Application&) {}
  // The window was zoomed or unzoomed (`Window::performZoom`): the desktop maximises it or gives its size back.
  virtual void windowZoomChanged(Window&) {}
  // What a double click on a title bar drawn by the views does as the desktop is set ("Maximize", "Minimize",
  // "None"); none where the desktop does not say.
  virtual std::optional<std::string> titlebarDoubleClickAction() const { return std::nullopt; }
  // The window entered or left full screen (`Window::toggleFullScreen`), between the will and did notifications:
  // the desktop full-screens it or gives its frame back.
  virtual void windowFullScreenChanged(Window&) {}

  // The installed host, none by default.
  static WindowHost* current();
  // Installs the host (none: the model runs alone again) and returns the one it replaces.
  static WindowHost* install(WindowHost* host);
};

}  // namespace platform::shell
