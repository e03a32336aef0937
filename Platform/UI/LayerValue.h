#pragma once
// A value a layer property takes and an animation moves it through: a number (opacity, a scale), a point
// (position), a rectangle (bounds) or a list of colours (a gradient's colours).
#include <variant>
#include <vector>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Graphics/GraphicsColor.h"

namespace platform::ui {

using LayerValue = std::variant<double, Point, Rect, std::vector<GraphicsColor>>;

namespace LayerValues {
// The value a fraction f of the way from a to b. Values of different kinds (or colour lists of different
// lengths) do not blend: the first is kept until the end of the span.
LayerValue interpolate(const LayerValue& a, const LayerValue& b, double f);
// How far apart two values are, for paced timing; 0 between values of different kinds.
double distance(const LayerValue& a, const LayerValue& b);
}  // namespace LayerValues

}  // namespace platform::ui
