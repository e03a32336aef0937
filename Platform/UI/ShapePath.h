#pragma once
// Adds the outline of a view shape to the current path: rectangles, rounded rectangles with continuous
// corners (the curve eases into the straight edge instead of meeting it at a circle's tangent), capsules and
// ellipses.
#include "Platform/Foundation/Rect.h"
#include "Platform/UI/ViewNode.h"

namespace platform {
class GraphicsContext;
}

namespace platform::ui::ShapePath {

void add(GraphicsContext& context, const ShapeStyle& shape, Rect rect);
void addContinuousRoundedRect(GraphicsContext& context, Rect rect, double radius);
// The rectangle moved in by the inset on every side (never below zero size).
Rect inset(Rect rect, double by);

}  // namespace platform::ui::ShapePath
