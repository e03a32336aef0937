#include "TarnKit/Design/TarnWindowDragNSView.h"

#include <string>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/Window.h"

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
  const std::string action = platform::UserDefaults::standard()->string(doubleClickActionKey).value_or("Maximize");
  if (action == "Minimize") {
    host->performMiniaturize();
  } else if (action != "None") {
    host->performZoom();
  }
}

}  // namespace tarn
