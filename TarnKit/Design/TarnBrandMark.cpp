/*
 * Builds a view of the suite mark alone, an application's emblem alone, or both with a thin
 * divider between them. body() resolves the identity first: without one it shows the suite mark,
 * otherwise locksUp() decides whether mark and divider join the emblem. Lockup measures derive
 * from the emblem's size, and the mark is drawn as polygons scaled to the canvas.
 */
#include "TarnKit/Design/TarnBrandMark.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/GraphicsGradient.h"
#include "TarnKit/Design/Emblems/TarnAppEmblem.h"
#include "TarnKit/Design/Emblems/TarnBrandMarkGeometry.h"
#include "TarnKit/Design/TarnHexColor.h"

namespace tarn {

using namespace platform::ui;
using platform::GraphicsColor;
using platform::GraphicsGradient;

TarnBrandMark::TarnBrandMark(double size, TarnBrandMarkStyle style, std::optional<bool> showSuiteMark,
                             std::function<TarnAppInformation()> information)
    : size_(size), style_(style), showSuiteMark_(showSuiteMark), information_(std::move(information)) {
  // Calling an empty std::function throws, so the default is filled in here and resolvedIdentity()
  // can pass the function on unchecked.
  if (!information_) information_ = TarnAppInformation::running;
}

// Rounded up to whole points: an emblem of 32 gives 37.76 and so a mark of 38.
double TarnBrandMark::suiteMarkSize(double size) { return std::ceil(size * 1.18); }
// std::round rounds halves away from zero.
double TarnBrandMark::lockupSpacing(double size) { return std::max(5.0, std::round(size * 0.24)); }
// A size of 32 gives 19.84, rounded to 20; at 16 the rounded 10 is raised to the minimum of 12.
double TarnBrandMark::dividerHeight(double size) { return std::max(12.0, std::round(size * 0.62)); }

std::optional<TarnAppIdentity> TarnBrandMark::resolvedIdentity() const {
  switch (style_.kind()) {
    case TarnBrandMarkStyle::Kind::app:
      return style_.identity();
    case TarnBrandMarkStyle::Kind::currentApp:
      return TarnAppIdentity::current(information_);
    case TarnBrandMarkStyle::Kind::veyraSuite:
      return std::nullopt;
  }
  return std::nullopt;
}

// An explicit choice overrides the size threshold, but without an identity even an explicit true
// gives no lockup, as there is no emblem to pair with the mark.
bool TarnBrandMark::locksUp(const std::optional<TarnAppIdentity>& identity) const {
  if (!identity) return false;
  if (showSuiteMark_) return *showSuiteMark_;
  return size_ >= automaticLockupMinSize;
}

bool TarnBrandMark::rendersSuiteLockup() const { return locksUp(resolvedIdentity()); }

View TarnBrandMark::body() const {
  // The running application is asked once per build, so the rule and the content agree.
  const std::optional<TarnAppIdentity> identity = resolvedIdentity();
  if (!identity) return suiteMark(size_);
  const View emblem = TarnAppEmblem(*identity, size_, false).body();
  if (!locksUp(identity)) return emblem;
  const View divider = Shape({ShapeKind::rectangle, 0, true, GraphicsColor::rgb(1, 1, 1, 0.24), std::nullopt, 1})
                           .frame(1, dividerHeight(size_));
  return HStack({suiteMark(suiteMarkSize(size_)), divider, emblem}, lockupSpacing(size_), VerticalAlignment::center)
      .fixedSize(true, false);
}

View TarnBrandMark::suiteMark(double dimension) {
  return Canvas([](platform::GraphicsContext& context, platform::Size size) { drawSuiteMark(context, size); })
      .frame(dimension, dimension);
}

void TarnBrandMark::drawSuiteMark(platform::GraphicsContext& context, platform::Size size) {
  const double w = size.width, h = size.height;
  GraphicsGradient base;
  base.stops = {{0, GraphicsColor::rgb(1, 1, 1)}, {0.55, tarnHexColor(0xEEF1F6)}, {1, tarnHexColor(0xC3CAD8)}};
  base.extendsBeforeStart = base.extendsAfterEnd = true;
  GraphicsGradient sheen;
  sheen.stops = {{0.3, GraphicsColor::rgb(1, 1, 1, 0)},
                 {0.5, GraphicsColor::rgb(1, 1, 1, 0.55)},
                 {0.7, GraphicsColor::rgb(1, 1, 1, 0)}};
  sheen.extendsBeforeStart = sheen.extendsAfterEnd = true;
  const double unit = TarnBrandMarkGeometry::viewBoxSize;
  for (const TarnBrandMarkGeometry::Piece& piece : TarnBrandMarkGeometry::allPieces) {
    // Clipping only ever narrows the current region, so each piece needs its own saved state;
    // without the restore, the next piece would be limited to its overlap with this one.
    context.saveState();
    context.beginPath();
    for (std::size_t i = 0; i < piece.size(); ++i) {
      // The axes scale separately from the view box, so a canvas that is not square stretches the
      // mark.
      const platform::Point p{piece[i].x * w / unit, piece[i].y * h / unit};
      if (i == 0)
        context.moveTo(p);
      else
        context.lineTo(p);
    }
    context.closePath();
    // Both gradients span the whole canvas, so the shading and the light band run on across the pieces.
    context.clipToPath();
    context.drawLinearGradient(base, {0, 0}, {w, h});
    // Runs along the other diagonal from the base. It is fully transparent up to 0.3 and from 0.7
    // on, which leaves a soft band of light in between, strongest at the middle.
    context.drawLinearGradient(sheen, {0, h}, {w, 0});
    context.restoreState();
  }
}

}  // namespace tarn
