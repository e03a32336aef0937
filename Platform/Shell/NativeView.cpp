#include "Platform/Shell/NativeView.h"

namespace platform::shell {

NativeView* NativeView::addSubview(std::unique_ptr<NativeView> view) {
  view->superview_ = this;
  view->setNextResponder(this);
  subviews_.push_back(std::move(view));
  return subviews_.back().get();
}

}  // namespace platform::shell
