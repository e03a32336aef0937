/*
 * Answers each question afresh from the shared application's model and caches nothing, so a window
 * that has left the application's list is simply no longer found. The queries all treat a missing
 * application or window as false.
 */
#include "Platform/ShellGtk/GtkDesktopSignals.h"

#include "Platform/Shell/Application.h"
#include "Platform/Shell/Window.h"

namespace platform::shell::gtk {

Window* GtkDesktopSignals::window(ui::WindowId number) {
  Application* application = Application::shared();
  if (!application) return nullptr;
  for (Window* window : application->windows())
    if (ui::WindowId(window->windowNumber()) == number) return window;
  return nullptr;
}

bool GtkDesktopSignals::isHidden() const {
  const Application* application = Application::shared();
  return application && application->isHidden();
}

bool GtkDesktopSignals::isVisible(ui::WindowId number) const {
  const Window* found = window(number);
  return found && found->isVisible();
}

bool GtkDesktopSignals::isOcclusionVisible(ui::WindowId number) const {
  const Window* found = window(number);
  // The result is negated, so the null test must stay separate: an unknown number gives false, not
  // true.
  return found && !found->isOccluded();
}

bool GtkDesktopSignals::isMiniaturized(ui::WindowId number) const {
  const Window* found = window(number);
  return found && found->isMiniaturized();
}

}  // namespace platform::shell::gtk
