#pragma once
// Turns a suite application's identity into its emblem: an image of a point size at a screen scale,
// kept in one process-wide cache of 256 entries; PNG bytes of a pixel size; or drawn straight into
// a caller's context, already mapped to the 100-unit design space, in any tone. Every bitmap is
// drawn in the white glass tone. A bitmap that cannot be made (a size that is not finite, a side
// of 0 or less or above 8192 pixels) gives an empty image, not cached, or empty PNG bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemBitmap.h"
#include "TarnKit/Design/Emblems/TarnEmblemImage.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace tarn {

class TarnEmblemRenderer {
 public:
  TarnEmblemRenderer() = delete;

  static constexpr std::size_t cacheCountLimit = 256;
  // Large emblems take megabytes each (an 8,192-pixel one 256 MiB): the cache keeps at most this many bytes.
  static constexpr std::size_t cacheByteLimit = std::size_t{128} << 20;
  static constexpr int maximumPixelSide = 8192;

  // Point size at least 10; scale clamped to 1...3 (not a number: 3); pixels = point size times
  // scale, rounded half away from zero, at least 16. Cached under `cacheKey`; while cached, the
  // same key gives the same image object, made for the first request's point size.
  static std::shared_ptr<const TarnEmblemImage> image(TarnAppIdentity identity, double pointSize, double scale,
                                                      bool asTemplate);
  // PNG bytes of a pixelSize-square bitmap, not cached; empty when none can be made.
  static std::vector<uint8_t> pngData(TarnAppIdentity identity, int pixelSize);
  // Asks the productivity, media, then system and network family, stopping at the first that
  // draws; whether one drew.
  static bool drawFlatEmblem(TarnAppIdentity identity, platform::GraphicsContext& context,
                             const TarnEmblemTone& tone);

  // "<raw id>_<pixels>_tpl" or "..._glass".
  static std::string cacheKey(TarnAppIdentity identity, int pixels, bool asTemplate);
  // The pixel side `image` uses, or none when the request cannot be made.
  static std::optional<int> pixelSide(double pointSize, double scale);

  // Design space to bitmap pixels for a side of p: translate(p/2, p/2), scale(s, s) with
  // s = p·0.88/60, translate(−50, −50). Both run y-down, so nothing is flipped; the window shown is
  // about 15.9 to 84.1 on both axes.
  static platform::AffineTransform designTransform(int pixelSize);

  // Looking into the process-wide cache, for diagnostics.
  static std::size_t cachedImageCount();
  static bool isCached(const std::string& key);

 private:
  static std::optional<TarnEmblemBitmap> makeBitmap(TarnAppIdentity identity, int pixelSize,
                                                    std::vector<uint8_t>* pngBytes);
};

}  // namespace tarn
