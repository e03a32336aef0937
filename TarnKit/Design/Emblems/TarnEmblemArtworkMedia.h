#pragma once
// The media emblems, ordinals 38 to 59: one routine per application, chosen by ordinal.
#include "Platform/Graphics/GraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace tarn {

class TarnEmblemArtworkMedia {
 public:
  TarnEmblemArtworkMedia() = delete;

  static constexpr int firstOrdinal = 38;
  static constexpr int lastOrdinal = 59;

  // Draws the identity's emblem into a context already mapped to the design space and returns true;
  // false, drawing nothing, for an identity this family has no routine for.
  static bool draw(TarnAppIdentity identity, platform::GraphicsContext& context, const TarnEmblemTone& tone);
};

}  // namespace tarn
