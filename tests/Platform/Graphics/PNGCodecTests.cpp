// PNG files to and from pictures: what Cairo writes, round trips, the causes given for bytes that are
// no picture, and sizes refused before any pixel is decoded.
#include "Platform/Graphics/PNGCodec.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/PNGCodecError.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

// The checksum PNG puts at the end of a chunk, computed bit by bit without a table. Subtracting
// the low bit from 0 yields all ones or all zeros, so the polynomial is mixed in only when that
// bit is set. Reading the bytes as unsigned char matters: a signed byte above 0x7F would extend
// its sign into the upper bits of crc.
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// PNG stores integers with the most significant byte first: 3 becomes 00 00 00 03.
void putBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts only the data, while the checksum covers the type and the data. Both have to
// be right for the decoder to get as far as the header's contents.
std::string chunk(const std::string& type, const std::string& data) {
  std::string out;
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  out += type + data;
  putBigEndian(out, crc32(type + data));
  return out;
}

// A PNG whose header claims the size and whose image data is empty: only its header can be read.
std::string headerOnlyPNG(uint32_t width, uint32_t height) {
  std::string header;
  putBigEndian(header, width);
  putBigEndian(header, height);
  // The length is given explicitly because the literal contains zero bytes, at which the
  // constructor without a length would stop.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlacing
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", "") + chunk("IEND", "");
}

TEST(PNGCodecTests, ReadsWhatCairoWroteAndRefusesOtherBytes) {
  strevio::test::TemporaryDirectory folder;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
  cairo_t* cr = cairo_create(surface);
  // Cairo keeps its pixels premultiplied; opaque red is the same in both forms, so the expected
  // bytes are exact.
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  const std::string path = folder.file("red.png");
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  const GraphicsImage bitmap = PNGCodec::readFile(path);
  ASSERT_EQ(bitmap.width, 3u);
  ASSERT_EQ(bitmap.height, 2u);
  // The last pixel of the last row would show a wrong row length or channel order.
  EXPECT_EQ(std::vector<uint8_t>(bitmap.pixel(2, 1), bitmap.pixel(2, 1) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_FALSE(PNGCodec::decode("GIF89a not a png").has_value());
  EXPECT_FALSE(PNGCodec::decode("").has_value());
}

TEST(PNGCodecTests, FailuresNameTheCauseAndTheFile) {
  std::string failure;
  EXPECT_FALSE(PNGCodec::decode("", &failure).has_value());
  EXPECT_EQ(failure, "not a PNG image");
  EXPECT_FALSE(PNGCodec::decode("GIF89a not a png", &failure).has_value());
  EXPECT_FALSE(failure.empty());

  strevio::test::TemporaryDirectory folder;
  const std::string path = folder.write("fake.png", "GIF89a not a png");
  try {
    PNGCodec::readFile(path);
    // Reached only if readFile returns normally, which would otherwise let the test pass without
    // checking anything.
    FAIL() << "no error";
  } catch (const PNGCodecError& error) {
    EXPECT_EQ(error.path(), path);
    EXPECT_FALSE(error.cause().empty());
    EXPECT_EQ(std::string(error.what()), "The image could not be read: " + error.cause() + " (" + path + ")");
  }
  // A file that cannot be opened gives a FileError, so callers can tell it from a file that is
  // there but is no picture.
  EXPECT_THROW(PNGCodec::readFile(folder.file("missing.png")), FileError);
}

TEST(PNGCodecTests, SizesBeyondTheLimitsAreRefusedBeforeDecoding) {
  const std::string tooLarge = "it is empty or too large";
  // 8193 × 8193 is 67,125,249 and 65536 × 1025 is 67,174,400, both just above 64 Mi = 67,108,864.
  // The causes are matched word for word, including the one that comes from libpng.
  const struct {
    uint32_t width, height;
    std::string cause;  // empty: any cause but the size
  } rows[] = {
      {8193, 8193, tooLarge},   // above 64 Mi pixels
      {65536, 1025, tooLarge},  // likewise, with a short side
      // A side too long: libpng's own check of the header comes first.
      {GraphicsImage::maxSide + 1, 1, "Invalid IHDR data"},
      {GraphicsImage::maxSide, 1, ""},  // allowed: fails later, on the missing pixels
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    std::string failure;
    // The file holds no image data, so decoding fails in any case. Getting the size as the cause
    // shows that the check ran before the missing pixels were noticed.
    EXPECT_FALSE(PNGCodec::decode(headerOnlyPNG(row.width, row.height), &failure).has_value());
    if (row.cause.empty()) {
      EXPECT_FALSE(failure.empty());
      EXPECT_NE(failure, tooLarge);
    } else {
      EXPECT_EQ(failure, row.cause);
    }
  }
}

TEST(PNGCodecTests, RoundTripsAndPicturesWithoutAPNGForm) {
  GraphicsImage picture = GraphicsImage::filled(5, 3, 0, 0, 0, 0);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 50);
      p[1] = static_cast<uint8_t>(y * 80);
      p[2] = static_cast<uint8_t>(x + y);
      // Alpha falls from 255 to 95 across a row while red rises to 200, so some colours exceed
      // their alpha. Premultiplied pixels cannot hold such values, so the round trip succeeds only
      // if the codec keeps colour and alpha independent.
      p[3] = static_cast<uint8_t>(255 - x * 40);
    }
  }
  const auto png = PNGCodec::encode(picture);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(PNGCodec::decode(*png), picture);

  GraphicsImage shortBuffer = picture;
  shortBuffer.rgba.pop_back();
  EXPECT_FALSE(PNGCodec::encode(shortBuffer).has_value());
  EXPECT_FALSE(PNGCodec::encode(GraphicsImage()).has_value());
  // The buffer matches the sides here, so only the side limit can be the reason for the refusal.
  GraphicsImage tooWide{GraphicsImage::maxSide + 1, 1, std::vector<uint8_t>(4u * (GraphicsImage::maxSide + 1))};
  EXPECT_FALSE(PNGCodec::encode(tooWide).has_value());
}

TEST(PNGCodecTests, DrawnBitmapsAreWrittenByTheCodec) {
  CairoGraphicsContext context(9, 4);
  context.fillAll({0.2, 0.4, 0.6, 0.5});  // translucent: colour goes through unpremultiplying
  context.setFillColor({1, 0, 0, 1});
  context.beginPath();
  context.addRect(Rect(2, 1, 3, 2));
  context.fillPath();
  const GraphicsImage drawn = context.snapshot();
  const std::vector<uint8_t> bytes = context.pngBytes();
  const std::string png(bytes.begin(), bytes.end());
  // Both routes must give the same bytes, not merely the same picture. Comparing a string with the
  // optional also fails if encode returned nothing.
  EXPECT_EQ(png, PNGCodec::encode(drawn));
  EXPECT_EQ(PNGCodec::decode(png), drawn);
}

}  // namespace
}  // namespace platform
