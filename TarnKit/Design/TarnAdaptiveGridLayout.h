#pragma once
// Rows of equal columns, as many as fit the width at the minimum column width (at least one), sharing
// the width with the spacing between them; each cell is offered its column's width and sits in its
// cell by the alignment; a row is as tall as its tallest cell. Without a finite width the children
// stand in one row at their ideal sizes.
#include <memory>
#include <vector>

#include "Platform/UI/Alignment.h"
#include "Platform/UI/CustomLayout.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnAdaptiveGridLayout final : public platform::ui::CustomLayout {
 public:
  TarnAdaptiveGridLayout(double minimumColumnWidth, double spacing, double rowSpacing,
                         platform::ui::HorizontalAlignment alignment = platform::ui::HorizontalAlignment::center)
      : minimumColumnWidth(minimumColumnWidth), spacing(spacing), rowSpacing(rowSpacing), alignment(alignment) {}

  // The number of columns for the width.
  std::size_t columnCount(double width) const;

  platform::Size sizeThatFits(platform::ui::ProposedSize proposal,
                              std::vector<platform::ui::LayoutSubview>& subviews) const override;
  void placeSubviews(platform::Rect bounds, platform::ui::ProposedSize proposal,
                     std::vector<platform::ui::LayoutSubview>& subviews) const override;

  platform::ui::View operator()(std::vector<platform::ui::View> children) const;

  double minimumColumnWidth;
  double spacing;
  double rowSpacing;
  platform::ui::HorizontalAlignment alignment;
};

}  // namespace tarn
