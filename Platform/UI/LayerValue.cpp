/*
 * Blends two animation values and measures the gap between them, choosing the arithmetic by the
 * kind each variant holds. Both functions compare the variant indexes first, so every later
 * std::get on b matches the kind found in a. Numbers, points and rectangles are worked component
 * by component; what falls through those tests is a colour list.
 */
#include "Platform/UI/LayerValue.h"

#include <cmath>

namespace platform::ui::LayerValues {

namespace {
// The fraction is not clamped: from 10 to 20, 0.25 gives 12.5 and 1.5 runs past the end to 25.
double mix(double a, double b, double f) { return a + (b - a) * f; }
}  // namespace

LayerValue interpolate(const LayerValue& a, const LayerValue& b, double f) {
  if (a.index() != b.index()) return f < 1 ? a : b;
  if (const auto* x = std::get_if<double>(&a)) return mix(*x, std::get<double>(b), f);
  if (const auto* p = std::get_if<Point>(&a)) {
    const Point& q = std::get<Point>(b);
    return Point{mix(p->x, q.x, f), mix(p->y, q.y, f)};
  }
  if (const auto* r = std::get_if<Rect>(&a)) {
    const Rect& s = std::get<Rect>(b);
    return Rect(mix(r->minX(), s.minX(), f), mix(r->minY(), s.minY(), f), mix(r->width(), s.width(), f),
                mix(r->height(), s.height(), f));
  }
  const auto& from = std::get<std::vector<GraphicsColor>>(a);
  const auto& to = std::get<std::vector<GraphicsColor>>(b);
  // Must come before the loop, which indexes both lists by the length of the first.
  if (from.size() != to.size()) return f < 1 ? a : b;
  std::vector<GraphicsColor> out;
  out.reserve(from.size());
  for (std::size_t i = 0; i < from.size(); ++i)
    out.push_back(GraphicsColor::rgb(mix(from[i].red, to[i].red, f), mix(from[i].green, to[i].green, f),
                                     mix(from[i].blue, to[i].blue, f), mix(from[i].alpha, to[i].alpha, f)));
  return out;
}

double distance(const LayerValue& a, const LayerValue& b) {
  if (a.index() != b.index()) return 0;
  if (const auto* x = std::get_if<double>(&a)) return std::fabs(std::get<double>(b) - *x);
  if (const auto* p = std::get_if<Point>(&a)) {
    const Point& q = std::get<Point>(b);
    return std::hypot(q.x - p->x, q.y - p->y);
  }
  if (const auto* r = std::get_if<Rect>(&a)) {
    const Rect& s = std::get<Rect>(b);
    // Treats the four differences as one vector: an origin moved by 3 and 4 with the size
    // unchanged is 5 apart.
    return std::hypot(s.minX() - r->minX(), s.minY() - r->minY(),
                      std::hypot(s.width() - r->width(), s.height() - r->height()));
  }
  // Colour lists end here, so they count as 0 apart even when their colours differ.
  return 0;
}

}  // namespace platform::ui::LayerValues
