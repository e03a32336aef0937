#pragma once
// Draws a layer tree as it is presented at a layer time, with Cairo through a graphics context whose space is in
// points with y growing downward. The root's superlayer space is the platform's (y up) within the root's frame,
// so a tree whose root has flipped geometry is laid out y down, as views are. Each layer is placed at its
// presented position, scaled about its anchor, drawn with its opacity as a group, clipped when it masks to
// bounds; gradient layers paint their gradient over their bounds.
#include "Platform/UI/Layer.h"

namespace platform {
class GraphicsContext;
}

namespace platform::ui {

class LayerRenderer {
 public:
  // Draws the root into the rectangle (0, 0, width, height) of the root's frame at the context's origin.
  void render(const Layer& root, GraphicsContext& context, double t) const;

 private:
  void draw(const Layer& layer, GraphicsContext& context, double t) const;
};

}  // namespace platform::ui
