/*
 * Adds the colour list to the properties that a layer can animate.
 */
#include "Platform/UI/GradientLayer.h"

namespace platform::ui {

void GradientLayer::setColors(std::vector<GraphicsColor> colors) {
  std::vector<GraphicsColor> old = std::move(colors_);
  colors_ = std::move(colors);
  // Equal colours run no action, so a "colors" animation already under way carries on.
  if (!(old == colors_)) runAction("colors", std::move(old), colors_);
}

std::optional<LayerValue> GradientLayer::modelValue(const std::string& keyPath) const {
  if (keyPath == "colors") return colors_;
  return Layer::modelValue(keyPath);
}

}  // namespace platform::ui
