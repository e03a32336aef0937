#pragma once
// A region of a window from which the user drags content out (tears it off): while the drag runs it tells
// whether the pointer is outside the host window, and on a release outside it tells the drop point in screen
// coordinates. It only reports; what opens at the drop point is the application's choice. The region lives in
// a view tree as a slot of a hosting view, backed by a `TarnTearOffDragNSView`.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Shell/HostingView.h"
#include "TarnKit/Design/TarnTearOffDragNSView.h"

namespace tarn {

class TarnTearOffDragRegion {
 public:
  TarnTearOffDragRegion(std::function<void(bool)> onTearOffStateChanged,
                        std::function<void(platform::Point)> onTearOffDropped)
      : onTearOffStateChanged_(std::move(onTearOffStateChanged)), onTearOffDropped_(std::move(onTearOffDropped)) {}

  // A view with an empty frame holding both closures.
  std::unique_ptr<TarnTearOffDragNSView> makeNSView() const;
  // Replaces the view's closures with this region's, leaving the gesture alone.
  void updateNSView(TarnTearOffDragNSView& view) const;

  // The region in a hosting view's tree: a slot taking the space its layout gives it, with the backing view
  // made and hosted on the first call and updated on later ones. Returns the slot for the tree.
  platform::ui::View install(platform::shell::HostingView& host, const std::string& identifier) const;

 private:
  std::function<void(bool)> onTearOffStateChanged_;
  std::function<void(platform::Point)> onTearOffDropped_;
};

}  // namespace tarn
