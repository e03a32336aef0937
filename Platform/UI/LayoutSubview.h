#pragma once
// A custom layout's handle on one child: ask its size for a proposal, then place it once.
#include <functional>
#include <optional>

#include "Platform/Foundation/Rect.h"
#include "Platform/UI/ProposedSize.h"

namespace platform::ui {

class LayoutSubview {
 public:
  explicit LayoutSubview(std::function<Size(ProposedSize)> measure) : measure_(std::move(measure)) {}

  Size sizeThatFits(ProposedSize proposal) const { return measure_(proposal); }
  // Places the child so that its anchor (a unit point of its own frame) lies at the position; the child's
  // size is what it answers to the proposal. A child never placed sits at the bounds' origin with its ideal size.
  void place(Point position, Point anchor = {0, 0}, ProposedSize proposal = {}) {
    const Size size = measure_(proposal);
    placed_ = Rect(position.x - anchor.x * size.width, position.y - anchor.y * size.height, size.width, size.height);
  }
  const std::optional<Rect>& placement() const { return placed_; }

 private:
  std::function<Size(ProposedSize)> measure_;
  std::optional<Rect> placed_;
};

}  // namespace platform::ui
