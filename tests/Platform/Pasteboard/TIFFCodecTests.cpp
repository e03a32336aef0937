// Pictures through TIFF and PNG: round trips of pictures built here, TIFF files that ffmpeg makes at
// test time (plain and compressed, opaque and translucent) converted to PNG and compared pixel for
// pixel with ffmpeg's own decoding, and bytes that are no picture.
#include "Platform/Pasteboard/TIFFCodec.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/PNGCodec.h"

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::readFileOrEmpty;
using strevio::test::runFFmpeg;

// A picture whose every pixel differs from its neighbours, with the given alpha pattern.
GraphicsImage gradient(uint32_t width, uint32_t height, bool translucent) {
  // The casts wrap modulo 256: at x = 36, y = 18 red is 270, stored as 14. The translucent pattern
  // is a checkerboard of alpha 0 and 255, so pixel (2, 1) becomes 15, 17, 245 with alpha 0.
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      rgba.push_back(static_cast<uint8_t>(x * 7 + y));
      rgba.push_back(static_cast<uint8_t>(y * 11 + x * 3));
      rgba.push_back(static_cast<uint8_t>(255 - x * 5));
      rgba.push_back(translucent ? static_cast<uint8_t>((x + y) % 2 ? 0 : 255) : 255);
    }
  }
  return *GraphicsImage::make(width, height, std::move(rgba));
}

// The RGBA pixels of any picture file as ffmpeg decodes it.
std::optional<std::string> ffmpegPixels(const strevio::test::TemporaryDirectory& folder, const std::string& input) {
  // The random part keeps the two decodings of one table row, the TIFF's and the PNG's, in
  // separate files.
  const std::string out = folder.file("pixels-" + std::to_string(std::rand()) + ".rgba");
  // Raw video has no header, so the result is just four bytes per pixel: a 96x64 picture gives
  // 24576 bytes. That lets callers compare two files byte by byte.
  if (!runFFmpeg({"-i", input, "-f", "rawvideo", "-pix_fmt", "rgba", out})) return std::nullopt;
  return readFileOrEmpty(out);
}

TEST(TIFFCodecTests, PNGAndTIFFRoundTrips) {
  for (const bool translucent : {false, true}) {
    SCOPED_TRACE(translucent ? "translucent" : "opaque");
    const GraphicsImage picture = gradient(37, 19, translucent);
    const auto png = PNGCodec::encode(picture);
    ASSERT_TRUE(png.has_value());
    // The length is passed because the signature is binary data; the TIFF check below needs it
    // even more, as its fourth byte is a NUL that would end a plain literal.
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(PNGCodec::decode(*png), picture);
    const auto tiff = TIFFCodec::encode(picture);
    ASSERT_TRUE(tiff.has_value());
    EXPECT_EQ(tiff->substr(0, 4), std::string("II*\0", 4));
    // Fully transparent pixels keep no colour through the RGBA reader, so compare those by alpha.
    const auto back = TIFFCodec::decode(*tiff);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->width, 37u);
    ASSERT_EQ(back->height, 19u);
    // Steps pixel by pixel: i is the red byte and i + 3 the alpha. Alpha must match exactly
    // everywhere, colour just where the pixel can be seen.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      EXPECT_EQ(back->rgba[i + 3], picture.rgba[i + 3]) << i;
      if (picture.rgba[i + 3] == 0) continue;
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(back->rgba[i + c], picture.rgba[i + c]) << i;
    }
  }
}

TEST(TIFFCodecTests, HalfTransparentColourSurvivesWithinRounding) {
  std::vector<uint8_t> rgba;
  for (int v = 0; v < 256; ++v) {
    // Alpha 128 makes colour pass through premultiplication and back. Red 1 becomes 1 * 128 / 255,
    // about 0.5, which is stored as 0 or 1 and scales back to 0 or about 2, hence the allowed
    // difference of one. Red rises while green falls, so both cover all 256 values.
    rgba.insert(rgba.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), 128, 128});
  }
  const auto picture = GraphicsImage::make(256, 1, rgba);
  ASSERT_TRUE(picture.has_value());
  const auto back = TIFFCodec::decode(*TIFFCodec::encode(*picture));
  ASSERT_TRUE(back.has_value());
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    EXPECT_LE(std::abs(int(back->rgba[i]) - int(rgba[i])), 1) << i;
  }
}

TEST(TIFFCodecTests, TIFFMadeByFFmpegConvertsToTheSamePixelsAsPNG) {
  if (!strevio::test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing";
  strevio::test::TemporaryDirectory folder;
  // The source holds ffmpeg's input arguments and the options shape the TIFF it writes. The
  // tolerance is the largest difference allowed in a single byte, and is zero wherever the picture
  // is opaque.
  const struct {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> options;
    int tolerance;
  } rows[] = {
      {"plain.tiff", {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=1"}, {"-pix_fmt", "rgb24"}, 0},
      {"lzw.tiff", {"-f", "lavfi", "-i", "testsrc2=size=80x45:rate=1"}, {"-pix_fmt", "rgb24", "-compression_algo", "lzw"},
       0},
      {"deflate.tiff", {"-f", "lavfi", "-i", "smptebars=size=64x48:rate=1"},
       {"-pix_fmt", "rgb24", "-compression_algo", "deflate"}, 0},
      {"packbits.tiff", {"-f", "lavfi", "-i", "testsrc=size=33x17:rate=1"},
       {"-pix_fmt", "rgb24", "-compression_algo", "packbits"}, 0},
      {"gray.tiff", {"-f", "lavfi", "-i", "testsrc=size=40x30:rate=1"}, {"-pix_fmt", "gray"}, 0},
      // Straight alpha: colours come back within the rounding of libtiff's premultiplication.
      {"alpha.tiff", {"-f", "lavfi", "-i", "testsrc=size=48x32:rate=1,format=rgba,colorchannelmixer=aa=0.5"},
       {"-pix_fmt", "rgba"}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string tiffPath = folder.file(row.name);
    std::vector<std::string> arguments = row.source;
    // The generators have no duration and would run on without end, so one frame is asked for. The
    // order matters: ffmpeg applies options to the file named after them, so input, output options
    // and output path must follow in this sequence.
    arguments.insert(arguments.end(), {"-frames:v", "1"});
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.push_back(tiffPath);
    ASSERT_TRUE(runFFmpeg(arguments));
    // The reference is ffmpeg's reading of the TIFF itself. The other route goes through TIFFCodec
    // and PNGCodec first and is read by ffmpeg at the end, so a fault in either codec shows as a
    // difference.
    const auto expected = ffmpegPixels(folder, tiffPath);
    ASSERT_TRUE(expected.has_value());

    const auto picture = TIFFCodec::decode(readFileOrEmpty(tiffPath));
    ASSERT_TRUE(picture.has_value());
    const auto png = PNGCodec::encode(*picture);
    ASSERT_TRUE(png.has_value());
    const std::string pngPath = folder.write(std::string(row.name) + ".png", *png);
    const auto converted = ffmpegPixels(folder, pngPath);
    ASSERT_TRUE(converted.has_value());
    // Must hold before the loop, which indexes both strings by the length of the expected one.
    ASSERT_EQ(converted->size(), expected->size());
    int worst = 0;
    for (std::size_t i = 0; i < expected->size(); ++i) {
      // Goes through uint8_t because char may be signed: byte 0xFF would otherwise count as -1 and
      // seem just 1 away from 0 instead of 255.
      worst = std::max(worst, std::abs(int(uint8_t((*converted)[i])) - int(uint8_t((*expected)[i]))));
    }
    EXPECT_LE(worst, row.tolerance);
  }
}

TEST(TIFFCodecTests, BytesThatAreNoPicture) {
  const GraphicsImage picture = gradient(8, 8, false);
  const std::string png = *PNGCodec::encode(picture);
  const std::string tiff = *TIFFCodec::encode(picture);
  // The cut-off files begin like real ones, so a decoder that trusts the header alone would accept
  // them; the missing data has to be noticed too.
  const std::string garbage[] = {"", "x", std::string(64, '\0'), "II*\0garbage", "MM\0*", png.substr(0, png.size() / 2),
                                 tiff.substr(0, 40), tiff.substr(0, tiff.size() - 10)};
  for (const auto& bytes : garbage) {
    EXPECT_FALSE(TIFFCodec::decode(bytes).has_value()) << bytes.size();
    EXPECT_FALSE(PNGCodec::decode(bytes).has_value()) << bytes.size();
  }
  // Complete, valid pictures, but of the other format: neither codec may fall back to reading what
  // the other one writes.
  EXPECT_FALSE(TIFFCodec::decode(png).has_value());
  EXPECT_FALSE(PNGCodec::decode(tiff).has_value());
}

TEST(TIFFCodecTests, TIFFClaimingAHugePictureIsRefusedBeforeDecoding) {
  // A little-endian TIFF whose one strip holds one byte but whose size claims 100000 x 100000 pixels.
  std::string tiff("II*\0", 4);
  // Low byte first, as the "II" mark promises: 100000 is 0x000186A0 and goes out as A0 86 01 00.
  auto put16 = [&](uint16_t v) { tiff.push_back(char(v & 0xFF)), tiff.push_back(char(v >> 8)); };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff.push_back(char((v >> (8 * i)) & 0xFF));
  };
  // The directory starts at offset 8, straight after the eight header bytes.
  put32(8);
  // The strip offset adds up the header (8), the entry count (2), nine entries of 12 bytes and the
  // next-directory offset (4): 122, where the single data byte lands. Adding or removing an entry
  // means changing the 9. Tags stay in rising order, as TIFF asks. The claimed size is ten
  // thousand million pixels, 40 GB as RGBA.
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[] = {{256, 4, 100000}, {257, 4, 100000}, {258, 3, 8},   {259, 3, 1}, {262, 3, 1},
                 {273, 4, 8 + 2 + 9 * 12 + 4},      {277, 3, 1},   {278, 4, 100000}, {279, 4, 1}};
  put16(static_cast<uint16_t>(std::size(entries)));
  for (const auto& entry : entries) {
    put16(entry.tag);
    put16(entry.type);
    put32(1);
    // The value field is four bytes wide whatever the type. A 16-bit value takes the first two and
    // the rest is padding, which keeps each entry at 12 bytes and the offset above right.
    if (entry.type == 3) {
      put16(static_cast<uint16_t>(entry.value));
      put16(0);
    } else {
      put32(entry.value);
    }
  }
  // A next-directory offset of zero ends the chain, so the file holds one picture.
  put32(0);
  tiff.push_back('\x7f');
  EXPECT_FALSE(TIFFCodec::decode(tiff).has_value());
}

}  // namespace
}  // namespace platform
