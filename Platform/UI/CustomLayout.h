#pragma once
// A container that lays out its children itself (flows, grids of its own): it answers its size for a proposal
// and then places every child inside its bounds. Positions are in the bounds' coordinates (top-left origin);
// right to left, the engine mirrors them.
#include <vector>

#include "Platform/UI/LayoutSubview.h"

namespace platform::ui {

class CustomLayout {
 public:
  virtual ~CustomLayout() = default;
  virtual Size sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>& subviews) const = 0;
  virtual void placeSubviews(Rect bounds, ProposedSize proposal, std::vector<LayoutSubview>& subviews) const = 0;
};

}  // namespace platform::ui
