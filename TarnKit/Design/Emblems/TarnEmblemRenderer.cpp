/*
 * Turns an application identity into a square emblem bitmap and hands it out as an image or as PNG
 * bytes. An image request is first reduced to a pixel side, which together with the identity and
 * the template flag forms the cache key; only a miss draws, and only a drawn image is stored. PNG
 * requests go straight to the same drawing routine and bypass the cache. Graphics errors and
 * exhausted memory surface as empty results, not as exceptions.
 */
#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/GraphicsError.h"
#include "TarnKit/Design/Emblems/TarnEmblemArtworkMedia.h"
#include "TarnKit/Design/Emblems/TarnEmblemArtworkProductivity.h"
#include "TarnKit/Design/Emblems/TarnEmblemArtworkSystemNet.h"
#include "TarnKit/Design/Emblems/TarnEmblemImageCache.h"

namespace tarn {
namespace {

// Built on first use and shared by every caller in the process; both limits are fixed at that
// moment.
TarnEmblemImageCache& sharedCache() {
  static TarnEmblemImageCache cache(TarnEmblemRenderer::cacheCountLimit, TarnEmblemRenderer::cacheByteLimit);
  return cache;
}

}  // namespace

std::string TarnEmblemRenderer::cacheKey(TarnAppIdentity identity, int pixels, bool asTemplate) {
  return std::string(identity.rawValue()) + "_" + std::to_string(pixels) + (asTemplate ? "_tpl" : "_glass");
}

std::optional<int> TarnEmblemRenderer::pixelSide(double pointSize, double scale) {
  if (!std::isfinite(pointSize)) return std::nullopt;
  double points = std::max(pointSize, 10.0);
  // NaN needs its own branch because std::clamp would pass it through. Example: 24 points at scale
  // 2 give 48 pixels, while 5 points at scale 1 become 10 and are then raised to 16.
  double effectiveScale = std::isnan(scale) ? 3.0 : std::clamp(scale, 1.0, 3.0);
  double pixels = std::max(std::round(points * effectiveScale), 16.0);
  // Beyond the limit the bitmap would take gigabytes (and no longer converts to an int).
  if (!(pixels <= maximumPixelSide)) return std::nullopt;
  return static_cast<int>(pixels);
}

std::shared_ptr<const TarnEmblemImage> TarnEmblemRenderer::image(TarnAppIdentity identity, double pointSize,
                                                                 double scale, bool asTemplate) {
  std::optional<int> pixels = pixelSide(pointSize, scale);
  double points = std::isfinite(pointSize) ? std::max(pointSize, 10.0) : 0.0;
  if (!pixels) {
    auto empty = std::make_shared<TarnEmblemImage>();
    empty->size = {points, points};
    empty->isTemplate = asTemplate;
    return empty;
  }
  // The key holds pixels, not points: 20 points at scale 3 and 30 points at scale 2 both give 60
  // and share one entry. The template flag belongs in it because the image object carries that
  // flag, although the drawn pixels are the same.
  std::string key = cacheKey(identity, *pixels, asTemplate);
  if (std::shared_ptr<const TarnEmblemImage> cached = sharedCache().find(key)) return cached;

  auto made = std::make_shared<TarnEmblemImage>();
  made->size = {points, points};
  made->isTemplate = asTemplate;
  std::optional<TarnEmblemBitmap> bitmap = makeBitmap(identity, *pixels, nullptr);
  if (!bitmap) return made;  // could not be drawn: empty and not kept
  // makeBitmap measures the bitmap in pixels; this replaces that with the requested points before
  // the bitmap becomes const.
  bitmap->pointSize = {points, points};
  made->representations.push_back(std::make_shared<const TarnEmblemBitmap>(std::move(*bitmap)));
  sharedCache().store(key, made);
  return made;
}

std::vector<uint8_t> TarnEmblemRenderer::pngData(TarnAppIdentity identity, int pixelSize) {
  std::vector<uint8_t> bytes;
  if (!makeBitmap(identity, pixelSize, &bytes)) return {};
  return bytes;
}

bool TarnEmblemRenderer::drawFlatEmblem(TarnAppIdentity identity, platform::GraphicsContext& context,
                                        const TarnEmblemTone& tone) {
  if (TarnEmblemArtworkProductivity::draw(identity, context, tone)) return true;
  if (TarnEmblemArtworkMedia::draw(identity, context, tone)) return true;
  return TarnEmblemArtworkSystemNet::draw(identity, context, tone);
}

platform::AffineTransform TarnEmblemRenderer::designTransform(int pixelSize) {
  const double p = pixelSize;
  // For p = 120, s is 1.76: design x 20 lands at 60 - 30 * 1.76 = 7.2 and x 80 at 112.8, a span of
  // 105.6 pixels or 88 % of the side.
  const double s = p * 0.88 / 60;
  // Cairo's bitmaps run y-down like the design space: no flip, 60 design units over 88 %.
  return platform::AffineTransform::translation(p / 2, p / 2).scaled(s, s).translated(-50, -50);
}

std::size_t TarnEmblemRenderer::cachedImageCount() { return sharedCache().count(); }

bool TarnEmblemRenderer::isCached(const std::string& key) { return sharedCache().find(key) != nullptr; }

std::optional<TarnEmblemBitmap> TarnEmblemRenderer::makeBitmap(TarnAppIdentity identity, int pixelSize,
                                                               std::vector<uint8_t>* pngBytes) {
  if (pixelSize <= 0 || pixelSize > maximumPixelSide) return std::nullopt;
  try {
    platform::CairoGraphicsContext context(pixelSize, pixelSize);
    const double p = pixelSize;
    context.saveState();
    // Cutout paints erase whatever is already drawn, so the emblem is composed in a layer of its
    // own. The layer must be closed before the snapshot and the PNG are taken, or they would lack
    // the composed emblem.
    context.beginTransparencyLayer();
    context.concatTransform(designTransform(pixelSize));
    drawFlatEmblem(identity, context, TarnEmblemTone::whiteGlass());
    context.endTransparencyLayer();
    context.restoreState();
    TarnEmblemBitmap bitmap;
    bitmap.pixels = context.snapshot();
    bitmap.pointSize = {p, p};
    if (pngBytes != nullptr) *pngBytes = context.pngBytes();
    return bitmap;
  } catch (const platform::GraphicsError&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace tarn
