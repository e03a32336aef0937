#pragma once
// The colour stops of a gradient: locations from 0 to 1 in increasing order with their colours, and
// whether the gradient also paints before its start and after its end.
#include <vector>

#include "Platform/Graphics/GraphicsColor.h"

namespace platform {

struct GraphicsGradient {
  struct Stop {
    double location = 0;
    GraphicsColor color;
    friend constexpr bool operator==(const Stop&, const Stop&) = default;
  };

  std::vector<Stop> stops;
  bool extendsBeforeStart = false;
  bool extendsAfterEnd = false;

  friend bool operator==(const GraphicsGradient&, const GraphicsGradient&) = default;
};

}  // namespace platform
