#pragma once
// Children in rows at their ideal sizes, wrapping to a new line when the next one would pass the width.
// Sizing wraps when x + w exceeds the proposed width; placement only when it passes the bounds by more than
// 0.5, so a child ending a hair beyond the bounds stays on its line. A line never starts with a wrap, lines
// share their top edge, and nothing is cached: each pass measures every child once.
#include <memory>
#include <vector>

#include "Platform/UI/CustomLayout.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnFlowLayout final : public platform::ui::CustomLayout {
 public:
  explicit TarnFlowLayout(double spacing = 8, double lineSpacing = 8) : spacing(spacing), lineSpacing(lineSpacing) {}

  platform::Size sizeThatFits(platform::ui::ProposedSize proposal,
                              std::vector<platform::ui::LayoutSubview>& subviews) const override;
  void placeSubviews(platform::Rect bounds, platform::ui::ProposedSize proposal,
                     std::vector<platform::ui::LayoutSubview>& subviews) const override;

  // The layout as a container of the children.
  platform::ui::View operator()(std::vector<platform::ui::View> children) const;

  double spacing;
  double lineSpacing;
};

}  // namespace tarn
