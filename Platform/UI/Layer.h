#pragma once
// A layer of a layer tree: geometry (position of its anchor in the superlayer, bounds, anchor as a unit point),
// opacity, a scale per axis, sublayers bottom to top, an action table and its animations by key.
//
// Changing an animatable property ("position", "bounds", "opacity", "colors" of a gradient) outside a
// transaction with actions disabled runs the layer's action for that key: the table's animation when it has
// one, nothing when it maps the key to a null action, and otherwise an implicit animation from the old value
// to the new one. Layers are shared: a superlayer owns its sublayers, a sublayer knows its superlayer weakly.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/UI/KeyframeAnimation.h"
#include "Platform/UI/LayerValue.h"

namespace platform::ui {

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  // A key mapped to nothing is a null action: changes of that property never animate implicitly.
  using ActionTable = std::map<std::string, std::optional<KeyframeAnimation>>;

  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Point position() const { return position_; }
  void setPosition(Point position);
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds);
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point anchor) { anchorPoint_ = anchor; }
  // The rectangle the layer covers in its superlayer (without its scale): setting it sets bounds and position.
  Rect frame() const;
  void setFrame(Rect frame);
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  void setScale(double x, double y);
  // With flipped geometry the layer's own space has y growing downward; otherwise upward, as the platform's.
  bool isGeometryFlipped() const { return geometryFlipped_; }
  void setGeometryFlipped(bool flipped) { geometryFlipped_ = flipped; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

  const ActionTable& actions() const { return actions_; }
  void setActions(ActionTable actions) { actions_ = std::move(actions); }

  Layer* superlayer() const { return superlayer_.lock().get(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Adds on top of the other sublayers, taking the layer from its former superlayer.
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void removeFromSuperlayer();

  // Adds under the key, replacing an animation of that key; a begin time of 0 becomes the layer clock's now.
  void addAnimation(KeyframeAnimation animation, const std::string& key);
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  const KeyframeAnimation* animation(const std::string& key) const;
  // In the order they were added.
  std::vector<std::string> animationKeys() const;
  const std::vector<std::pair<std::string, KeyframeAnimation>>& animations() const { return animations_; }

  // The model value of an animatable key path ("position", "bounds", "opacity", "transform.scale.x",
  // "transform.scale.y", and for gradients "colors"); nothing for other keys.
  virtual std::optional<LayerValue> modelValue(const std::string& keyPath) const;

 protected:
  // Runs the action for a change of the key from the old value to the new one.
  void runAction(const std::string& key, const LayerValue& from, const LayerValue& to);

 private:
  Point position_;
  Rect bounds_;
  Point anchorPoint_{0.5, 0.5};
  double opacity_ = 1;
  double scaleX_ = 1, scaleY_ = 1;
  bool geometryFlipped_ = false;
  bool masksToBounds_ = false;
  ActionTable actions_;
  std::weak_ptr<Layer> superlayer_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::vector<std::pair<std::string, KeyframeAnimation>> animations_;
};

}  // namespace platform::ui
