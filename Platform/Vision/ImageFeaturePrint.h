#pragma once
// A compact description of what a picture looks like, for telling near-copies from different
// pictures: the picture's luminance at 32 x 32 and its horizontal and vertical gradients at 16 x 16,
// each part with its mean removed and scaled to unit length. Its values are this system's own and not
// comparable with feature prints made elsewhere.
#include <optional>
#include <vector>

#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

class ImageFeaturePrint {
 public:
  // nullopt for an empty picture.
  static std::optional<ImageFeaturePrint> make(const GraphicsImage& image);

  const std::vector<float>& data() const { return data_; }
  // Euclidean distance of the prints, 0 for the same picture, at most about 2.4.
  float computeDistance(const ImageFeaturePrint& other) const;

 private:
  explicit ImageFeaturePrint(std::vector<float> data) : data_(std::move(data)) {}
  std::vector<float> data_;
};

}  // namespace platform
