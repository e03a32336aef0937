/*
 * Supplies the two halves of a window-drag area, a slot in the view tree and the native view,
 * matched by identifier.
 */
#include "TarnKit/Design/TarnWindowDragArea.h"

#include "Platform/Shell/HostingView.h"
#include "TarnKit/Design/TarnWindowDragNSView.h"

namespace tarn {

std::unique_ptr<platform::shell::NativeView> TarnWindowDragArea::makeNSView() {
  return std::make_unique<TarnWindowDragNSView>();
}

platform::ui::View TarnWindowDragArea::body() const {
  return platform::shell::HostingView::nativeViewSlot(identifier_);
}

}  // namespace tarn
