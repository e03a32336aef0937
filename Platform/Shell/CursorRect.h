#pragma once
// A rectangle of a view (in its own coordinates) over which the pointer shows a cursor.
#include "Platform/Foundation/Rect.h"
#include "Platform/Shell/Cursor.h"

namespace platform::shell {

struct CursorRect {
  Rect rect;
  Cursor cursor = Cursor::arrow;
  friend constexpr bool operator==(const CursorRect&, const CursorRect&) = default;
};

}  // namespace platform::shell
