#pragma once
// What a layer shows at a layer time t: its model values with each running animation's value laid over them,
// animations applied in the order they were added (a later one of the same key path wins).
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/Layer.h"

namespace platform::ui {

class LayerEvaluator {
 public:
  struct Presented {
    Point position;
    Rect bounds;
    Point anchorPoint;
    double opacity = 1;
    double scaleX = 1, scaleY = 1;
    std::vector<GraphicsColor> colors;  // gradient layers
  };

  static Presented presented(const Layer& layer, double t);
  // One key path's presented value; nothing for a key the layer does not have.
  static std::optional<LayerValue> presentedValue(const Layer& layer, const std::string& keyPath, double t);
};

}  // namespace platform::ui
