#pragma once
// The system and network emblems, ordinals 60 to 100: one routine per application, chosen by ordinal.
#include "Platform/Graphics/GraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace tarn {

class TarnEmblemArtworkSystemNet {
 public:
  TarnEmblemArtworkSystemNet() = delete;

  static constexpr int firstOrdinal = 60;
  static constexpr int lastOrdinal = 100;

  // Draws the identity's emblem into a context already mapped to the design space and returns true;
  // false, drawing nothing, for an identity this family has no routine for.
  static bool draw(TarnAppIdentity identity, platform::GraphicsContext& context, const TarnEmblemTone& tone);
};

}  // namespace tarn
