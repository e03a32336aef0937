/*
 * Chooses between a row and a column by comparing the row's ideal width with the proposed width,
 * then measures or places the children accordingly. Sizing and placement both ask fitsInRow, so
 * they agree as long as they get the same proposal. Only the first two children take part.
 */
#include "TarnKit/Design/TarnHeaderFitLayout.h"

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace platform::ui;
using platform::Rect;
using platform::Size;

namespace {

// The row's ideal width: the parts at their ideal sizes with the gap (a spacer at its minimum) between.
double rowWidth(const std::vector<LayoutSubview>& subviews, double rowSpacing, double minimumGap) {
  // Needs at least one child. With a title of 120, spacing 8 and gap 12 the row is 140 wide; a
  // trailing part of 60 makes it 208. The gap counts even without a trailing part.
  double width = subviews[0].sizeThatFits({}).width + rowSpacing + minimumGap;
  if (subviews.size() > 1) width += rowSpacing + subviews[1].sizeThatFits({}).width;
  return width;
}

}  // namespace

bool TarnHeaderFitLayout::fitsInRow(ProposedSize proposal, std::vector<LayoutSubview>& subviews) const {
  if (subviews.empty()) return true;
  // A missing or infinite width sets no limit, so the row always fits.
  if (!proposal.width || !std::isfinite(*proposal.width)) return true;
  return rowWidth(subviews, rowSpacing, minimumGap) <= *proposal.width;
}

Size TarnHeaderFitLayout::sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>& subviews) const {
  if (subviews.empty()) return {0, 0};
  const bool finite = proposal.width && std::isfinite(*proposal.width);
  if (fitsInRow(proposal, subviews)) {
    double height = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, subviews.size()); ++i)
      height = std::max(height, subviews[i].sizeThatFits({}).height);
    // A finite proposal is filled completely, which leaves the trailing part room to reach the far
    // edge.
    return {finite ? *proposal.width : rowWidth(subviews, rowSpacing, minimumGap), height};
  }
  // The width has a finite value here, since fitsInRow accepts every other proposal.
  const ProposedSize column{*proposal.width, std::nullopt};
  double height = subviews[0].sizeThatFits(column).height;
  if (subviews.size() > 1) height += columnSpacing + subviews[1].sizeThatFits(column).height;
  return {*proposal.width, height};
}

void TarnHeaderFitLayout::placeSubviews(Rect bounds, ProposedSize proposal,
                                        std::vector<LayoutSubview>& subviews) const {
  if (subviews.empty()) return;
  // The choice depends on the proposal, not on the bounds.
  if (fitsInRow(proposal, subviews)) {
    const Size title = subviews[0].sizeThatFits({});
    subviews[0].place({bounds.minX(), bounds.midY() - title.height / 2}, {0, 0}, {});
    if (subviews.size() > 1) {
      const Size trailing = subviews[1].sizeThatFits({});
      subviews[1].place({bounds.maxX() - trailing.width, bounds.midY() - trailing.height / 2}, {0, 0}, {});
    }
    return;
  }
  const ProposedSize column{bounds.width(), std::nullopt};
  const Size title = subviews[0].sizeThatFits(column);
  subviews[0].place({bounds.minX(), bounds.minY()}, {0, 0}, column);
  if (subviews.size() > 1) {
    const Size trailing = subviews[1].sizeThatFits(column);
    // The trailing part keeps its measured width but never gets more than the bounds.
    subviews[1].place({bounds.minX(), bounds.minY() + title.height + columnSpacing}, {0, 0},
                      ProposedSize{std::min(bounds.width(), trailing.width), std::nullopt});
  }
}

View TarnHeaderFitLayout::operator()(std::vector<View> children) const {
  return Layout(std::make_shared<TarnHeaderFitLayout>(*this), std::move(children));
}

}  // namespace tarn
