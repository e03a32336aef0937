#pragma once
// A header of a title part and an optional trailing part that uses the first arrangement that fits the
// width: both in one row (title leading, trailing part at the trailing edge, centred on each other, at
// least the gap apart), or, when the row's ideal width is wider than offered, the title above the
// trailing part, both leading, the spacing between them. Without a second child the title stands alone,
// on one line when it fits beside the gap, else given the width.
#include <memory>
#include <vector>

#include "Platform/UI/CustomLayout.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnHeaderFitLayout final : public platform::ui::CustomLayout {
 public:
  TarnHeaderFitLayout(double rowSpacing, double minimumGap, double columnSpacing)
      : rowSpacing(rowSpacing), minimumGap(minimumGap), columnSpacing(columnSpacing) {}

  // Whether the row arrangement fits the proposal.
  bool fitsInRow(platform::ui::ProposedSize proposal, std::vector<platform::ui::LayoutSubview>& subviews) const;

  platform::Size sizeThatFits(platform::ui::ProposedSize proposal,
                              std::vector<platform::ui::LayoutSubview>& subviews) const override;
  void placeSubviews(platform::Rect bounds, platform::ui::ProposedSize proposal,
                     std::vector<platform::ui::LayoutSubview>& subviews) const override;

  platform::ui::View operator()(std::vector<platform::ui::View> children) const;

  double rowSpacing;
  double minimumGap;
  double columnSpacing;
};

}  // namespace tarn
