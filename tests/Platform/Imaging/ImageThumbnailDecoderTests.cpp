#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Imaging/ImageThumbnailDecoder.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using Decoder = ImageThumbnailDecoder;
using strevio::test::TemporaryDirectory;

std::string pngOf(uint32_t width, uint32_t height, uint8_t red = 200) {
  const auto bytes = PNGCodec::encode(GraphicsImage::filled(width, height, red, 40, 90));
  return bytes.value_or(std::string());
}

// A picture in another format, converted by ffmpeg from a generated colour field; nothing without ffmpeg.
std::optional<std::string> convertedPicture(const TemporaryDirectory& folder, const std::string& name,
                                            const std::string& size) {
  const std::string path = folder.file(name);
  if (!strevio::test::runFFmpeg({"-f", "lavfi", "-i", "color=c=0x3366cc:s=" + size, "-frames:v", "1", "-y", path}))
    return std::nullopt;
  const std::string bytes = strevio::test::readFileOrEmpty(path);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

TEST(ImageThumbnailDecoderTests, SniffsTheFourFormatsByTheirFirstBytes) {
  const struct {
    std::string bytes;
    std::optional<Decoder::Format> format;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8) + "rest", Decoder::Format::png},
      {std::string("\xFF\xD8\xFF\xE0", 4), Decoder::Format::jpeg},
      {"GIF89a....", Decoder::Format::gif},
      {"GIF87a....", Decoder::Format::gif},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), Decoder::Format::webp},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt},
      {"BM", std::nullopt},
      {std::string("\x89PNG", 4), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoder::sniff(c.bytes), c.format) << c.bytes;
}

TEST(ImageThumbnailDecoderTests, DecodedSizeFillsTheBoxWithoutGrowingAndRefusesBeyondTheCaps) {
  const Decoder::Limits limits;  // a box of 224 x 136, 25 megapixels
  const struct {
    int64_t width, height;
    std::optional<Decoder::Size> size;
  } cases[] = {
      {2240, 1360, Decoder::Size{224, 136}},
      {1000, 1000, Decoder::Size{224, 224}},  // fills the box's width, the height is cropped
      {3000, 1000, Decoder::Size{408, 136}},  // fills the box's height
      {100, 50, Decoder::Size{100, 50}},      // never scaled up
      {5000, 5000, Decoder::Size{224, 224}},  // exactly 25 megapixels
      {5000, 5001, std::nullopt},             // one row more than the pixel cap
      {100000, 10, Decoder::Size{224, 1}},    // too long to fill: fitted instead
      {0, 10, std::nullopt},
      {10, -1, std::nullopt},
      {2'000'000, 1, std::nullopt},  // beyond the graphics side limit
  };
  for (const auto& c : cases)
    EXPECT_EQ(Decoder::decodedSize(c.width, c.height, limits), c.size) << c.width << "x" << c.height;
}

TEST(ImageThumbnailDecoderTests, DecodesAPngAtTheBoundedSize) {
  const auto image = Decoder::decode(pngOf(1120, 680));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 224u);
  EXPECT_EQ(image->height, 136u);
  ASSERT_TRUE(image->isConsistent());
  const uint8_t* centre = image->pixel(112, 68);
  EXPECT_NEAR(centre[0], 200, 2);
  EXPECT_NEAR(centre[1], 40, 2);
  EXPECT_NEAR(centre[2], 90, 2);
  EXPECT_EQ(centre[3], 255);
}

TEST(ImageThumbnailDecoderTests, DecodesJpegWebPAndGifWithinTheBox) {
  TemporaryDirectory folder;
  for (const std::string name : {"shot.jpg", "shot.webp", "shot.gif"}) {
    const auto bytes = convertedPicture(folder, name, "640x400");
    if (!bytes) GTEST_SKIP() << "ffmpeg cannot write " << name;
    const auto image = Decoder::decode(*bytes);
    ASSERT_TRUE(image.has_value()) << name;
    EXPECT_EQ(image->width, 224u) << name;
    EXPECT_EQ(image->height, 140u) << name;
    const uint8_t* centre = image->pixel(100, 70);
    EXPECT_NEAR(centre[2], 0xcc, 12) << name;
  }
}

TEST(ImageThumbnailDecoderTests, APictureOverThePixelCapDoesNotDecode) {
  Decoder::Limits limits;
  limits.maxSourcePixels = 400 * 300;
  const std::string exactly = pngOf(400, 300);
  const std::string oneRowMore = pngOf(400, 301);
  EXPECT_TRUE(Decoder::decode(exactly, limits).has_value());
  EXPECT_FALSE(Decoder::decode(oneRowMore, limits).has_value());
}

TEST(ImageThumbnailDecoderTests, BytesOverTheByteCapDoNotDecode) {
  const std::string png = pngOf(64, 64);
  Decoder::Limits limits;
  limits.maxBytes = png.size();
  EXPECT_TRUE(Decoder::decode(png, limits).has_value());
  limits.maxBytes = png.size() - 1;
  EXPECT_FALSE(Decoder::decode(png, limits).has_value());
  // The default cap is the attachment limit of 5 MiB: a picture padded past it is refused unread.
  std::string padded = png;
  padded.resize(5'242'881, '\0');
  EXPECT_FALSE(Decoder::decode(padded).has_value());
}

// A picture of noise, so that its compressed rows fill most of the file.
std::string noisyPng(uint32_t width, uint32_t height) {
  GraphicsImage image = GraphicsImage::filled(width, height);
  uint32_t state = 12345;
  for (auto& byte : image.rgba) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return PNGCodec::encode(image).value_or(std::string());
}

TEST(ImageThumbnailDecoderTests, DamagedAndForeignBytesDoNotDecode) {
  const std::string png = noisyPng(300, 200);
  const std::vector<std::string> inputs = {
      "",
      "not an image at all",
      png.substr(0, 8),
      png.substr(0, 30),  // cut inside the header
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>",
      std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10),
      std::string("GIF89a\x01\0\x01\0", 10),
      std::string("RIFF\x04\0\0\0WEBP", 12),
  };
  for (const auto& bytes : inputs) EXPECT_FALSE(Decoder::decode(bytes).has_value()) << bytes.size();
}

TEST(ImageThumbnailDecoderTests, AForgedHugeHeaderIsRefusedBeforeItsPixelsAreMade) {
  // A valid PNG whose header then claims 60000 x 60000 pixels (with a fixed checksum): refused
  // from the header alone.
  std::string png = pngOf(8, 8);
  auto putBE = [&](std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  };
  putBE(16, 60000);
  putBE(20, 60000);
  // The CRC of the IHDR chunk covers its type and data.
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  putBE(29, crc ^ 0xFFFFFFFFu);
  EXPECT_FALSE(Decoder::decode(png).has_value());
}

TEST(ImageThumbnailDecoderTests, ForgedHugeGifAndJpegHeadersAreRefused) {
  // A 1 x 1 GIF on a logical screen of 65535 x 65535.
  const std::string gif(
      "GIF89a\xFF\xFF\xFF\xFF\x80\0\0"
      "\0\0\0\xFF\xFF\xFF"
      ",\0\0\0\0\x01\0\x01\0\0"
      "\x02\x02\x44\x01\0;",
      35);
  EXPECT_FALSE(Decoder::decode(gif).has_value());
  std::string small = gif;
  small[6] = small[8] = 1;
  small[7] = small[9] = 0;
  EXPECT_TRUE(Decoder::decode(small).has_value());

  TemporaryDirectory folder;
  auto jpeg = convertedPicture(folder, "shot.jpg", "64x48");
  if (!jpeg) GTEST_SKIP() << "ffmpeg cannot write JPEG";
  const std::size_t sof = jpeg->find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // After the marker: length (2), precision (1), height (2), width (2).
  for (const std::size_t at : {sof + 5, sof + 7}) {
    (*jpeg)[at] = static_cast<char>(0xEA);
    (*jpeg)[at + 1] = static_cast<char>(0x60);
  }
  EXPECT_FALSE(Decoder::decode(*jpeg).has_value());
}

}  // namespace
}  // namespace platform
