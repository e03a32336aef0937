#pragma once
// A 128 x 128 tile of uniform grey noise, the same in every process, made once on first use. It has no alpha:
// whoever draws it chooses the opacity.
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Graphics/GraphicsImage.h"

namespace tarn::TarnMicroGrainCache {

inline constexpr int tileDimension = 128;

struct GreyTile {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<uint8_t> grey;  // one byte per pixel, rows top first

  // The tile as opaque RGBA, for contexts that draw only RGBA pictures.
  platform::GraphicsImage rgbaImage() const;
};

const std::optional<GreyTile>& tileImage();

}  // namespace tarn::TarnMicroGrainCache
