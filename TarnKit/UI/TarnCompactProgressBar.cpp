/*
 * Draws a bar from two capsules, a track and a fill, placed by a custom layout. The layout keeps
 * its own copy of the bar, so the fill's width is worked out at placement from the real track
 * width.
 */
#include "TarnKit/UI/TarnCompactProgressBar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Platform/UI/CustomLayout.h"
#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;

namespace {

// The track across the width offered, the fill at the leading edge as wide as the bar says; both as tall as
// the bar. Takes the whole width offered, and its ideal width is 0.
class ProgressBarLayout final : public CustomLayout {
 public:
  explicit ProgressBarLayout(TarnCompactProgressBar bar) : bar_(std::move(bar)) {}

  platform::Size sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>&) const override {
    double width = proposal.width.value_or(0);
    // A missing, infinite, NaN or negative proposal becomes 0, so the reported size is finite.
    if (!std::isfinite(width) || width < 0) width = 0;
    return {width, TarnCompactProgressBar::height};
  }

  void placeSubviews(platform::Rect bounds, ProposedSize, std::vector<LayoutSubview>& subviews) const override {
    const double h = TarnCompactProgressBar::height;
    if (!subviews.empty())
      subviews[0].place({bounds.minX(), bounds.minY()}, {0, 0}, ProposedSize{bounds.size.width, h});
    // The fill is the second child and is absent at fraction 0, hence the count check.
    if (subviews.size() > 1)
      subviews[1].place({bounds.minX(), bounds.minY()}, {0, 0}, ProposedSize{bar_.fillWidth(bounds.size.width), h});
  }

 private:
  TarnCompactProgressBar bar_;
};

}  // namespace

double TarnCompactProgressBar::shownFraction() const {
  // NaN needs its own test: it fails the comparison and would pass through std::min.
  if (std::isnan(ratio_) || ratio_ <= 0) return 0;
  return std::min(ratio_, 1.0);
}

double TarnCompactProgressBar::fillWidth(double trackWidth) const {
  const double fraction = shownFraction();
  if (fraction <= 0 || !(trackWidth > 0)) return 0;
  // A tiny fraction still shows minimumFill, but never more than the track: a track narrower than
  // minimumFill is filled whole.
  return std::min(trackWidth, std::max(minimumFill, fraction * trackWidth));
}

View TarnCompactProgressBar::body() const {
  std::vector<View> children{Capsule(TarnGlassTokens::surface2)
                                 .foreground(TarnGlassTokens::surface2, "surface2")
                                 .identifier("progress.track")};
  if (shownFraction() > 0) children.push_back(Capsule(tint_).foreground(tint_, tintToken_).identifier("progress.fill"));
  return Layout(std::make_shared<ProgressBarLayout>(*this), std::move(children));
}

}  // namespace tarn
