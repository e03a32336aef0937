#include "Platform/UI/HostedLayer.h"

#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerRenderer.h"

namespace platform::ui {

View HostedLayer(std::shared_ptr<LayerHostView> view) {
  ViewNode node;
  node.kind = ViewKind::canvas;
  node.hostedView = view;
  // The node keeps the view; the drawing closure only looks at it.
  node.draw = [weak = std::weak_ptr<LayerHostView>(view)](GraphicsContext& g, Size) {
    const auto hosted = weak.lock();
    if (hosted && hosted->layer()) LayerRenderer().render(*hosted->layer(), g, LayerClock::now());
  };
  return View(std::move(node));
}

}  // namespace platform::ui
