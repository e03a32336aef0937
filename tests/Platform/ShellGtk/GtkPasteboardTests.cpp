// The clipboard between programs on one display: pictures and text copied by a second program are pasted here, and
// what is copied here reaches it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Pasteboard/TIFFCodec.h"
#include "Platform/ShellGtk/GtkPasteboard.h"
#include "tests/Platform/ShellGtk/DesktopPeerProcess.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"

namespace platform::shell::gtk {
namespace {

using GtkPasteboardTests = DesktopTest;

// Red grows with x and green with y, so a flipped, transposed or channel-swapped picture differs
// from this one. The largest values are 47 * 5 = 235 and 31 * 7 = 217, which fit a byte without
// wrapping. Pixel (10, 4) is 50, 28, 200, 255.
GraphicsImage sweep() {
  GraphicsImage image = GraphicsImage::filled(48, 32);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = uint8_t(x * 5);
      p[1] = uint8_t(y * 7);
      p[2] = 200;
      p[3] = 255;
    }
  return image;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which then fails
// the comparison or the decoding in the caller.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(GtkPasteboardTests, APictureCopiedInAnotherProgramIsPastedHere) {
  const GraphicsImage picture = sweep();
  struct Case {
    std::string_view type;
    std::string bytes;
  };
  // Both formats are read back without loss here, so the pixels can be compared exactly.
  for (const Case& c : {Case{Pasteboard::pngType, *PNGCodec::encode(picture)},
                        Case{Pasteboard::tiffType, *TIFFCodec::encode(picture)}}) {
    SCOPED_TRACE(std::string(c.type));
    const std::string file = desktopProcess().home->root().path() + "/copied";
    std::ofstream(file, std::ios::binary) << c.bytes;
    // The peer stays in scope for the whole pass: on X the program that owns the clipboard hands
    // over the data when asked, so it must still be running when the picture is read.
    DesktopPeerProcess peer({"copy", std::string(c.type), file});
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(GtkPasteboard::installAsGeneral());
    const auto general = std::dynamic_pointer_cast<GtkPasteboard>(Pasteboard::general());
    ASSERT_TRUE(general);
    // The other program takes the clipboard in its own time, so the test waits until the type is
    // on offer before it reads.
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return general->offers(c.type); }, 10s));
    // As the feedback sheet reads a screenshot: the bytes of the type, and the picture in them.
    EXPECT_EQ(general->data(c.type), c.bytes);
    const auto pasted = general->image();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->width, picture.width);
    EXPECT_EQ(pasted->rgba, picture.rgba);
    // Drops this pass's pasteboard, so that the next type starts with a newly installed one.
    Pasteboard::replaceGeneral(nullptr);
  }
}

TEST_F(GtkPasteboardTests, WhatIsCopiedHereReachesAnotherProgram) {
  GtkPasteboard pasteboard;
  const std::string file = desktopProcess().home->root().path() + "/pasted";
  const GraphicsImage picture = sweep();
  // One copy has to serve both types: the loop below asks for PNG and then TIFF without setting
  // the image again.
  ASSERT_TRUE(pasteboard.setImage(picture));
  for (std::string_view type : {Pasteboard::pngType, Pasteboard::tiffType}) {
    SCOPED_TRACE(std::string(type));
    DesktopPeerProcess peer({"paste", std::string(type), file});
    // The peer writes the file, so its exit status is checked before the file is read.
    ASSERT_EQ(peer.wait(), 0);
    const auto decoded = type == Pasteboard::pngType ? PNGCodec::decode(readAll(file)) : TIFFCodec::decode(readAll(file));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgba, picture.rgba);
  }
  // The letters outside ASCII take more than one byte each, so a wrong text encoding on the way
  // would change the bytes compared below.
  ASSERT_TRUE(pasteboard.setString("Grüße, dünya"));
  DesktopPeerProcess peer({"paste", std::string(Pasteboard::plainTextType), file});
  ASSERT_EQ(peer.wait(), 0);
  EXPECT_EQ(readAll(file), "Grüße, dünya");
  EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), "Grüße, dünya");
}

}  // namespace
}  // namespace platform::shell::gtk
