/*
 * Keeps a view's backing layer the same size as the view, whichever of the two is set first.
 */
#include "Platform/UI/LayerHostView.h"

#include "Platform/UI/LayerTransaction.h"

namespace platform::ui {

void LayerHostView::setFrameSize(Size size) {
  size_ = size;
  fitLayer();
}

void LayerHostView::moveToWindow(std::optional<WindowId> window) {
  window_ = window;
  viewDidMoveToWindow();
}

void LayerHostView::setWantsLayer(bool wants) {
  // A layer once made is kept, even when wants is false.
  if (!wants || layer_) return;
  layer_ = makeBackingLayer();
  fitLayer();
}

LayerHostView* LayerHostView::hitTest(Point point) {
  // The far edges are outside: at width 100, x = 99.9 hits and x = 100 misses.
  const bool inside = point.x >= 0 && point.y >= 0 && point.x < size_.width && point.y < size_.height;
  return inside ? this : nullptr;
}

void LayerHostView::fitLayer() {
  if (!layer_) return;
  withActionsDisabled([this] {
    layer_->setAnchorPoint({0, 0});
    layer_->setBounds(Rect(0, 0, size_.width, size_.height));
    layer_->setPosition({0, 0});
  });
}

}  // namespace platform::ui
