#include "Platform/Shell/NativeView.h"

namespace platform::shell {

NativeView* NativeView::addSubview(std::unique_ptr<NativeView> view) {
  view->superview_ = this;
  view->setNextResponder(this);
  subviews_.push_back(std::move(view));
  return subviews_.back().get();
}

Window* NativeView::window() const {
  const NativeView* root = this;
  while (root->superview_) root = root->superview_;
  return root->window_;
}

Point NativeView::convertFromWindow(Point point) const {
  for (const NativeView* view = this; view; view = view->superview_) {
    point.x -= view->frame_.minX();
    point.y -= view->frame_.minY();
  }
  return point;
}

Point NativeView::convertToWindow(Point point) const {
  for (const NativeView* view = this; view; view = view->superview_) {
    point.x += view->frame_.minX();
    point.y += view->frame_.minY();
  }
  return point;
}

NativeView* NativeView::hitTest(Point point) {
  if (hidden_) return nullptr;
  if (!(point.x >= frame_.minX() && point.x < frame_.maxX() && point.y >= frame_.minY() && point.y < frame_.maxY()))
    return nullptr;
  const Point local{point.x - frame_.minX(), point.y - frame_.minY()};
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (NativeView* hit = (*it)->hitTest(local)) return hit;
  return this;
}

}  // namespace platform::shell
