/*
 * Checks the path from a requested size to a cached image. Point size and scale become a pixel
 * side, the side joins the identity and the look in a cache key, and the key decides whether an
 * image is handed out again. The renderer's static methods share one cache across tests, so images
 * requested by one test may still be there in the next. The cache's limits are also tested on
 * local TarnEmblemImageCache objects, which start empty. PNG output is judged by decoding it with
 * cairo.
 */
#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnEmblemImageCache.h"

namespace tarn {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The scale is held between 1 and 3 before it multiplies the point size: 20 at 0.5 gives 20 and 20
// at 4 gives 60. A NaN scale counts as 3, negative infinity as 1. The product is rounded (10.25 at
// 2 is 20.5 and gives 21) and then raised to at least 16. The limit applies to the product: 2730
// at 3 is 8190 and passes, 2731 at 3 is 8193 and gives nullopt.
TEST(TarnEmblemRenderer, PixelSidesFromPointSizeAndScale) {
  struct Case {
    double pointSize;
    double scale;
    std::optional<int> pixels;
  };
  const Case cases[] = {
      {32, 2, 64},       {64, 1, 64},     {5, 1, 16},          {20, 0.5, 20},  {20, 4, 60},
      {10.25, 2, 21},    {24, 2, 48},     {20, kNaN, 60},      {20, kInfinity, 60}, {20, -kInfinity, 20},
      {-3, 1, 16},       {4096, 2, 8192}, {2730, 3, 8190}, {2731, 3, std::nullopt},
      // Cannot be made: not finite, or a side beyond 8192.
      {kNaN, 1, std::nullopt}, {kInfinity, 2, std::nullopt}, {-kInfinity, 2, std::nullopt},
      {4097, 2, std::nullopt}, {1e300, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TarnEmblemRenderer::pixelSide(c.pointSize, c.scale), c.pixels) << c.pointSize << " @" << c.scale;
  }
}

TEST(TarnEmblemRenderer, TheDesignSpaceMapsOntoTheBitmapWithoutAFlip) {
  const int p = 120;
  // The scale is 0.88 · 120 / 60 = 1.76 pixels per design unit around (50, 50). The corner at 20
  // lies 30 units from the centre, which is 52.8 pixels, and lands at 7.2.
  platform::AffineTransform t = TarnEmblemRenderer::designTransform(p);
  platform::Point centre = t.apply({50, 50});
  EXPECT_NEAR(centre.x, 60, 1e-9);
  EXPECT_NEAR(centre.y, 60, 1e-9);
  // 60 design units span 88 % of the side; y grows downwards in both.
  platform::Point topLeft = t.apply({20, 20});
  EXPECT_NEAR(topLeft.x, 60 - 0.44 * p, 1e-9);
  EXPECT_NEAR(topLeft.y, 60 - 0.44 * p, 1e-9);
  // 70 maps to 60 + 20 · 1.76 = 95.2. With a flipped axis it would land at 24.8, which the check
  // of the centre could not reveal.
  platform::Point lower = t.apply({50, 70});
  EXPECT_GT(lower.y, centre.y);
  // The visible window is about 15.9 to 84.1.
  EXPECT_NEAR(t.apply({50 - 60 / (2 * 0.88), 0}).x, 0, 1e-9);
  // Half the bitmap is 60 pixels, or 60 / 1.76 = 34.09 design units, so anything drawn further
  // than that from the centre falls off the bitmap.
  EXPECT_NEAR(t.apply({50 + 60 / (2 * 0.88), 0}).x, p, 1e-9);
}

TEST(TarnEmblemRenderer, KeysNameTheRawIdPixelsAndLook) {
  EXPECT_EQ(TarnEmblemRenderer::cacheKey(TarnAppIdentity::norvik, 64, true), "norvik_64_tpl");
  EXPECT_EQ(TarnEmblemRenderer::cacheKey(TarnAppIdentity::norvik, 64, false), "norvik_64_glass");
  // The raw id of brisquel is "wyvel", so a key cannot be predicted from the enumerator's name.
  EXPECT_EQ(TarnEmblemRenderer::cacheKey(TarnAppIdentity::brisquel, 16, false), "wyvel_16_glass");
}

TEST(TarnEmblemRenderer, ImagesAreCachedByKeyAndHandedOutIdentically) {
  // 32 points at scale 2 make a bitmap of 64 pixels, while the image and its representation both
  // keep 32 x 32 points as their size.
  auto image = TarnEmblemRenderer::image(TarnAppIdentity::norvik, 32, 2, true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size, (platform::Size{32, 32}));
  EXPECT_TRUE(image->isTemplate);
  // ASSERT ends the test here if the list is empty, before the index below would read past its
  // end.
  ASSERT_EQ(image->representations.size(), 1u);
  EXPECT_EQ(image->representations[0]->pixelsWide(), 64);
  EXPECT_EQ(image->representations[0]->pixelsHigh(), 64);
  EXPECT_EQ(image->representations[0]->pointSize, (platform::Size{32, 32}));
  EXPECT_TRUE(TarnEmblemRenderer::isCached("norvik_64_tpl"));
  // Compares pointers: the second request must return the same object, not merely equal pixels.
  EXPECT_EQ(TarnEmblemRenderer::image(TarnAppIdentity::norvik, 32, 2, true), image);

  auto glass = TarnEmblemRenderer::image(TarnAppIdentity::norvik, 32, 2, false);
  // Identity and side are the same as above, so only the suffix of the key keeps the template
  // image from being returned here.
  EXPECT_NE(glass, image);
  EXPECT_FALSE(glass->isTemplate);
  EXPECT_TRUE(TarnEmblemRenderer::isCached("norvik_64_glass"));

  // The key holds no point size: 64 points at scale 1 receive the image made for 32 at scale 2.
  EXPECT_EQ(TarnEmblemRenderer::image(TarnAppIdentity::norvik, 64, 1, true), image);
  EXPECT_EQ(TarnEmblemRenderer::image(TarnAppIdentity::norvik, 64, 1, true)->size, (platform::Size{32, 32}));
}

TEST(TarnEmblemRenderer, SmallSizesAndScalesAreRaisedToTheirFloors) {
  // Two floors act on their own scales: the image's size rises from 5 to 10 points, and its bitmap
  // is 16 pixels wide, not 10.
  auto small = TarnEmblemRenderer::image(TarnAppIdentity::selvick, 5, 1, false);
  EXPECT_EQ(small->size, (platform::Size{10, 10}));
  ASSERT_EQ(small->representations.size(), 1u);
  EXPECT_EQ(small->representations[0]->pixelsWide(), 16);
  EXPECT_TRUE(TarnEmblemRenderer::isCached("selvick_16_glass"));
  EXPECT_EQ(TarnEmblemRenderer::image(TarnAppIdentity::selvick, 10.25, 2, false)->representations[0]->pixelsWide(),
            21);
}

TEST(TarnEmblemRenderer, RequestsThatCannotBeMadeGiveEmptyImagesNotCached) {
  struct Case {
    double pointSize;
    double scale;
  };
  // The first two are not finite; 5000 at scale 2 asks for 10,000 pixels and 1e12 for far more,
  // both beyond 8192.
  const Case cases[] = {{kInfinity, 2}, {kNaN, 2}, {5000, 2}, {1e12, 1}};
  for (const Case& c : cases) {
    // Counted afresh in each round, because the shared cache may already hold images from other
    // tests.
    std::size_t before = TarnEmblemRenderer::cachedImageCount();
    auto image = TarnEmblemRenderer::image(TarnAppIdentity::kalvern, c.pointSize, c.scale, false);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isEmpty()) << c.pointSize;
    EXPECT_EQ(TarnEmblemRenderer::cachedImageCount(), before) << c.pointSize;
  }
  // An empty image still carries the requested point size.
  EXPECT_EQ(TarnEmblemRenderer::image(TarnAppIdentity::kalvern, 5000, 2, false)->size, (platform::Size{5000, 5000}));
}

// Cairo's PNG reader, for checking what the renderer wrote.
cairo_surface_t* decode(const std::vector<uint8_t>& png) {
  // Cairo reads the stream before the call returns, so the reader can live on the stack. The
  // caller owns the returned surface and must destroy it. A failed read gives a surface with an
  // error status rather than null, so the status has to be checked before the size.
  struct Reader {
    const std::vector<uint8_t>* bytes;
    std::size_t offset;
  } reader{&png, 0};
  auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    // Cairo's read function has no way to report a short read, so a truncated PNG must end in an
    // error instead of a partial copy.
    if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
  };
  return cairo_image_surface_create_from_png_stream(read, &reader);
}

TEST(TarnEmblemRenderer, PNGDataDecodesToTheRequestedSizeWithAlpha) {
  for (int side : {16, 128, 333}) {
    std::vector<uint8_t> png = TarnEmblemRenderer::pngData(TarnAppIdentity::norvik, side);
    // The PNG signature alone takes 8 bytes.
    ASSERT_GT(png.size(), 8u);
    cairo_surface_t* decoded = decode(png);
    ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(decoded), side);
    EXPECT_EQ(cairo_image_surface_get_height(decoded), side);
    // Cairo's reader returns RGB24 for a PNG without alpha, so the format tells the two apart.
    EXPECT_EQ(cairo_image_surface_get_format(decoded), CAIRO_FORMAT_ARGB32) << "has an alpha channel";
    cairo_surface_destroy(decoded);
  }
}

TEST(TarnEmblemRenderer, PNGDataOfSidesThatCannotBeMadeIsEmpty) {
  // Here 0 and negative sides fail, whereas pixelSide raises a small or negative point size to 16.
  // 8193 is the first side past the limit.
  for (int side : {0, -1, -512, 8193, 100000}) {
    EXPECT_TRUE(TarnEmblemRenderer::pngData(TarnAppIdentity::norvik, side).empty()) << side;
  }
}

TEST(TarnEmblemRenderer, ImagesOfDrawnEmblemsAreWhiteShapesOnTransparency) {
  // The bound is the last ordinal of the 101 identities; an identity added after it is not covered
  // until the bound is raised.
  for (int ordinal = 0; ordinal <= 100; ++ordinal) {
    platform::RecordingGraphicsContext context;
    EXPECT_TRUE(TarnEmblemRenderer::drawFlatEmblem(*TarnAppIdentity::fromOrdinal(ordinal), context,
                                                   TarnEmblemTone::whiteGlass()))
        << ordinal;
  }
  auto image = TarnEmblemRenderer::image(TarnAppIdentity::wyvel, 24, 2, false);
  ASSERT_EQ(image->representations.size(), 1u);
  // The reference points into the bitmap owned by image, which must outlive the loop below.
  const platform::GraphicsImage& pixels = image->representations[0]->pixels;
  ASSERT_TRUE(pixels.isConsistent());
  std::size_t painted = 0;
  bool cornerClear = pixels.rgba[3] == 0;
  // Four bytes per pixel with alpha last, so rgba[3] above is the alpha of the first pixel, a
  // corner.
  for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
    if (pixels.rgba[i + 3] == 0) continue;
    ++painted;
    // White shapes: only the alpha varies (faint edge pixels lose precision when unpremultiplied).
    if (pixels.rgba[i + 3] > 32) {
      EXPECT_GE(pixels.rgba[i], 240);
    }
  }
  EXPECT_GT(painted, 0u);
  EXPECT_TRUE(cornerClear);
}

TEST(TarnEmblemRenderer, TheCacheKeepsAtMost256Images) {
  // 257 keys of small bitmaps: identities times three sides.
  for (int i = 0; i < 257; ++i) {
    // The remainder walks the identities and the quotient the sides 16, 17 and 18, so no key
    // repeats. Sides below 16 would be raised to 16 and collapse onto one key. The last round, i =
    // 256, asks for identity 54 at side 18.
    TarnAppIdentity identity = TarnAppIdentity::allCases()[i % 101];
    TarnEmblemRenderer::image(identity, 16 + i / 101, 1, true);
  }
  EXPECT_LE(TarnEmblemRenderer::cachedImageCount(), 256u);
  // The latest request is among those kept.
  EXPECT_TRUE(TarnEmblemRenderer::isCached(TarnEmblemRenderer::cacheKey(TarnAppIdentity::allCases()[256 % 101], 18, true)));
}

TEST(TarnEmblemRenderer, ConcurrentRequestsShareTheCache) {
  std::vector<std::thread> threads;
  // Sized before the threads start and not resized while they run. Each thread writes only its own
  // element, so the vector needs no lock.
  std::vector<std::shared_ptr<const TarnEmblemImage>> results(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&results, i] {
      for (int round = 0; round < 20; ++round) {
        // Even threads ask for the template look and odd ones for glass, so four threads compete
        // for each key.
        results[i] = TarnEmblemRenderer::image(TarnAppIdentity::allCases()[round], 40, 1, i % 2 == 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(results[i]);
    EXPECT_EQ(results[i]->representations.size(), 1u);
  }
  // Once all are in, every request of a key gives the object the cache holds.
  auto again = TarnEmblemRenderer::image(TarnAppIdentity::allCases()[19], 40, 1, true);
  EXPECT_EQ(TarnEmblemRenderer::image(TarnAppIdentity::allCases()[19], 40, 1, true), again);
}

TEST(TarnEmblemImageCache, DropsTheLeastRecentlyUsedBeyondItsLimit) {
  TarnEmblemImageCache cache(3);
  // These images hold no bitmaps, which leaves the limit of 3 entries as the one that acts.
  auto image = [] { return std::make_shared<const TarnEmblemImage>(); };
  auto a = image();
  cache.store("a", a);
  cache.store("b", image());
  cache.store("c", image());
  EXPECT_EQ(cache.find("a"), a);  // a is now the most recent
  // From oldest to newest the order is now b, c, a, so d pushes out b although a was stored first.
  cache.store("d", image());
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_EQ(cache.find("a"), a);
  auto replacement = image();
  // Storing under a key already present swaps its image and adds no entry, so the count stays 3.
  cache.store("a", replacement);
  EXPECT_EQ(cache.find("a"), replacement);
  EXPECT_EQ(cache.count(), 3u);
  cache.removeAll();
  EXPECT_EQ(cache.count(), 0u);
}

TEST(TarnEmblemImageCache, KeepsTheBitmapsWithinItsByteLimit) {
  // Bitmaps of 100 x 100 pixels take 40,000 bytes each; the cache holds 100,000.
  TarnEmblemImageCache cache(256, 100000);
  auto image = [](uint32_t side) {
    auto bitmap = std::make_shared<TarnEmblemBitmap>();
    bitmap->pixels = platform::GraphicsImage::filled(side, side);
    auto made = std::make_shared<TarnEmblemImage>();
    made->representations.push_back(bitmap);
    return std::shared_ptr<const TarnEmblemImage>(made);
  };
  auto a = image(100);
  cache.store("a", a);
  cache.store("b", image(100));
  EXPECT_EQ(cache.bytes(), 80000u);
  // This lookup also makes a the most recent. A third bitmap would bring the total to 120,000
  // bytes, so one entry has to go, and b is now the oldest.
  EXPECT_EQ(cache.find("a"), a);
  cache.store("c", image(100));  // over the limit: the least recently used (b) goes
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(cache.bytes(), 80000u);
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_EQ(cache.find("a"), a);
  // 200 · 200 · 4 = 160,000 bytes exceed the limit of 100,000 even in an empty cache.
  cache.store("huge", image(200));  // alone over the limit: not kept, and nothing else is pushed out
  EXPECT_EQ(cache.find("huge"), nullptr);
  EXPECT_EQ(cache.count(), 2u);
  // The old 40,000 bytes of a are taken off and 10 · 10 · 4 = 400 added: 80,000 − 40,000 + 400 =
  // 40,400.
  cache.store("a", image(10));  // a replacement counts its own bytes
  EXPECT_EQ(cache.bytes(), 40400u);
  cache.removeAll();
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace tarn
