/*
 * Builds a progress bar from two views, a capsule track and a gradient canvas, and sizes them with
 * a private layout. `body` passes the fraction and the style's measures to `BarLayout`, which
 * places its subviews by index, so the track must come before the fill in the list. The fill's
 * width is worked out only at placement, once the real track width is known, through the static
 * `fillWidth`.
 */
#include "TarnKit/Design/TarnCapsuleBar.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/GraphicsGradient.h"
#include "Platform/UI/CustomLayout.h"
#include "Platform/UI/ShapePath.h"
#include "TarnKit/Design/TarnClampedRounding.h"

namespace tarn {

using namespace platform::ui;
using platform::Rect;
using platform::Size;

namespace {

// Track over the whole bounds, fill from the leading edge (the engine mirrors it right to left).
class BarLayout final : public CustomLayout {
 public:
  BarLayout(double fraction, double height, double minimumFill)
      : fraction_(fraction), height_(height), minimumFill_(minimumFill) {}

  Size sizeThatFits(ProposedSize proposal, std::vector<LayoutSubview>&) const override {
    // A missing, infinite or NaN width counts as 0, so the bar claims no width of its own; a
    // finite proposal is taken whole, with negative values raised to 0.
    const double width = proposal.width && std::isfinite(*proposal.width) ? std::max(0.0, *proposal.width) : 0;
    return {width, height_};
  }

  void placeSubviews(Rect bounds, ProposedSize, std::vector<LayoutSubview>& subviews) const override {
    if (subviews.size() < 2) return;
    subviews[0].place({bounds.minX(), bounds.minY()}, {0, 0}, ProposedSize::of(bounds.size));
    const double width = TarnCapsuleBar::fillWidth(fraction_, bounds.width(), minimumFill_);
    subviews[1].place({bounds.minX(), bounds.minY()}, {0, 0}, ProposedSize{width, bounds.height()});
  }

 private:
  double fraction_;
  double height_;
  double minimumFill_;
};

}  // namespace

double TarnCapsuleBar::fillWidth(double fraction, double trackWidth, double minimumFill) {
  const double track = std::max(0.0, trackWidth);
  const double unit = TarnClampedRounding::unitFraction(fraction);
  // This test comes before the minimum, so a bar at 0 shows no sliver. With a minimum of 4, a
  // track of 200 gives 4 for 0.01 (2 raised to the minimum) and 100 for 0.5; a track of 3 limits
  // the fill to 3.
  if (unit <= 0) return 0;
  return std::min(track, std::max(minimumFill, unit * track));
}

View TarnCapsuleBar::body() const {
  const View track = Capsule(style_.track).identifier("capsuleBar.track");
  const platform::GraphicsColor leading = style_.leadingColor;
  const platform::GraphicsColor trailing = style_.trailingColor;
  const View fill = Canvas([leading, trailing](platform::GraphicsContext& context, Size size) {
                      if (size.width <= 0 || size.height <= 0) return;
                      // The saved state confines the clip to this drawing.
                      context.saveState();
                      context.beginPath();
                      ShapeStyle capsule;
                      capsule.kind = ShapeKind::capsule;
                      ShapePath::add(context, capsule, Rect({0, 0}, size));
                      context.clipToPath();
                      platform::GraphicsGradient gradient{{{0, leading}, {1, trailing}}, true, true};
                      // The gradient spans the canvas, which is as wide as the fill, so the
                      // trailing colour sits at the fill's end at every fraction, not at the
                      // track's end.
                      context.drawLinearGradient(gradient, {0, 0}, {size.width, 0});
                      context.restoreState();
                    })
                        .foreground(leading, style_.fillToken)
                        .identifier("capsuleBar.fill");
  return Layout(std::make_shared<BarLayout>(fraction_, style_.height, style_.minimumFill), {track, fill});
}

}  // namespace tarn
