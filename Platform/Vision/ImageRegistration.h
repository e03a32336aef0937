#pragma once
// How far one picture's content is moved against another's, by phase correlation of their luminance
// (FFTW): the peak of the normalised cross-power spectrum, refined to a fraction of a pixel. Both
// pictures are padded to a common size; x grows to the right, y upwards (origin at the bottom left).
#include <optional>

#include "Platform/Foundation/Point.h"
#include "Platform/Graphics/GraphicsImage.h"

namespace platform::ImageRegistration {

struct Translation {
  double dx = 0;
  double dy = 0;
};

// The height of the correlation peak (over the spectrum's bins that carry anything) below which two
// pictures are taken to share no content.
// A shifted copy with a third of it moved out and noise added still reaches about 0.27; pictures that
// share nothing stay near 0.1 or below.
inline constexpr double minimumCorrelation = 0.2;

// The displacement of `to`'s content relative to `from`'s: a `to` that shows `from` moved 7 pixels to
// the right and 3 down gives (7, -3). nullopt when a picture is empty, the pictures show nothing to
// align (a flat picture) or share no content (the correlation peak stays below minimumCorrelation).
std::optional<Translation> translationalOffset(const GraphicsImage& from, const GraphicsImage& to);

}  // namespace platform::ImageRegistration
