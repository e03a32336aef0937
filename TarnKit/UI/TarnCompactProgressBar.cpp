#include "TarnKit/UI/TarnCompactProgressBar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Platform/UI/CustomLayout.h"
#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

namespace {

using platform::Rect;
using platform::Size;
using platform::ui::LayoutSubview;
using platform::ui::ProposedSize;

// Takes the offered width (none or an unbounded one counts as 0) and the bar's height; the track spans it,
// the fill runs from the leading edge.
class BarLayout final : public platform::ui::CustomLayout {
 public:
  explicit BarLayout(TarnCompactProgressBar bar) : bar_(bar) {}

  Size sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>&) const override {
    const double width = proposal.width && std::isfinite(*proposal.width) ? std::max(0.0, *proposal.width) : 0.0;
    return {width, TarnCompactProgressBar::height};
  }
  void placeSubviews(Rect bounds, ProposedSize, std::vector<LayoutSubview>& subviews) const override {
    const double width = bounds.size.width;
    if (!subviews.empty()) {
      subviews[0].place(bounds.origin, {0, 0}, {width, TarnCompactProgressBar::height});
    }
    if (subviews.size() > 1) {
      subviews[1].place(bounds.origin, {0, 0}, {bar_.fillWidth(width), TarnCompactProgressBar::height});
    }
  }

 private:
  TarnCompactProgressBar bar_;
};

}  // namespace

double TarnCompactProgressBar::shownFraction() const {
  if (std::isnan(ratio_)) return 0;
  return std::clamp(ratio_, 0.0, 1.0);
}

double TarnCompactProgressBar::fillWidth(double width) const {
  const double fraction = shownFraction();
  if (fraction <= 0) return 0;
  return std::max(minimumFill, fraction * width);
}

platform::ui::View TarnCompactProgressBar::body() const {
  using namespace platform::ui;
  std::vector<View> layers = {Capsule(TarnGlassTokens::surface2).identifier("progress.track")};
  if (shownFraction() > 0) layers.push_back(Capsule(tint_).identifier("progress.fill"));
  return Layout(std::make_shared<BarLayout>(*this), std::move(layers));
}

}  // namespace tarn
