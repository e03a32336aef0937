/*
 * Replays a recorded path by turning its elements, in order, into the matching virtual calls, so
 * one loop serves whichever context implements them. No beginPath is made here, so the elements
 * join whatever the current path already holds.
 */
#include "Platform/Graphics/GraphicsContext.h"

namespace platform {

void GraphicsContext::addPath(const GraphicsPath& path) {
  for (const GraphicsPath::Element& element : path.elements()) {
    switch (element.kind) {
      case GraphicsPath::Kind::move:
        moveTo(element.points[0]);
        break;
      case GraphicsPath::Kind::line:
        lineTo(element.points[0]);
        break;
      case GraphicsPath::Kind::quad:
        quadTo(element.points[0], element.points[1]);
        break;
      case GraphicsPath::Kind::cubic:
        curveTo(element.points[0], element.points[1], element.points[2]);
        break;
      case GraphicsPath::Kind::arc:
        // The angles are handed on as recorded, not yet brought to one turn by
        // GraphicsPath::sweepEnd.
        addArc(element.points[0], element.radius, element.startAngle, element.endAngle, element.clockwise);
        break;
      case GraphicsPath::Kind::rect:
        addRect(element.rect);
        break;
      case GraphicsPath::Kind::roundedRect:
        addRoundedRect(element.rect, element.radius);
        break;
      case GraphicsPath::Kind::ellipse:
        addEllipse(element.rect);
        break;
      case GraphicsPath::Kind::close:
        closePath();
        break;
    }
  }
}

}  // namespace platform
