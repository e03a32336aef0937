#pragma once
// A view of a window's content: a responder with a kind, a superview and subviews. Subviews are owned by
// their superview.
#include <memory>
#include <vector>

#include "Platform/Shell/NativeViewKind.h"
#include "Platform/Shell/Responder.h"

namespace platform::shell {

class NativeView : public Responder {
 public:
  explicit NativeView(NativeViewKind kind = NativeViewKind::plain) : kind_(kind) {}

  NativeViewKind kind() const { return kind_; }
  NativeView* superview() const { return superview_; }
  const std::vector<std::unique_ptr<NativeView>>& subviews() const { return subviews_; }

  // Adds the view as the last subview; its next responder becomes this view. Returns the added view.
  NativeView* addSubview(std::unique_ptr<NativeView> view);

 private:
  NativeViewKind kind_;
  NativeView* superview_ = nullptr;
  std::vector<std::unique_ptr<NativeView>> subviews_;
};

}  // namespace platform::shell
