#pragma once
// The pointer's position in y-up screen coordinates, as the shell knows it: whoever drives the shell (a
// display back end, a test) moves it. Views read it through a replaceable provider whose default is
// `Pointer::location`.
#include <functional>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"

namespace platform::shell {

using PointerLocationProvider = std::function<Point()>;

class Pointer {
 public:
  static Point location();
  static void moveTo(Point location);
};

// The mouse-in-rectangle test of screen coordinates (y up): the left and top edges belong to the rectangle,
// the right and bottom edges do not.
bool isPointerInRect(Point point, const Rect& rect);

// The plain containment test: the left and bottom edges belong to the rectangle, the right and top edges do not.
bool rectContainsPoint(const Rect& rect, Point point);

}  // namespace platform::shell
