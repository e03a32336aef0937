/*
 * Installing again under the same identifier hands the view already hosted there new closures and
 * builds nothing, so a drag under way keeps its state.
 */
#include "TarnKit/Design/TarnTearOffDragRegion.h"

namespace tarn {

std::unique_ptr<TarnTearOffDragNSView> TarnTearOffDragRegion::makeNSView() const {
  auto view = std::make_unique<TarnTearOffDragNSView>();
  updateNSView(*view);
  return view;
}

void TarnTearOffDragRegion::updateNSView(TarnTearOffDragNSView& view) const {
  view.onTearOffStateChanged = onTearOffStateChanged_;
  view.onTearOffDropped = onTearOffDropped_;
}

platform::ui::View TarnTearOffDragRegion::install(platform::shell::HostingView& host,
                                                  const std::string& identifier) const {
  // The cast gives null both for a missing view and for one of another type; either way a new view
  // is hosted.
  if (auto* existing = dynamic_cast<TarnTearOffDragNSView*>(host.hostedView(identifier))) {
    updateNSView(*existing);
  } else {
    host.hostNativeView(identifier, makeNSView());
  }
  return platform::shell::HostingView::nativeViewSlot(identifier);
}

}  // namespace tarn
