#pragma once

namespace tarn {

// Adopted by native views that track mouse drags themselves: a draggable floating panel leaves drags that
// start on them (or inside them) alone.
class TarnCustomDragTrackingView {
 public:
  virtual ~TarnCustomDragTrackingView() = default;
};

}  // namespace tarn
