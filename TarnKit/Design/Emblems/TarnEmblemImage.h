#pragma once
// An emblem image handed out by the renderer: its size in points, its bitmap representations (one,
// or none for an image that could not be made) and whether it is a template image that the
// interface tints. Shared and read-only once made.
#include <memory>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "TarnKit/Design/Emblems/TarnEmblemBitmap.h"

namespace tarn {

struct TarnEmblemImage {
  platform::Size size;
  bool isTemplate = false;
  std::vector<std::shared_ptr<const TarnEmblemBitmap>> representations;

  bool isEmpty() const { return representations.empty(); }
};

}  // namespace tarn
