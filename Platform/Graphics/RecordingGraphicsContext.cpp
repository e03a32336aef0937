/*
 * Implements the drawing interface by writing calls as lines of text through log instead of
 * painting. Arguments are written as passed, before any transform, and no path, colour or clip is
 * kept. The state it does follow is a stack of transforms, whose last entry is the current one,
 * and the depth of open transparency layers. The queries for size, transform and text measure
 * answer without logging.
 */
#include "Platform/Graphics/RecordingGraphicsContext.h"

#include <fmt/format.h>

namespace platform {
namespace {

// Members must call this and the Rect overload as platform::describe, because the class's own
// static describe for colours hides them by name.
std::string describe(Point point) { return fmt::format("({}, {})", point.x, point.y); }
std::string describe(Rect rect) {
  return fmt::format("({}, {}, {}, {})", rect.minX(), rect.minY(), rect.width(), rect.height());
}

std::string describeStops(const GraphicsGradient& gradient) {
  std::string text;
  for (const GraphicsGradient::Stop& stop : gradient.stops) {
    // The separator goes in front of later stops, so no trailing comma needs removing; a gradient
    // without stops gives "[] extends none".
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", stop.location, RecordingGraphicsContext::describe(stop.color));
  }
  // The case with both flags is tested first, since either single test would also match it.
  const char* extend = gradient.extendsBeforeStart && gradient.extendsAfterEnd ? "both"
                       : gradient.extendsBeforeStart                           ? "before"
                       : gradient.extendsAfterEnd                              ? "after"
                                                                               : "none";
  return fmt::format("[{}] extends {}", text, extend);
}

}  // namespace

RecordingGraphicsContext::RecordingGraphicsContext(Size size) : size_(size) {}

std::string RecordingGraphicsContext::describe(GraphicsColor color) {
  // A grey's level is read from red; green and blue are left out, so greys that differ only there
  // give the same text.
  if (color.space == GraphicsColor::Space::grey) return fmt::format("grey({}, {})", color.red, color.alpha);
  return fmt::format("rgb({}, {}, {}, {})", color.red, color.green, color.blue, color.alpha);
}

Size RecordingGraphicsContext::size() const { return size_; }

void RecordingGraphicsContext::saveState() {
  // Copies the current transform, so that changes after the save touch the copy and restoring
  // uncovers the old one. push_back accepts a reference to the vector's own element even when it
  // reallocates.
  transforms_.push_back(transforms_.back());
  log("saveState");
}

void RecordingGraphicsContext::restoreState() {
  // The bottom entry stays, because the transform methods and currentTransform use back(), which
  // needs an entry. A restore without a save changes no transform but is still logged.
  if (transforms_.size() > 1) transforms_.pop_back();
  log("restoreState");
}

void RecordingGraphicsContext::translate(double x, double y) {
  // Replaces the top entry alone, so saved transforms below keep their values. The line logged
  // holds the arguments, not the resulting matrix; scale, rotate and concatTransform work alike.
  transforms_.back() = transforms_.back().translated(x, y);
  log(fmt::format("translate {} {}", x, y));
}

void RecordingGraphicsContext::scale(double sx, double sy) {
  transforms_.back() = transforms_.back().scaled(sx, sy);
  log(fmt::format("scale {} {}", sx, sy));
}

void RecordingGraphicsContext::rotate(double radians) {
  transforms_.back() = transforms_.back().rotated(radians);
  log(fmt::format("rotate {}", radians));
}

void RecordingGraphicsContext::concatTransform(const AffineTransform& t) {
  transforms_.back() = transforms_.back().concatenating(t);
  log(fmt::format("concatTransform {} {} {} {} {} {}", t.a, t.b, t.c, t.d, t.tx, t.ty));
}

AffineTransform RecordingGraphicsContext::currentTransform() const { return transforms_.back(); }

// The unqualified describe is the static member for colours.
void RecordingGraphicsContext::setFillColor(GraphicsColor color) { log("setFillColor " + describe(color)); }
void RecordingGraphicsContext::setStrokeColor(GraphicsColor color) { log("setStrokeColor " + describe(color)); }
void RecordingGraphicsContext::setAlpha(double alpha) { log(fmt::format("setAlpha {}", alpha)); }

void RecordingGraphicsContext::setBlendMode(BlendMode mode) {
  log(mode == BlendMode::destinationOut ? "setBlendMode destinationOut" : "setBlendMode normal");
}

void RecordingGraphicsContext::setLineWidth(double width) { log(fmt::format("setLineWidth {}", width)); }

void RecordingGraphicsContext::setLineCap(LineCap cap) {
  // Butt is the fallback at the end of the chain, as miter is for joins and normal for blend
  // modes.
  log(cap == LineCap::round ? "setLineCap round" : cap == LineCap::square ? "setLineCap square" : "setLineCap butt");
}

void RecordingGraphicsContext::setLineJoin(LineJoin join) {
  log(join == LineJoin::round   ? "setLineJoin round"
      : join == LineJoin::bevel ? "setLineJoin bevel"
                                : "setLineJoin miter");
}

void RecordingGraphicsContext::setMiterLimit(double limit) { log(fmt::format("setMiterLimit {}", limit)); }
// No path is built from here on: addPath, inherited from the base class, shows up as one line per
// element through the methods below, with no line of its own.
void RecordingGraphicsContext::beginPath() { log("beginPath"); }
void RecordingGraphicsContext::moveTo(Point point) { log("moveTo " + platform::describe(point)); }
void RecordingGraphicsContext::lineTo(Point point) { log("lineTo " + platform::describe(point)); }

void RecordingGraphicsContext::quadTo(Point control, Point end) {
  log("quadTo " + platform::describe(control) + " " + platform::describe(end));
}

void RecordingGraphicsContext::curveTo(Point control1, Point control2, Point end) {
  log("curveTo " + platform::describe(control1) + " " + platform::describe(control2) + " " + platform::describe(end));
}

void RecordingGraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  // Angles and radius are logged as given, without GraphicsPath::sweepEnd, and the flag is written
  // as a word.
  log(fmt::format("addArc {} {} {} {} {}", platform::describe(center), radius, startAngle, endAngle,
                  clockwise ? "clockwise" : "counterclockwise"));
}

void RecordingGraphicsContext::closePath() { log("closePath"); }
void RecordingGraphicsContext::addRect(Rect rect) { log("addRect " + platform::describe(rect)); }

void RecordingGraphicsContext::addRoundedRect(Rect rect, double cornerRadius) {
  // The radius is logged unlimited, even when it exceeds half the shorter side.
  log(fmt::format("addRoundedRect {} {}", platform::describe(rect), cornerRadius));
}

void RecordingGraphicsContext::addEllipse(Rect rect) { log("addEllipse " + platform::describe(rect)); }
void RecordingGraphicsContext::fillPath() { log("fillPath"); }
void RecordingGraphicsContext::strokePath() { log("strokePath"); }
void RecordingGraphicsContext::clipToPath() { log("clipToPath"); }
void RecordingGraphicsContext::clipToStrokedPath() { log("clipToStrokedPath"); }
void RecordingGraphicsContext::fillAll(GraphicsColor color) { log("fillAll " + describe(color)); }

void RecordingGraphicsContext::beginTransparencyLayer() {
  // Counts layers opened and not yet ended; the transform stack is not touched, so a layer does
  // not stand in for saveState.
  ++layerDepth_;
  log("beginTransparencyLayer");
}

void RecordingGraphicsContext::endTransparencyLayer() {
  // The depth stops at zero, so a surplus end cannot cancel a later begin; its line is logged all
  // the same.
  if (layerDepth_ > 0) --layerDepth_;
  log("endTransparencyLayer");
}

void RecordingGraphicsContext::drawLinearGradient(const GraphicsGradient& gradient, Point start, Point end) {
  // The points come before the stops here, though the gradient is the first argument.
  log(fmt::format("drawLinearGradient {} {} {}", platform::describe(start), platform::describe(end),
                  describeStops(gradient)));
}

void RecordingGraphicsContext::drawRadialGradient(const GraphicsGradient& gradient, Point startCenter,
                                                  double startRadius, Point endCenter, double endRadius) {
  log(fmt::format("drawRadialGradient {} {} {} {} {}", platform::describe(startCenter), startRadius,
                  platform::describe(endCenter), endRadius, describeStops(gradient)));
}

void RecordingGraphicsContext::drawImage(const GraphicsImage& image, Rect rect) {
  // Records the picture's sides but not its pixels, so two pictures of one size give equal lines.
  // Consistency is not tested: a picture whose buffer does not match its sides is logged too.
  log(fmt::format("drawImage {}x{} {}", image.width, image.height, platform::describe(rect)));
}

// Depends on the byte count and pixel size alone, so results do not vary with installed fonts.
// Four ASCII letters at 13 pixels measure 4 * 13 / 2 = 26 by 13; a two-byte UTF-8 letter counts
// twice. Empty text has width 0 but keeps its height.
Size RecordingGraphicsContext::measureText(const std::string& text, const GraphicsFont& font) {
  // A stand-in layout: every byte as wide as half the pixel size.
  return {static_cast<double>(text.size()) * font.pixelSize / 2, font.pixelSize};
}

void RecordingGraphicsContext::drawText(const std::string& text, const GraphicsFont& font, GraphicsColor color,
                                        Point topLeft) {
  // The text goes between the quotes unescaped, so a quote or line break in it appears as it is.
  // Of the font just the pixel size is written; design and weight leave no trace.
  log(fmt::format("drawText \"{}\" {} {} {}", text, font.pixelSize, describe(color), platform::describe(topLeft)));
}

}  // namespace platform
