/*
 * Records path elements as plain data and works out the box around the outline they describe. The
 * adding methods append without checking or normalising; interpretation waits until bounds walks
 * the list with a current point and a subpath start, as a drawing context would. Curves and arcs
 * are measured at their ends and at the places where x or y turns back. Arc angles pass through
 * sweepEnd first, so the measured sweep follows the direction flag.
 */
#include "Platform/Graphics/GraphicsPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr double kTwoPi = 2 * M_PI;

// Starts inside out, minimum above maximum, so that the first point added sets both ends; until
// then empty() holds.
struct Extent {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void add(Point p) {
    // A point with one bad coordinate is dropped whole, so an infinity cannot stretch the box.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  bool empty() const { return minX > maxX; }
};

// Extremes of one coordinate of a quadratic: where the derivative is zero.
void quadExtremes(double p0, double p1, double p2, std::vector<double>& ts) {
  // Solves (p1 - p0) + t * denominator = 0. For 0, 10, 0 the denominator is -20 and t = -10 / -20
  // = 0.5. A zero denominator means a constant slope, hence no turning point.
  double denominator = p0 - 2 * p1 + p2;
  if (denominator != 0) ts.push_back((p0 - p1) / denominator);
}

void cubicExtremes(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  // derivative / 3 = a t^2 + b t + c
  double a = -p0 + 3 * p1 - 3 * p2 + p3;
  double b = 2 * (p0 - 2 * p1 + p2);
  double c = p1 - p0;
  // Without a real t^2 term the derivative is linear, and dividing by 2a would blow up. For 0, 10,
  // 10, 0: a = 0, b = -20, c = 10, so t = 0.5.
  if (std::abs(a) < 1e-12) {
    if (b != 0) ts.push_back(-c / b);
    return;
  }
  double discriminant = b * b - 4 * a * c;
  // No real root: the coordinate runs one way throughout, and the curve's ends already bound it.
  if (discriminant < 0) return;
  double root = std::sqrt(discriminant);
  ts.push_back((-b + root) / (2 * a));
  ts.push_back((-b - root) / (2 * a));
}

Point quadAt(Point p0, Point p1, Point p2, double t) {
  double u = 1 - t;
  return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

Point onCircle(Point center, double radius, double angle) {
  return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

}  // namespace

double GraphicsPath::sweepEnd(double startAngle, double endAngle, bool clockwise) {
  if (!std::isfinite(startAngle) || !std::isfinite(endAngle)) return endAngle;
  // A turn or more in either direction becomes exactly one turn the way the flag says: 0 to 5π
  // with clockwise false ends at 2π.
  if (std::abs(endAngle - startAngle) >= kTwoPi) {
    return startAngle + (clockwise ? -kTwoPi : kTwoPi);
  }
  // The angles are now less than a turn apart, so one shift is enough: 0 to -π/2 with clockwise
  // false ends at 3π/2. Equal angles stay equal, an empty sweep.
  if (!clockwise && endAngle < startAngle) endAngle += kTwoPi;
  if (clockwise && endAngle > startAngle) endAngle -= kTwoPi;
  return endAngle;
}

void GraphicsPath::moveTo(Point point) {
  // Here and in the methods below, fields the kind does not use keep their defaults, so that paths
  // built by the same calls compare equal.
  Element element;
  element.kind = Kind::move;
  element.points[0] = point;
  elements_.push_back(element);
}

void GraphicsPath::lineTo(Point point) {
  Element element;
  element.kind = Kind::line;
  element.points[0] = point;
  elements_.push_back(element);
}

void GraphicsPath::quadTo(Point control, Point end) {
  Element element;
  element.kind = Kind::quad;
  element.points[0] = control;
  element.points[1] = end;
  elements_.push_back(element);
}

void GraphicsPath::curveTo(Point control1, Point control2, Point end) {
  Element element;
  element.kind = Kind::cubic;
  element.points[0] = control1;
  element.points[1] = control2;
  element.points[2] = end;
  elements_.push_back(element);
}

void GraphicsPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Element element;
  element.kind = Kind::arc;
  element.points[0] = center;
  element.radius = radius;
  element.startAngle = startAngle;
  element.endAngle = endAngle;
  element.clockwise = clockwise;
  elements_.push_back(element);
}

void GraphicsPath::addRect(Rect rect) {
  Element element;
  element.kind = Kind::rect;
  element.rect = rect;
  elements_.push_back(element);
}

void GraphicsPath::addRoundedRect(Rect rect, double cornerRadius) {
  Element element;
  element.kind = Kind::roundedRect;
  element.rect = rect;
  // Kept as given; the limit of half the shorter side is not applied to the recorded value.
  element.radius = cornerRadius;
  elements_.push_back(element);
}

void GraphicsPath::addEllipse(Rect rect) {
  Element element;
  element.kind = Kind::ellipse;
  element.rect = rect;
  elements_.push_back(element);
}

void GraphicsPath::closePath() {
  Element element;
  element.kind = Kind::close;
  elements_.push_back(element);
}

Rect GraphicsPath::bounds() const {
  Extent extent;
  Point current{};
  Point subpathStart{};
  bool hasCurrent = false;
  std::vector<double> ts;
  for (const Element& element : elements_) {
    switch (element.kind) {
      case Kind::move:
        current = subpathStart = element.points[0];
        hasCurrent = true;
        extent.add(current);
        break;
      case Kind::line:
        // With no current point a line acts as a move, and a later close returns to its end.
        if (!hasCurrent) subpathStart = element.points[0];
        current = element.points[0];
        hasCurrent = true;
        extent.add(current);
        break;
      case Kind::quad: {
        // With no current point the curve starts at its first control point; the cubic case does
        // the same.
        Point start = hasCurrent ? current : element.points[0];
        ts.clear();
        quadExtremes(start.x, element.points[0].x, element.points[1].x, ts);
        quadExtremes(start.y, element.points[0].y, element.points[1].y, ts);
        extent.add(start);
        for (double t : ts) {
          // ts mixes the turning points of x and y. Adding the whole point for each is harmless,
          // since it lies on the curve; values outside 0...1 belong to the part that is not drawn.
          if (t > 0 && t < 1) extent.add(quadAt(start, element.points[0], element.points[1], t));
        }
        if (!hasCurrent) subpathStart = start;
        current = element.points[1];
        hasCurrent = true;
        extent.add(current);
        break;
      }
      case Kind::cubic: {
        Point start = hasCurrent ? current : element.points[0];
        ts.clear();
        cubicExtremes(start.x, element.points[0].x, element.points[1].x, element.points[2].x, ts);
        cubicExtremes(start.y, element.points[0].y, element.points[1].y, element.points[2].y, ts);
        extent.add(start);
        for (double t : ts) {
          if (t > 0 && t < 1) extent.add(cubicAt(start, element.points[0], element.points[1], element.points[2], t));
        }
        if (!hasCurrent) subpathStart = start;
        current = element.points[2];
        hasCurrent = true;
        extent.add(current);
        break;
      }
      case Kind::arc: {
        double radius = std::abs(element.radius);
        double start = element.startAngle;
        double end = sweepEnd(start, element.endAngle, element.clockwise);
        Point first = onCircle(element.points[0], radius, start);
        if (hasCurrent) extent.add(current);
        if (!hasCurrent) subpathStart = first;
        extent.add(first);
        double low = std::min(start, end);
        double high = std::max(start, end);
        // An infinite angle would keep the loop below from ending.
        if (std::isfinite(low) && std::isfinite(high)) {
          // Every quarter-turn axis point inside the sweep.
          for (double k = std::ceil(low / (M_PI / 2)); k * (M_PI / 2) <= high; k += 1) {
            // A circle reaches its extremes on the axes. From π/4 to 3π/4, k starts at ceil(0.5) =
            // 1 and adds the point at π/2, which neither end reaches; k = 2 is past the sweep.
            extent.add(onCircle(element.points[0], radius, k * (M_PI / 2)));
          }
        }
        current = onCircle(element.points[0], radius, end);
        hasCurrent = true;
        extent.add(current);
        break;
      }
      case Kind::rect:
      case Kind::roundedRect:
      case Kind::ellipse: {
        const Rect& r = element.rect;
        // Two opposite corners are enough for these figures: rounding the corners or inscribing an
        // ellipse still touches all four sides.
        extent.add({r.minX(), r.minY()});
        extent.add({r.maxX(), r.maxY()});
        // The figure leaves the current point at the larger x and smaller y: a rectangle from (10,
        // 20) to (40, 60) leaves it at (40, 20), where a following element begins.
        current = subpathStart = {std::max(r.minX(), r.maxX()), std::min(r.minY(), r.maxY())};
        hasCurrent = true;
        break;
      }
      case Kind::close:
        // hasCurrent stays as it was, so a close before any point does not create one.
        current = subpathStart;
        break;
    }
  }
  // Also reached when the path holds just closes or points that are not finite.
  if (extent.empty()) return {};
  return {extent.minX, extent.minY, extent.maxX - extent.minX, extent.maxY - extent.minY};
}

}  // namespace platform
