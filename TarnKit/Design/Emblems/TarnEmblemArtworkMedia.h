#pragma once
// The media emblems, ordinals 38 to 59: one routine per application, chosen by ordinal.
#include "Platform/Graphics/GraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"
#include "TarnKit/Design/Emblems/TarnFlatPaint.h"

namespace tarn {

class TarnEmblemArtworkMedia {
 public:
  TarnEmblemArtworkMedia() = delete;

  static constexpr int firstOrdinal = 38;
  static constexpr int lastOrdinal = 59;

  // Draws the identity's emblem into a context already mapped to the design space and returns true;
  // false, drawing nothing, for an identity this family has no routine for.
  static bool draw(TarnAppIdentity identity, platform::GraphicsContext& context, const TarnEmblemTone& tone);

  // The isometric block's own four paints.
  struct BlockPaints {
    TarnFlatPaint top;
    TarnFlatPaint side;
    TarnFlatPaint facet;
    TarnFlatPaint shade;
  };
  // The television's own two paints.
  struct TelevisionPaints {
    TarnFlatPaint antenna;
    TarnFlatPaint stand;
  };
  // A flat light tone with a light primary keeps fixed blues; a dark one mixes its primary with the
  // light cut-out colour. A primary without three readable components falls back to a navy.
  static BlockPaints blockPaints(const TarnEmblemTone& tone);
  static TelevisionPaints televisionPaints(const TarnEmblemTone& tone);

  // A bar of a bar table: centre x, height, and whether it is emphasised.
  struct Bar {
    double x;
    double height;
    bool emphasised;
  };
  static constexpr Bar waveformBars[7] = {{23, 14, false}, {32, 28, false}, {41, 42, true}, {50, 52, true},
                                          {59, 36, true},  {68, 22, false}, {77, 10, false}};
  static constexpr Bar voiceBars[5] = {
      {30, 12, false}, {40, 24, true}, {50, 34, true}, {60, 24, true}, {70, 12, false}};
};

}  // namespace tarn
