/*
 * Lays children out in rows of equally wide columns, fitting as many columns as the minimum width
 * allows. Measuring and placing repeat the same arithmetic: column count from the width, column
 * width from the count, row height from the tallest child. Nothing is cached between the two
 * passes, so a change to one formula must be made in both.
 */
#include "TarnKit/Design/TarnAdaptiveGridLayout.h"

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace platform::ui;
using platform::Rect;
using platform::Size;

namespace {

bool finiteWidth(const ProposedSize& proposal) { return proposal.width && std::isfinite(*proposal.width); }

}  // namespace

std::size_t TarnAdaptiveGridLayout::columnCount(double width) const {
  // Zero, negative, NaN and infinite widths all fall back to one column, so the row loops, which
  // step by this count, always advance.
  if (!(width > 0) || !std::isfinite(width)) return 1;
  const double step = std::max(1.0, minimumColumnWidth + spacing);
  // n columns need only n - 1 gaps, hence the extra spacing. With minimum 100 and spacing 10, a
  // width of 320 gives 330 / 110 = 3 columns. The cap of 1e6 keeps the conversion to an integer in
  // range.
  const double count = std::floor((width + spacing) / step);
  return count < 1 ? 1 : static_cast<std::size_t>(std::min(count, 1e6));
}

Size TarnAdaptiveGridLayout::sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>& subviews) const {
  if (subviews.empty()) return {finiteWidth(proposal) ? *proposal.width : 0, 0};
  // Without a finite width there is nothing to divide into columns, so the answer is a single row
  // of children at their own preferred sizes.
  if (!finiteWidth(proposal)) {
    double width = 0, height = 0;
    for (const LayoutSubview& subview : subviews) {
      const Size s = subview.sizeThatFits({});
      width += s.width;
      height = std::max(height, s.height);
    }
    return {width + spacing * static_cast<double>(subviews.size() - 1), height};
  }
  const double width = std::max(0.0, *proposal.width);
  const std::size_t columns = columnCount(width);
  const double column =
      std::max(0.0, (width - spacing * static_cast<double>(columns - 1)) / static_cast<double>(columns));
  double height = 0;
  for (std::size_t start = 0; start < subviews.size(); start += columns) {
    double rowHeight = 0;
    for (std::size_t i = start; i < std::min(subviews.size(), start + columns); ++i)
      rowHeight = std::max(rowHeight, subviews[i].sizeThatFits({column, std::nullopt}).height);
    // Row spacing is added only from the second row on, so it separates rows and never pads the
    // ends.
    height += (start > 0 ? rowSpacing : 0) + rowHeight;
  }
  return {width, height};
}

void TarnAdaptiveGridLayout::placeSubviews(Rect bounds, ProposedSize proposal,
                                           std::vector<LayoutSubview>& subviews) const {
  if (subviews.empty()) return;
  if (!finiteWidth(proposal) && !(bounds.width() > 0)) return;
  // Columns come from the width actually granted, which may differ from the proposed one.
  const double width = bounds.width();
  const std::size_t columns = columnCount(width);
  const double column =
      std::max(0.0, (width - spacing * static_cast<double>(columns - 1)) / static_cast<double>(columns));
  double y = bounds.minY();
  for (std::size_t start = 0; start < subviews.size(); start += columns) {
    const std::size_t end = std::min(subviews.size(), start + columns);
    // The row height must be known before any child is placed, because each is centred vertically
    // within it; hence two loops per row.
    double rowHeight = 0;
    for (std::size_t i = start; i < end; ++i)
      rowHeight = std::max(rowHeight, subviews[i].sizeThatFits({column, std::nullopt}).height);
    for (std::size_t i = start; i < end; ++i) {
      const Size s = subviews[i].sizeThatFits({column, std::nullopt});
      const double cellX = bounds.minX() + static_cast<double>(i - start) * (column + spacing);
      double x = cellX;
      // Example: a child 80 wide in a column of 110 moves by 15 when centred and by 30 when
      // trailing; any other alignment keeps it at the cell's left edge.
      if (alignment == HorizontalAlignment::center) x += (column - s.width) / 2;
      if (alignment == HorizontalAlignment::trailing) x += column - s.width;
      subviews[i].place({x, y + (rowHeight - s.height) / 2}, {0, 0}, ProposedSize{column, std::nullopt});
    }
    y += rowHeight + rowSpacing;
  }
}

View TarnAdaptiveGridLayout::operator()(std::vector<View> children) const {
  // The view gets its own copy of the layout, so later changes to this object do not reach it.
  return Layout(std::make_shared<TarnAdaptiveGridLayout>(*this), std::move(children));
}

}  // namespace tarn
