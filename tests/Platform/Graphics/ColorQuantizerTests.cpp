/*
 * Feeds synthetic pictures to ColorQuantizer::quantize and compares the palette and indices it
 * returns with the source pixels. The two picture builders write opaque pixels row by row, so
 * pixel p of the source and index p of the result describe the same place. Exact equality is asked
 * for when the colours fit the palette; for gradients the tests compare sums over 8×8 blocks,
 * since a dithered pixel may be far off alone while its neighbourhood is right. The remaining
 * cases cover thin sizes, out-of-range colour counts and a pixel buffer that does not match its
 * sides.
 */
#include "Platform/Graphics/ColorQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "Platform/Graphics/GraphicsError.h"

namespace platform {
namespace {

// Calls color(x, y) with x running fastest, so the pixel at (x, y) starts at rgba[(y * width + x)
// * 4]. The tests rely on that order when they index the source by pixel number. Alpha is fixed at
// 255.
GraphicsImage picture(uint32_t width, uint32_t height, auto color) {
  GraphicsImage image;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      std::array<uint8_t, 3> c = color(x, y);
      image.rgba.insert(image.rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  return image;
}

// A smooth picture with far more than 256 colours.
GraphicsImage gradient(uint32_t width, uint32_t height) {
  // Red follows x, green follows y and blue follows the diagonal up to 127. The std::max calls
  // keep the divisors at 1 or more: for a 1×1 picture width - 1 and width + height - 2 are both 0.
  return picture(width, height, [&](uint32_t x, uint32_t y) {
    return std::array<uint8_t, 3>{static_cast<uint8_t>(x * 255 / std::max(1u, width - 1)),
                                  static_cast<uint8_t>(y * 255 / std::max(1u, height - 1)),
                                  static_cast<uint8_t>((x + y) * 127 / std::max(1u, width + height - 2))};
  });
}

std::array<uint8_t, 3> colorAt(const IndexedImage& image, std::size_t pixel) { return image.palette[image.indices[pixel]]; }

TEST(ColorQuantizer, FewColoursAreKeptExactly) {
  const std::array<uint8_t, 3> colors[] = {{255, 0, 0}, {0, 128, 0}, {20, 40, 250}, {250, 250, 250}, {0, 0, 0}};
  // Runs of three equal pixels that shift by one colour per row. Row 0 already goes through all
  // five colours, as x / 3 reaches 12.
  GraphicsImage image = picture(37, 11, [&](uint32_t x, uint32_t y) { return colors[(x / 3 + y) % 5]; });
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither);
    IndexedImage indexed = ColorQuantizer::quantize(image, 256, dither);
    ASSERT_TRUE(indexed.isConsistent());
    // With room for 256 entries the five colours need no approximation, so dithering has no error
    // to spread and both passes must give the same exact result.
    EXPECT_EQ(indexed.palette.size(), 5u);
    for (std::size_t p = 0; p < indexed.indices.size(); ++p) {
      const uint8_t* source = &image.rgba[p * 4];
      EXPECT_EQ(colorAt(indexed, p), (std::array<uint8_t, 3>{source[0], source[1], source[2]})) << p;
    }
  }
}

TEST(ColorQuantizer, GradientsStayCloseOnAverage) {
  GraphicsImage image = gradient(256, 160);
  for (std::size_t colors : {std::size_t(16), std::size_t(256)}) {
    SCOPED_TRACE(colors);
    IndexedImage indexed = ColorQuantizer::quantize(image, colors, true);
    EXPECT_LE(indexed.palette.size(), colors);
    // Averages over 8×8 blocks, which is how dithering is seen.
    double worst = 0, total = 0;
    int blocks = 0;
    for (uint32_t by = 0; by < 160; by += 8) {
      for (uint32_t bx = 0; bx < 256; bx += 8) {
        // Channels are judged separately, so blocks counts 20 × 32 blocks times 3 channels, 1920
        // in all. The sums keep their sign until the block is complete: a pixel 10 too bright and
        // one 10 too dark cancel out. Dividing by 64 turns a sum into a mean per pixel.
        for (int c = 0; c < 3; ++c) {
          double source = 0, quantized = 0;
          for (uint32_t y = by; y < by + 8; ++y) {
            for (uint32_t x = bx; x < bx + 8; ++x) {
              std::size_t p = y * 256 + x;
              source += image.rgba[p * 4 + c];
              quantized += colorAt(indexed, p)[c];
            }
          }
          worst = std::max(worst, std::abs(source - quantized) / 64);
          total += std::abs(source - quantized) / 64;
          blocks += 1;
        }
      }
    }
    // The far corners of the colour cube lie outside the palette's reach; the rest follows closely.
    EXPECT_LT(total / blocks, colors == 256 ? 1.5 : 6.0);
    EXPECT_LT(worst, colors == 256 ? 8.0 : 40.0);
  }
}

TEST(ColorQuantizer, DitheringBeatsPlainMappingOnBlockAverages) {
  GraphicsImage image = gradient(128, 128);
  auto blockError = [&](const IndexedImage& indexed) {
    double total = 0;
    for (uint32_t by = 0; by < 128; by += 8) {
      for (uint32_t bx = 0; bx < 128; bx += 8) {
        for (int c = 0; c < 3; ++c) {
          double difference = 0;
          for (uint32_t y = by; y < by + 8; ++y) {
            for (uint32_t x = bx; x < bx + 8; ++x) {
              std::size_t p = y * 128 + x;
              // Both bytes are promoted to int before the subtraction, so the difference can be
              // negative and errors within a block can cancel.
              difference += image.rgba[p * 4 + c] - colorAt(indexed, p)[c];
            }
          }
          total += std::abs(difference) / 64;
        }
      }
    }
    return total;
  };
  EXPECT_LT(blockError(ColorQuantizer::quantize(image, 8, true)), blockError(ColorQuantizer::quantize(image, 8, false)));
}

TEST(ColorQuantizer, OddAndTinyPicturesStayInsideTheirBuffers) {
  struct Case {
    uint32_t width, height;
  };
  // A single column has no neighbours to the left or right and a single row has none below, which
  // are the places where spreading an error could leave the buffer.
  for (Case c : {Case{1, 1}, Case{1, 300}, Case{301, 1}, Case{3, 7}, Case{17, 5}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    IndexedImage indexed = ColorQuantizer::quantize(gradient(c.width, c.height), 256, true);
    ASSERT_TRUE(indexed.isConsistent());
    for (uint8_t index : indexed.indices) ASSERT_LT(index, indexed.palette.size());
  }
}

TEST(ColorQuantizer, TheColourCountIsClampedAndInconsistentPicturesAreRefused) {
  // A request for 0 colours is raised to 2 rather than refused; the palette may still come out
  // smaller, but not empty.
  IndexedImage two = ColorQuantizer::quantize(gradient(64, 64), 0, true);
  EXPECT_LE(two.palette.size(), 2u);
  EXPECT_GE(two.palette.size(), 1u);
  EXPECT_LE(ColorQuantizer::quantize(gradient(64, 64), 100000).palette.size(), 256u);

  GraphicsImage broken = gradient(4, 4);
  // Leaves 63 bytes where 4×4 pixels need 64.
  broken.rgba.pop_back();
  EXPECT_THROW(ColorQuantizer::quantize(broken), GraphicsError);
  EXPECT_THROW(ColorQuantizer::quantize(GraphicsImage{}), GraphicsError);
}

}  // namespace
}  // namespace platform
