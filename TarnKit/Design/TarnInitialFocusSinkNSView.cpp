/*
 * Passes the focus on when Tab arrives and leaves other keys to the base class.
 */
#include "TarnKit/Design/TarnInitialFocusSinkNSView.h"

#include "Platform/Shell/Event.h"
#include "Platform/Shell/Window.h"

namespace tarn {

bool TarnInitialFocusSinkNSView::keyDown(const platform::shell::Event& event) {
  if (event.key() != "tab") return NativeView::keyDown(event);
  platform::shell::Window* host = window();
  if (host && host->contentView()) host->makeFirstResponder(host->contentView());
  // Tab counts as handled even when no view could take the focus.
  return true;
}

}  // namespace tarn
