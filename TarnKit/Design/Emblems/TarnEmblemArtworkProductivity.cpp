#include "TarnKit/Design/Emblems/TarnEmblemArtworkProductivity.h"

namespace tarn {

bool TarnEmblemArtworkProductivity::draw(TarnAppIdentity identity, platform::GraphicsContext& context,
                                   const TarnEmblemTone& tone) {
  (void)context;
  (void)tone;
  if (identity.ordinal() < firstOrdinal || identity.ordinal() > lastOrdinal) return false;
  // The family's routines are not drawn yet: no identity of the range draws.
  return false;
}

}  // namespace tarn
