// Pictures made in the program: the sizes taken from outside input, pixels and their luminance.
#include "Platform/Graphics/GraphicsImage.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/PNGCodec.h"

namespace platform {
namespace {

TEST(GraphicsImageTests, SizesThatMakeAPicture) {
  EXPECT_TRUE(GraphicsImage::make(2, 3, std::vector<uint8_t>(24)).has_value());
  EXPECT_FALSE(GraphicsImage::make(2, 3, std::vector<uint8_t>(23)).has_value());
  EXPECT_FALSE(GraphicsImage::make(0, 3, {}).has_value());
  EXPECT_FALSE(GraphicsImage::make(3, 0, {}).has_value());
  // Beyond the pixel cap nothing is made, whatever the buffer.
  EXPECT_FALSE(GraphicsImage::make(65536, 1025, {}).has_value());
  // No side beyond what PNG writers take, so every picture has a PNG form.
  const auto tallest =
      GraphicsImage::make(1, GraphicsImage::maxSide, std::vector<uint8_t>(4u * GraphicsImage::maxSide));
  ASSERT_TRUE(tallest.has_value());
  EXPECT_TRUE(PNGCodec::encode(*tallest).has_value());
  EXPECT_FALSE(
      GraphicsImage::make(1, GraphicsImage::maxSide + 1, std::vector<uint8_t>(4u * GraphicsImage::maxSide + 4)));
  EXPECT_FALSE(
      GraphicsImage::make(GraphicsImage::maxSide + 1, 1, std::vector<uint8_t>(4u * GraphicsImage::maxSide + 4)));
}

TEST(GraphicsImageTests, FilledPicturesAndTheirPixels) {
  GraphicsImage image = GraphicsImage::filled(3, 2, 10, 20, 30, 40);
  ASSERT_TRUE(image.isConsistent());
  EXPECT_EQ(image.rgba.size(), 24u);
  EXPECT_EQ(std::vector<uint8_t>(image.pixel(2, 1), image.pixel(2, 1) + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
  image.pixel(1, 1)[0] = 99;
  EXPECT_EQ(image.rgba[(1 * 3 + 1) * 4], 99);
  EXPECT_NE(image, GraphicsImage::filled(3, 2, 10, 20, 30, 40));
  EXPECT_EQ(GraphicsImage::filled(3, 2, 10, 20, 30, 40), GraphicsImage::filled(3, 2, 10, 20, 30, 40));
  // No side, no pixels: the picture is empty and nothing draws or encodes it.
  const GraphicsImage empty = GraphicsImage::filled(0, 5);
  EXPECT_TRUE(empty.rgba.empty());
  EXPECT_FALSE(empty.isConsistent());
  EXPECT_FALSE(GraphicsImage().isWithinLimits());
  // A buffer of another size than the sides say is not within the limits either.
  GraphicsImage shortBuffer = GraphicsImage::filled(4, 4);
  shortBuffer.rgba.pop_back();
  EXPECT_FALSE(shortBuffer.isWithinLimits());
}

TEST(GraphicsImageTests, LuminanceIsOverWhite) {
  const struct {
    uint8_t red, green, blue, alpha;
    double expected;
  } rows[] = {
      {255, 255, 255, 255, 255.0},       // white
      {0, 0, 0, 255, 0.0},               // black
      {255, 0, 0, 255, 0.299 * 255},     // red
      {0, 255, 0, 255, 0.587 * 255},     // green
      {0, 0, 255, 255, 0.114 * 255},     // blue
      {0, 0, 0, 0, 255.0},               // fully transparent shows the white below
      {0, 0, 0, 51, 255.0 * (1 - 0.2)},  // a fifth of black over white
  };
  for (const auto& row : rows) {
    const GraphicsImage image = GraphicsImage::filled(1, 1, row.red, row.green, row.blue, row.alpha);
    EXPECT_NEAR(image.luminance(0, 0), row.expected, 1e-9)
        << int(row.red) << " " << int(row.green) << " " << int(row.blue) << " " << int(row.alpha);
  }
}

}  // namespace
}  // namespace platform
