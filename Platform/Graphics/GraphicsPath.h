#pragma once
// A recorded path: the elements in the order they were added, replayed into a graphics context with
// GraphicsContext::addPath. Coordinates follow the context's: origin at the top-left, y downwards.
// Arcs run from the start angle to the end angle through growing angles (towards +y) when
// `clockwise` is false and through falling angles when it is true; an arc, like a line, first joins
// the current point to its start. Rectangles, rounded rectangles and ellipses are closed figures of
// their own, each drawn through growing angles, so that overlapping ones add up under non-zero winding.
#include <vector>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"

namespace platform {

class GraphicsPath {
 public:
  enum class Kind { move, line, quad, cubic, arc, rect, roundedRect, ellipse, close };

  struct Element {
    Kind kind = Kind::move;
    // move and line: points[0] is the end; quad: control, end; cubic: control 1, control 2, end;
    // arc: points[0] is the centre.
    Point points[3]{};
    Rect rect;                // rect, roundedRect, ellipse
    double radius = 0;        // arc radius; roundedRect corner radius
    double startAngle = 0;    // arc, radians
    double endAngle = 0;      // arc, radians
    bool clockwise = false;   // arc

    friend bool operator==(const Element&, const Element&) = default;
  };

  void moveTo(Point point);
  void lineTo(Point point);
  void quadTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(Rect rect);
  void addRoundedRect(Rect rect, double cornerRadius);
  void addEllipse(Rect rect);
  void closePath();

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }

  // The smallest rectangle holding every point the outline passes through (curve control points
  // only where the curve reaches them); a zero rectangle for an empty path.
  Rect bounds() const;

  // The angle where an arc ends after normalising the sweep as drawn: at most one turn, in the
  // direction of the flag (the end is moved by whole turns until it lies on the right side).
  static double sweepEnd(double startAngle, double endAngle, bool clockwise);

  friend bool operator==(const GraphicsPath&, const GraphicsPath&) = default;

 private:
  std::vector<Element> elements_;
};

}  // namespace platform
