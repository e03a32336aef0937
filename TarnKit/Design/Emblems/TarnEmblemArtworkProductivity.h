#pragma once
// The productivity emblems, ordinals 0 to 37: one routine per application, chosen by ordinal.
#include "Platform/Graphics/GraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace tarn {

class TarnEmblemArtworkProductivity {
 public:
  TarnEmblemArtworkProductivity() = delete;

  static constexpr int firstOrdinal = 0;
  static constexpr int lastOrdinal = 37;

  // Draws the identity's emblem into a context already mapped to the design space and returns true;
  // false, drawing nothing, for an identity this family has no routine for.
  static bool draw(TarnAppIdentity identity, platform::GraphicsContext& context, const TarnEmblemTone& tone);
};

}  // namespace tarn
