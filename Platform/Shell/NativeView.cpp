/*
 * Maintains the view tree, finds the window through it, converts points and picks the view under a
 * point. Only the root's window pointer counts, so moving a subtree needs no update of the views
 * below, just a notice to each.
 */
#include "Platform/Shell/NativeView.h"

namespace platform::shell {

namespace {

void tellMoved(NativeView& view) {
  view.viewDidMoveToWindow();
  for (const auto& child : view.subviews()) tellMoved(*child);
}

}  // namespace

NativeView* NativeView::addSubview(std::unique_ptr<NativeView> view) {
  view->superview_ = this;
  view->setNextResponder(this);
  subviews_.push_back(std::move(view));
  NativeView* added = subviews_.back().get();
  // The window is looked up through the superview, so the link has to be set first.
  if (added->window()) tellMoved(*added);
  return added;
}

std::unique_ptr<NativeView> NativeView::removeFromSuperview() {
  NativeView* parent = superview_;
  if (!parent) return nullptr;
  // Read before the superview link is cut, since the window is found through it.
  const bool wasInWindow = window() != nullptr;
  std::unique_ptr<NativeView> removed;
  for (auto it = parent->subviews_.begin(); it != parent->subviews_.end(); ++it) {
    if (it->get() != this) continue;
    // Ownership moves out before the erase, which would otherwise destroy this view while its
    // method runs.
    removed = std::move(*it);
    parent->subviews_.erase(it);
    break;
  }
  superview_ = nullptr;
  setNextResponder(nullptr);
  if (wasInWindow) tellMoved(*this);
  return removed;
}

void NativeView::setHostWindow(Window* window) {
  if (window_ == window) return;
  window_ = window;
  tellMoved(*this);
}

Window* NativeView::window() const {
  const NativeView* root = this;
  while (root->superview_) root = root->superview_;
  return root->window_;
}

Point NativeView::convertFromWindow(Point point) const {
  // Each step takes off one frame's origin: in a view at (10, 20) inside a content view at (0, 0),
  // window point (15, 25) becomes (5, 5).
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
  // The far edges are excluded, so of two views meeting at x = 100 only the right one is hit
  // there.
  if (!(point.x >= frame_.minX() && point.x < frame_.maxX() && point.y >= frame_.minY() && point.y < frame_.maxY()))
    return nullptr;
  const Point local{point.x - frame_.minX(), point.y - frame_.minY()};
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (NativeView* hit = (*it)->hitTest(local)) return hit;
  return this;
}

}  // namespace platform::shell
