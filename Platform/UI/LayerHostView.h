#pragma once
// A native view backed by a layer tree, as the view tree hosts it: a frame size, the window it is in (if any)
// and its backing layer, made by makeBackingLayer() once the view wants a layer. The backing layer follows the
// view's size at once, without implicit animation. Subclasses override the hooks as platform views do.
#include <memory>
#include <optional>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/WindowId.h"

namespace platform::ui {

class LayerHostView : public std::enable_shared_from_this<LayerHostView> {
 public:
  LayerHostView() = default;
  virtual ~LayerHostView() = default;
  LayerHostView(const LayerHostView&) = delete;
  LayerHostView& operator=(const LayerHostView&) = delete;

  Size frameSize() const { return size_; }
  Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
  // Stores the size and fits the backing layer to it.
  virtual void setFrameSize(Size size);
  // Called when the hosting view tree lays the view out.
  virtual void layout() {}

  std::optional<WindowId> window() const { return window_; }
  // Puts the view into a window (or none), then calls viewDidMoveToWindow().
  void moveToWindow(std::optional<WindowId> window);
  virtual void viewDidMoveToWindow() {}

  // Makes the backing layer when asked for one the first time.
  void setWantsLayer(bool wants);
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  virtual bool isFlipped() const { return false; }
  virtual bool isOpaque() const { return false; }
  // The view under a point of its bounds; nothing when the point lies outside or the view takes no clicks.
  virtual LayerHostView* hitTest(Point point);

 protected:
  virtual std::shared_ptr<Layer> makeBackingLayer() { return std::make_shared<Layer>(); }

 private:
  void fitLayer();
  Size size_;
  std::optional<WindowId> window_;
  std::shared_ptr<Layer> layer_;
};

}  // namespace platform::ui
