#pragma once
// A layer that fills its bounds with a gradient: axial along the line from the start point to the end point, or
// radial, filling the ellipse centred on the start point that reaches the end point (with start (0.5, 0.5) and
// end (1, 1), the ellipse inscribed in the bounds). Points are unit points of the bounds; locations pair with
// the colours (evenly spread when absent).
#include <vector>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/Layer.h"

namespace platform::ui {

class GradientLayer : public Layer {
 public:
  enum class Type { axial, radial };

  Type type() const { return type_; }
  void setType(Type type) { type_ = type; }
  const std::vector<GraphicsColor>& colors() const { return colors_; }
  void setColors(std::vector<GraphicsColor> colors);
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> locations) { locations_ = std::move(locations); }
  Point startPoint() const { return startPoint_; }
  void setStartPoint(Point point) { startPoint_ = point; }
  Point endPoint() const { return endPoint_; }
  void setEndPoint(Point point) { endPoint_ = point; }

  std::optional<LayerValue> modelValue(const std::string& keyPath) const override;

 private:
  Type type_ = Type::axial;
  std::vector<GraphicsColor> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace platform::ui
