/*
 * Lays children out left to right and starts a new line when the next one does not fit. Measuring
 * and placing walk the children separately with the same steps, so a change to one must be made in
 * the other or the reported height no longer matches.
 */
#include "TarnKit/Design/TarnFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn {

using namespace platform::ui;
using platform::Size;

Size TarnFlowLayout::sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>& subviews) const {
  const bool finiteWidth = proposal.width && std::isfinite(*proposal.width);
  const double available = finiteWidth ? *proposal.width : std::numeric_limits<double>::infinity();
  double x = 0, lineHeight = 0, y = 0, widest = 0;
  for (const LayoutSubview& subview : subviews) {
    const Size s = subview.sizeThatFits({});
    // With 100 available and spacing 8, widths 60 and 50 need 118, so the second wraps. The x > 0
    // test keeps an overwide first child from leaving an empty line.
    if (x > 0 && x + s.width > available) {
      y += lineHeight + lineSpacing;
      x = 0;
      lineHeight = 0;
    }
    widest = std::max(widest, x + s.width);
    x += s.width + spacing;
    lineHeight = std::max(lineHeight, s.height);
  }
  return {finiteWidth ? *proposal.width : widest, y + lineHeight};
}

void TarnFlowLayout::placeSubviews(platform::Rect bounds, ProposedSize, std::vector<LayoutSubview>& subviews) const {
  double x = bounds.minX(), y = bounds.minY(), lineHeight = 0;
  for (LayoutSubview& subview : subviews) {
    const Size s = subview.sizeThatFits({});
    // The half point absorbs rounding, so a line that fitted when measured does not break here.
    if (x > bounds.minX() && x + s.width > bounds.maxX() + 0.5) {
      y += lineHeight + lineSpacing;
      x = bounds.minX();
      lineHeight = 0;
    }
    subview.place({x, y}, {0, 0}, ProposedSize{s.width, s.height});
    lineHeight = std::max(lineHeight, s.height);
    x += s.width + spacing;
  }
}

View TarnFlowLayout::operator()(std::vector<View> children) const {
  return Layout(std::make_shared<TarnFlowLayout>(*this), std::move(children));
}

}  // namespace tarn
