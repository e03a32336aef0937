/*
 * Works out what a layer shows at a given time without changing it. Each lookup starts from the
 * model value and lets matching animations replace it in turn.
 */
#include "Platform/UI/LayerEvaluator.h"

#include "Platform/UI/GradientLayer.h"

namespace platform::ui {

std::optional<LayerValue> LayerEvaluator::presentedValue(const Layer& layer, const std::string& keyPath, double t) {
  std::optional<LayerValue> value = layer.modelValue(keyPath);
  if (!value) return std::nullopt;
  for (const auto& entry : layer.animations()) {
    const KeyframeAnimation& animation = entry.second;
    if (animation.keyPath != keyPath) continue;
    // An animation that yields nothing, or a value of another type than the model's, is passed
    // over; the type check is what lets presented() use std::get without throwing.
    if (auto animated = animation.valueAt(t - animation.beginTime); animated && animated->index() == value->index())
      value = std::move(animated);
  }
  return value;
}

LayerEvaluator::Presented LayerEvaluator::presented(const Layer& layer, double t) {
  Presented out;
  out.position = std::get<Point>(*presentedValue(layer, "position", t));
  out.bounds = std::get<Rect>(*presentedValue(layer, "bounds", t));
  out.anchorPoint = layer.anchorPoint();
  out.opacity = std::get<double>(*presentedValue(layer, "opacity", t));
  out.scaleX = std::get<double>(*presentedValue(layer, "transform.scale.x", t));
  out.scaleY = std::get<double>(*presentedValue(layer, "transform.scale.y", t));
  // The base layer has no "colors" value, so only gradients may dereference that result.
  if (dynamic_cast<const GradientLayer*>(&layer) != nullptr)
    out.colors = std::get<std::vector<GraphicsColor>>(*presentedValue(layer, "colors", t));
  return out;
}

}  // namespace platform::ui
