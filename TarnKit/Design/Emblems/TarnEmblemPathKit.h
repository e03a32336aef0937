#pragma once
// Small path builders and paint calls shared by the media and the system and network emblems, so each
// routine reads as its list of elements. Every call builds its own path and hands it to TarnFlatDraw,
// which saves and restores the graphics state around the fill or stroke.
#include <cmath>
#include <initializer_list>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/GraphicsPath.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"
#include "TarnKit/Design/Emblems/TarnFlatPaint.h"

namespace tarn {

class TarnEmblemPathKit {
 public:
  TarnEmblemPathKit() = delete;

  static constexpr double degrees(double value) { return value * 3.14159265358979323846 / 180.0; }

  static platform::GraphicsPath roundedRect(double x, double y, double w, double h, double r) {
    platform::GraphicsPath path;
    // A bar whose corner radius would be 0 is a plain rectangle.
    if (r <= 0) {
      path.addRect(platform::Rect(x, y, w, h));
    } else {
      path.addRoundedRect(platform::Rect(x, y, w, h), r);
    }
    return path;
  }
  static platform::GraphicsPath disc(double cx, double cy, double r) {
    platform::GraphicsPath path;
    path.addEllipse(platform::Rect(cx - r, cy - r, 2 * r, 2 * r));
    return path;
  }
  static platform::GraphicsPath ellipse(double x, double y, double w, double h) {
    platform::GraphicsPath path;
    path.addEllipse(platform::Rect(x, y, w, h));
    return path;
  }
  // Closed when `closed` is true (filled polygons), open otherwise (polylines to stroke).
  static platform::GraphicsPath polygon(std::initializer_list<platform::Point> points, bool closed = true) {
    platform::GraphicsPath path;
    bool first = true;
    for (platform::Point point : points) {
      if (first) {
        path.moveTo(point);
        first = false;
      } else {
        path.lineTo(point);
      }
    }
    if (closed) path.closePath();
    return path;
  }
  static platform::GraphicsPath line(platform::Point from, platform::Point to) { return polygon({from, to}, false); }
  // An arc alone, angles in degrees, through growing angles.
  static platform::GraphicsPath arc(double cx, double cy, double r, double startDegrees, double endDegrees) {
    platform::GraphicsPath path;
    path.addArc({cx, cy}, r, degrees(startDegrees), degrees(endDegrees), false);
    return path;
  }
  static platform::Point polar(double cx, double cy, double r, double angleDegrees) {
    return {cx + r * std::cos(degrees(angleDegrees)), cy + r * std::sin(degrees(angleDegrees))};
  }
  // A four-pointed star with concave sides: four quadratic curves whose controls sit near the centre.
  static platform::GraphicsPath sparkle(double cx, double cy, double r, double pinch = 0.18) {
    const double c = r * pinch;
    platform::GraphicsPath path;
    path.moveTo({cx, cy - r});
    path.quadTo({cx + c, cy - c}, {cx + r, cy});
    path.quadTo({cx + c, cy + c}, {cx, cy + r});
    path.quadTo({cx - c, cy + c}, {cx - r, cy});
    path.quadTo({cx - c, cy - c}, {cx, cy - r});
    path.closePath();
    return path;
  }

  static void fill(platform::GraphicsContext& context, const platform::GraphicsPath& path, const TarnFlatPaint& paint) {
    TarnFlatDraw::fillPathWithPaint(context, path, paint);
  }
  static void stroke(platform::GraphicsContext& context, const platform::GraphicsPath& path, const TarnFlatPaint& paint,
                     double width) {
    TarnFlatDraw::strokePathWithPaint(context, path, paint, width);
  }
};

}  // namespace tarn
