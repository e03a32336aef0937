/*
 * Holds one pointer position for the whole process and tests points against half-open rectangles;
 * the two tests differ only in whether the top or the bottom edge counts.
 */
#include "Platform/Shell/Pointer.h"

namespace platform::shell {

namespace {
Point pointerLocation;
}

Point Pointer::location() { return pointerLocation; }

void Pointer::moveTo(Point location) { pointerLocation = location; }

bool isPointerInRect(Point p, const Rect& r) {
  // With y running from 0 to 10, y 10 is inside and y 0 is outside.
  return p.x >= r.minX() && p.x < r.maxX() && p.y > r.minY() && p.y <= r.maxY();
}

bool rectContainsPoint(const Rect& r, Point p) {
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

}  // namespace platform::shell
