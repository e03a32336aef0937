/*
 * Turns a mouse press into one window action. A press in a view without a window goes to the base
 * class; with a window, a click count of exactly 2 runs the title-bar action and every other count
 * starts a drag, so a third quick click drags again.
 */
#include "TarnKit/Design/TarnWindowDragNSView.h"

#include <string>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowHost.h"

namespace tarn {

void TarnWindowDragNSView::mouseDown(const platform::shell::Event& event) {
  platform::shell::Window* host = window();
  if (!host) {
    NativeView::mouseDown(event);
    return;
  }
  if (event.clickCount() != 2) {
    host->performDrag(event);
    return;
  }
  // The user's own choice first, then the desktop's setting for its title bars.
  std::optional<std::string> action = platform::UserDefaults::standard()->string(doubleClickActionKey);
  // The display is asked only when the user stored nothing, and it may be missing or give no
  // action itself; the next step then fills in a value, so action is set before it is
  // dereferenced.
  if (!action)
    if (const platform::shell::WindowHost* display = platform::shell::WindowHost::current())
      action = display->titlebarDoubleClickAction();
  if (!action) action = "Maximize";
  if (*action == "Minimize") {
    host->performMiniaturize();
  } else if (*action != "None") {
    host->performZoom();
  }
}

}  // namespace tarn
