#pragma once
// Draws one emblem into a bitmap at 4 pixels per design unit and reads design points back, for the
// pixel checks of the artwork families. Colours come back from 0 to 1, not premultiplied.
#include <cmath>
#include <functional>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/GraphicsImage.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace tarn::testing {

struct ProbeColor {
  double red = 0, green = 0, blue = 0, alpha = 0;
};

class EmblemProbe {
 public:
  static constexpr int kScale = 4;

  explicit EmblemProbe(const std::function<void(platform::GraphicsContext&)>& draw) {
    platform::CairoGraphicsContext context(100 * kScale, 100 * kScale);
    context.saveState();
    context.scale(kScale, kScale);
    draw(context);
    context.restoreState();
    image_ = context.snapshot();
  }

  // The pixel whose centre lies nearest the design point.
  ProbeColor at(double x, double y) const {
    const int px = static_cast<int>(std::floor(x * kScale));
    const int py = static_cast<int>(std::floor(y * kScale));
    const std::size_t i = (static_cast<std::size_t>(py) * image_.width + px) * 4;
    return {image_.rgba[i] / 255.0, image_.rgba[i + 1] / 255.0, image_.rgba[i + 2] / 255.0, image_.rgba[i + 3] / 255.0};
  }

  const platform::GraphicsImage& image() const { return image_; }

 private:
  platform::GraphicsImage image_;
};

}  // namespace tarn::testing
