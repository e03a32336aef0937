/*
 * Encodes frames with GIFWriter and reads the bytes back through giflib, so the checks rest on an
 * independent decoder and not on the writer's own view of the format. The decode helper gathers
 * size, delays, loop count and per-pixel colours into one plain struct that the tests compare with
 * what they put in. Colours are compared instead of indices, which leaves the layout of the colour
 * table open. Further tests cover refused frames and screens, and the rounding of delays.
 */
#include "Platform/Graphics/GIFWriter.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Graphics/ColorQuantizer.h"
#include "Platform/Graphics/GraphicsError.h"

namespace platform {
namespace {

// The state giflib hands back to readInput through UserData. The bytes are borrowed, so the vector
// must outlive the decoding.
struct Reader {
  const std::vector<uint8_t>* bytes;
  std::size_t offset = 0;
};

// Copies at most what is left: with 10 bytes remaining and 16 asked for, it delivers 10 and
// returns 10. The offset thus never passes the size, which keeps the unsigned subtraction from
// wrapping, and at the end the result is 0.
int readInput(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), reader->bytes->size() - reader->offset);
  std::memcpy(out, reader->bytes->data() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

struct DecodedGIF {
  int width = 0;
  int height = 0;
  std::vector<int> delays;
  std::optional<int> loopCount;
  std::vector<std::vector<std::array<uint8_t, 3>>> frames;  // colours per pixel
};

DecodedGIF decode(const std::vector<uint8_t>& bytes) {
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readInput, &error);
  // The EXPECT macros are used here because the ASSERT ones return without a value and so compile
  // only in void functions. The null check below does the early return instead.
  EXPECT_NE(gif, nullptr);
  DecodedGIF decoded;
  if (!gif) return decoded;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    // A delay is added only for a frame that has a graphics control block, so comparing delays
    // with a full list also proves that each frame carried one.
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) decoded.delays.push_back(control.DelayTime);
    // The loop count sits in the block after the NETSCAPE2.0 identifier, so the scan stops one
    // short of the end to keep e + 1 valid.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        // The count is stored low byte first after a leading 1: the bytes 1, 3, 0 give 3. Without
        // such a block loopCount stays empty, which differs from a stored 0.
        if (data.ByteCount == 3 && data.Bytes[0] == 1) decoded.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
      }
    }
    // A frame's own colour table takes precedence over the one shared by the screen.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    std::vector<std::array<uint8_t, 3>> pixels;
    for (int p = 0; p < image.ImageDesc.Width * image.ImageDesc.Height; ++p) {
      GifColorType color = map->Colors[image.RasterBits[p]];
      pixels.push_back({color.Red, color.Green, color.Blue});
    }
    decoded.frames.push_back(std::move(pixels));
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

// Cycles through the palette starting at seed: three colours and seed 1 give 1, 2, 0, 1 and so on.
// Different seeds therefore make frames that differ at every pixel as long as the seeds differ
// modulo the palette size. The palette must not be empty, since its size is the divisor.
IndexedImage frame(uint32_t width, uint32_t height, std::vector<std::array<uint8_t, 3>> palette, uint8_t seed) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.palette = std::move(palette);
  for (uint32_t i = 0; i < width * height; ++i) image.indices.push_back(static_cast<uint8_t>((i + seed) % image.palette.size()));
  return image;
}

TEST(GIFWriter, FramesReadBackWithTheirSizeDelayLoopAndColours) {
  // Odd sides and a palette that is not a power of two.
  const std::vector<std::array<uint8_t, 3>> palette{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  GIFWriter writer(5, 3);
  for (uint8_t i = 0; i < 3; ++i) writer.addFrame(frame(5, 3, palette, i), 1.0 / 15);
  EXPECT_EQ(writer.frameCount(), 3u);
  DecodedGIF gif = decode(writer.finish());
  EXPECT_EQ(gif.width, 5);
  EXPECT_EQ(gif.height, 3);
  ASSERT_EQ(gif.frames.size(), 3u);
  // 1/15 s is 6.67 hundredths, which rounds to 7.
  EXPECT_EQ(gif.delays, (std::vector<int>{7, 7, 7}));
  // No loop count was passed to the writer, and the file must still carry one: 0, which viewers
  // take as repeating forever.
  EXPECT_EQ(gif.loopCount, 0);
  for (uint8_t i = 0; i < 3; ++i) {
    IndexedImage expected = frame(5, 3, palette, i);
    for (std::size_t p = 0; p < expected.indices.size(); ++p) {
      EXPECT_EQ(gif.frames[i][p], palette[expected.indices[p]]) << "frame " << int(i) << " pixel " << p;
    }
  }
}

TEST(GIFWriter, TinyAndThinScreensEncode) {
  // A palette of one colour is the smallest case for the code size, and it makes every index 0.
  const std::vector<std::array<uint8_t, 3>> palette{{10, 20, 30}};
  struct Case {
    uint32_t width, height;
  };
  for (Case c : {Case{1, 1}, Case{1, 257}, Case{333, 1}, Case{7, 9}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    GIFWriter writer(c.width, c.height, 3);
    writer.addFrame(frame(c.width, c.height, palette, 0), 0.25);
    DecodedGIF gif = decode(writer.finish());
    EXPECT_EQ(gif.width, static_cast<int>(c.width));
    EXPECT_EQ(gif.height, static_cast<int>(c.height));
    EXPECT_EQ(gif.delays, std::vector<int>{25});
    EXPECT_EQ(gif.loopCount, 3);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].front(), palette[0]);
  }
}

TEST(GIFWriter, QuantizedPicturesOfManyOddSizesRoundTrip) {
  // Sizes and contents from a fixed seed; under the sanitizers this also checks every buffer bound.
  std::mt19937 random(20261226);
  for (int round = 0; round < 60; ++round) {
    uint32_t width = 1 + random() % 67;
    uint32_t height = 1 + random() % 43;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    GraphicsImage picture{width, height, std::vector<uint8_t>(std::size_t(width) * height * 4)};
    // The level count sets how many values a byte can take: 1 gives only 0, while 6 gives 0, 51,
    // 102, 153, 204 and 255. The std::max in the next line avoids dividing by zero when there is
    // one level.
    const int levels = 1 + static_cast<int>(random() % 6);  // from flat pictures to noisy ones
    for (uint8_t& byte : picture.rgba) byte = static_cast<uint8_t>((random() % levels) * 255 / std::max(1, levels - 1));
    // Asks for 2 to 256 colours, with dithering switched at random.
    IndexedImage indexed = ColorQuantizer::quantize(picture, 2 + random() % 255, random() % 2 == 0);
    GIFWriter writer(width, height);
    writer.addFrame(indexed, 0.1);
    writer.addFrame(indexed, 0.2);
    DecodedGIF gif = decode(writer.finish());
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.width, static_cast<int>(width));
    EXPECT_EQ(gif.height, static_cast<int>(height));
    EXPECT_EQ(gif.delays, (std::vector<int>{10, 20}));
    ASSERT_EQ(gif.frames[1].size(), indexed.indices.size());
    // Quantizing may lose colours but the GIF may not, so the decoded frame is held against the
    // quantized picture and not against the source. Checking the second frame also shows that the
    // first left nothing behind that disturbs it.
    for (std::size_t p = 0; p < indexed.indices.size(); ++p) ASSERT_EQ(gif.frames[1][p], indexed.palette[indexed.indices[p]]);
  }
}

TEST(GIFWriter, RefusesFramesThatDoNotFitTheScreenOrPalette) {
  const std::vector<std::array<uint8_t, 3>> palette{{0, 0, 0}, {255, 255, 255}};
  GIFWriter writer(4, 4);
  // Turns the outcome into a value: the reason when addFrame throws a GraphicsError, an empty
  // optional when the frame is accepted. All attempts go to the same writer, which lets the end of
  // the test check that none of them was counted.
  auto reason = [&](IndexedImage image) {
    try {
      writer.addFrame(image, 0.1);
    } catch (const GraphicsError& error) {
      return std::optional(error.reason());
    }
    return std::optional<GraphicsError::Reason>();
  };
  EXPECT_EQ(reason(frame(4, 3, palette, 0)), GraphicsError::Reason::invalidImage);
  IndexedImage shortBuffer = frame(4, 4, palette, 0);
  shortBuffer.indices.pop_back();
  EXPECT_EQ(reason(shortBuffer), GraphicsError::Reason::invalidImage);
  IndexedImage pastPalette = frame(4, 4, palette, 0);
  // The palette has two entries, so 2 is the first index past its end.
  pastPalette.indices[5] = 2;
  EXPECT_EQ(reason(pastPalette), GraphicsError::Reason::invalidImage);
  // The refusals left the file usable.
  EXPECT_EQ(writer.frameCount(), 0u);
  EXPECT_THROW(writer.finish(), GraphicsError);  // no frames
}

TEST(GIFWriter, ScreensOutsideTheFormatAreRefused) {
  EXPECT_THROW(GIFWriter(0, 10), GraphicsError);
  EXPECT_THROW(GIFWriter(10, 0), GraphicsError);
  // GIF stores the screen sides in 16 bits, so 65535 is the largest that can be written.
  EXPECT_THROW(GIFWriter(65536, 10), GraphicsError);
}

TEST(GIFWriter, DelaysAreRoundedToHundredths) {
  struct Case {
    double seconds;
    uint16_t hundredths;
  };
  // The pair 0.005 and 0.0049 marks the rounding point: 0.5 hundredths goes up to 1, 0.49 goes
  // down to 0. Negative and NaN delays become 0, and 1e9 s stops at the 16-bit maximum instead of
  // wrapping.
  const Case cases[] = {{1.0 / 15, 7}, {0.25, 25}, {1.0 / 12, 8}, {0.005, 1}, {0.0049, 0},
                        {0, 0},        {-1, 0},    {1e9, 65535}, {std::nan(""), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(GIFWriter::delayHundredths(c.seconds), c.hundredths);
  }
}

}  // namespace
}  // namespace platform
