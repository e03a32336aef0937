// A screenshot from the pasteboard: its PNG as it is, else its TIFF or its image converted to PNG.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/Pasteboard/TIFFCodec.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::GraphicsImage;
using platform::InMemoryPasteboard;
using platform::Pasteboard;
using platform::PNGCodec;
using platform::TIFFCodec;

// Makes an opaque test image in which each pixel differs from its neighbours, so swapped axes or
// colour channels show up in a comparison. Red alternates with the parity of x + y, green grows
// with x and blue with y: pixel (1, 2) is 230, 9, 18. From a side of 30 on, x * 9 passes 255 and
// wraps; the tests stay at 6 or below.
GraphicsImage checkerboard(uint32_t side) {
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const uint8_t v = (x + y) % 2 ? 230 : 20;
      rgba.insert(rgba.end(), {v, static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 9), 255});
    }
  return *GraphicsImage::make(side, side, rgba);
}

TEST(TarnFeedbackPasteboardTests, PNGDataIsTakenUnchanged) {
  InMemoryPasteboard board;
  // These bytes are no PNG, yet they must come back as they are, ahead of the valid TIFF beside
  // them.
  board.setData(Pasteboard::pngType, "not even checked");
  board.setData(Pasteboard::tiffType, *TIFFCodec::encode(checkerboard(4)));
  const auto shot = TarnFeedbackService::readScreenshot(board, 1'700'000'000);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->data, "not even checked");
  EXPECT_EQ(shot->filename, "clipboard-1700000000.png");
  EXPECT_EQ(shot->mimeType, "image/png");
  const auto again = TarnFeedbackService::readScreenshot(board, 1'700'000'000);
  // The id is new on each read, even with the same board and the same time.
  EXPECT_NE(again->id, shot->id);
}

TEST(TarnFeedbackPasteboardTests, EmptyPNGAndATIFFGiveTheTIFFAsPNG) {
  InMemoryPasteboard board;
  board.setData(Pasteboard::pngType, "");
  board.setData(Pasteboard::tiffType, *TIFFCodec::encode(checkerboard(6)));
  const auto shot = TarnFeedbackService::readScreenshot(board, 5);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->filename, "clipboard-5.png");
  // Pixels are compared instead of PNG bytes, since one image can be compressed in more than one
  // way.
  EXPECT_EQ(PNGCodec::decode(shot->data), checkerboard(6));
}

TEST(TarnFeedbackPasteboardTests, TIFFFromFFmpegIsConverted) {
  if (!strevio::test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing";
  strevio::test::TemporaryDirectory folder;
  const std::string tiff = folder.file("grab.tiff");
  ASSERT_TRUE(strevio::test::runFFmpeg(
      {"-f", "lavfi", "-i", "testsrc=size=64x40:rate=1", "-frames:v", "1", "-pix_fmt", "rgb24", tiff}));
  InMemoryPasteboard board;
  board.setData(Pasteboard::tiffType, strevio::test::readFileOrEmpty(tiff));
  const auto shot = TarnFeedbackService::readScreenshot(board, 0);
  ASSERT_TRUE(shot.has_value());
  const auto decoded = PNGCodec::decode(shot->data);
  // Two failed decodes would compare equal as empty optionals, so success is required before the
  // comparison.
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded, TIFFCodec::decode(strevio::test::readFileOrEmpty(tiff)));
  // The size comes from the ffmpeg arguments, which makes it a check that does not rely on
  // TIFFCodec.
  EXPECT_EQ(decoded->width, 64u);
  EXPECT_EQ(decoded->height, 40u);
}

TEST(TarnFeedbackPasteboardTests, AnImageIsConvertedWhenNoDataServes) {
  InMemoryPasteboard board;
  // TIFF data that cannot be decoded does not end the search; the image object is tried next.
  board.setData(Pasteboard::tiffType, "damaged tiff");
  board.setImage(checkerboard(5));
  const auto shot = TarnFeedbackService::readScreenshot(board, 9);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(PNGCodec::decode(shot->data), checkerboard(5));
}

TEST(TarnFeedbackPasteboardTests, NothingWithoutAPicture) {
  InMemoryPasteboard board;
  EXPECT_FALSE(TarnFeedbackService::readScreenshot(board, 1).has_value());
  board.setData(Pasteboard::pngType, "");
  board.setData(Pasteboard::tiffType, "II*\0 damaged");
  // Text on the board is no substitute for a picture, so the result stays empty.
  board.setData("public.utf8-plain-text", "hello");
  EXPECT_FALSE(TarnFeedbackService::readScreenshot(board, 1).has_value());
}

TEST(TarnFeedbackPasteboardTests, TheGeneralPasteboardIsRead) {
  auto board = std::make_shared<InMemoryPasteboard>();
  board->setImage(checkerboard(3));
  // The general pasteboard is shared by the process, so the old one is kept and put back right
  // after the read. That comes before the first ASSERT, which would leave the function on failure
  // with the test board still in place.
  const auto previous = Pasteboard::replaceGeneral(board);
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const auto shot = TarnFeedbackService::readScreenshotFromPasteboard();
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  Pasteboard::replaceGeneral(previous);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(PNGCodec::decode(shot->data), checkerboard(3));
  const std::string prefix = "clipboard-";
  ASSERT_EQ(shot->filename.rfind(prefix, 0), 0u);
  // std::stoll stops at the dot, so "clipboard-1700000000.png" gives 1700000000. The stamp must
  // lie between the two clock readings, and rebuilding the name from it confirms that nothing else
  // stands before ".png".
  const long long stamp = std::stoll(shot->filename.substr(prefix.size()));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(shot->filename, prefix + std::to_string(stamp) + ".png");
}

}  // namespace
}  // namespace tarn
