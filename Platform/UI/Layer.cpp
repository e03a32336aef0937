/*
 * Keeps a layer's model state and turns changes to it into animations. A setter stores the new
 * value first and then, if it differs, hands old and new to runAction(), which picks an animation
 * and adds it under the property's name. The animations never write back to the fields; they only
 * sit in the list for an evaluator to lay over the model. Tree edits keep both directions in step:
 * the owning list and the weak link upward.
 */
#include "Platform/UI/Layer.h"

#include <algorithm>

#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerTransaction.h"

namespace platform::ui {

void Layer::setPosition(Point position) {
  const Point old = position_;
  position_ = position;
  if (!(old == position)) runAction("position", old, position);
}

void Layer::setBounds(Rect bounds) {
  const Rect old = bounds_;
  bounds_ = bounds;
  if (!(old == bounds)) runAction("bounds", old, bounds);
}

// With position (50, 50), anchor (0.5, 0.5) and bounds 20 by 10, the frame starts at (40, 45).
Rect Layer::frame() const {
  return Rect(position_.x - anchorPoint_.x * bounds_.width(), position_.y - anchorPoint_.y * bounds_.height(),
              bounds_.width(), bounds_.height());
}

void Layer::setFrame(Rect frame) {
  // The bounds origin stays as it was, so resizing doesn't shift the content; bounds and position
  // may each start an animation.
  setBounds(Rect(bounds_.minX(), bounds_.minY(), frame.width(), frame.height()));
  setPosition({frame.minX() + anchorPoint_.x * frame.width(), frame.minY() + anchorPoint_.y * frame.height()});
}

void Layer::setOpacity(double opacity) {
  const double old = opacity_;
  opacity_ = opacity;
  if (old != opacity) runAction("opacity", old, opacity);
}

// Runs no action, so a new scale shows at once unless an animation is added by hand.
void Layer::setScale(double x, double y) {
  scaleX_ = x;
  scaleY_ = y;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  if (!layer || layer.get() == this) return;
  // Detaching first keeps the layer in one list only; adding a layer to the same superlayer again
  // moves it to the top.
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  sublayers_.push_back(layer);
}

void Layer::removeFromSuperlayer() {
  const std::shared_ptr<Layer> parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  // The list may hold the last reference to this layer, so no member is used once the entry is
  // gone.
  auto& siblings = parent->sublayers_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [this](const std::shared_ptr<Layer>& l) { return l.get() == this; }),
                 siblings.end());
}

void Layer::addAnimation(KeyframeAnimation animation, const std::string& key) {
  if (animation.beginTime == 0) animation.beginTime = LayerClock::now();
  // A replaced animation loses its place and goes to the end, where it is applied after the
  // others.
  removeAnimation(key);
  animations_.emplace_back(key, std::move(animation));
}

void Layer::removeAnimation(const std::string& key) {
  animations_.erase(
      std::remove_if(animations_.begin(), animations_.end(), [&key](const auto& entry) { return entry.first == key; }),
      animations_.end());
}

void Layer::removeAllAnimations() { animations_.clear(); }

// The pointer leads into the list, so adding or removing an animation can invalidate it.
const KeyframeAnimation* Layer::animation(const std::string& key) const {
  for (const auto& [name, animation] : animations_)
    if (name == key) return &animation;
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : animations_) keys.push_back(entry.first);
  return keys;
}

std::optional<LayerValue> Layer::modelValue(const std::string& keyPath) const {
  if (keyPath == "position") return position_;
  if (keyPath == "bounds") return bounds_;
  if (keyPath == "opacity") return opacity_;
  if (keyPath == "transform.scale.x") return scaleX_;
  if (keyPath == "transform.scale.y") return scaleY_;
  return std::nullopt;
}

void Layer::runAction(const std::string& key, const LayerValue& from, const LayerValue& to) {
  if (LayerTransaction::disableActions()) return;
  if (const auto entry = actions_.find(key); entry != actions_.end()) {
    if (!entry->second) return;  // a null action
    // Works on a copy, so the table's entry stays reusable with its own values and begin time.
    KeyframeAnimation action = *entry->second;
    action.keyPath = key;
    if (action.values.empty() && !action.path) action.values = {from, to};
    addAnimation(std::move(action), key);
    return;
  }
  KeyframeAnimation implicit(key);
  // Starts from the old model value, even if another animation was showing something else at that
  // moment.
  implicit.values = {from, to};
  implicit.duration = LayerTransaction::animationDuration();
  addAnimation(std::move(implicit), key);
}

}  // namespace platform::ui
