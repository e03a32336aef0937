/*
 * Draws on small off-screen surfaces and inspects the resulting pixels. Each test sets colours and
 * builds paths on a context, then takes a snapshot, which holds four bytes per pixel with the top
 * row first. Single pixels are read with at, compared loosely with near where rounding or scaling
 * plays a part, and counted with inkedPixels where glyph shapes can't be predicted. Colours and
 * clipping persist in the context until changed or restored, so the order of calls matters.
 */
#include "Platform/Graphics/CairoGraphicsContext.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Graphics/GraphicsError.h"

namespace platform {
namespace {

struct RGBA {
  int r, g, b, a;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print readable
// colours when a comparison fails.
std::ostream& operator<<(std::ostream& out, const RGBA& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Rows are packed without padding, so at width 40 the pixel (5, 5) starts at byte (5 * 40 + 5) * 4
// = 820. There is no bounds check: x and y must lie inside the image.
RGBA at(const GraphicsImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool near(RGBA a, RGBA b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

constexpr GraphicsColor kRed{1, 0, 0, 1};
constexpr GraphicsColor kBlue{0, 0, 1, 1};

TEST(CairoGraphicsContext, StartsTransparentAndFillsPathsAtTopLeftCoordinates) {
  CairoGraphicsContext context(40, 30);
  EXPECT_EQ(context.size(), (Size{40, 30}));
  EXPECT_EQ(at(context.snapshot(), 5, 5), (RGBA{0, 0, 0, 0}));
  // Scaled to 255 these components are 12.75, 10.2 and 15.3, which is where the expected
  // background of 13, 10, 15 comes from.
  context.fillAll({0.05, 0.04, 0.06, 1});
  context.setFillColor(kRed);
  context.beginPath();
  context.addRect(Rect(10, 5, 10, 5));  // x 10..20, y 5..10 from the top
  context.fillPath();
  GraphicsImage image = context.snapshot();
  // If y counted from the bottom, the rectangle would cover rows 20 to 25 and this pixel would
  // show the background.
  EXPECT_EQ(at(image, 15, 7), (RGBA{255, 0, 0, 255}));
  EXPECT_TRUE(near(at(image, 15, 12), {13, 10, 15, 255})) << at(image, 15, 12);
  EXPECT_TRUE(near(at(image, 9, 7), {13, 10, 15, 255})) << at(image, 9, 7);
}

TEST(CairoGraphicsContext, RoundedRectanglesLeaveTheirCornersOut) {
  CairoGraphicsContext context(100, 60);
  context.setFillColor(kBlue);
  context.beginPath();
  context.addRoundedRect(Rect(0, 0, 100, 60), 16);
  context.fillPath();
  GraphicsImage image = context.snapshot();
  // The corner's circle is centred at (16, 16) with radius 16. Pixel (1, 1) lies about 20.5 from
  // that centre and stays empty, while (10, 10), tested below, is about 7.8 away and filled.
  EXPECT_EQ(at(image, 1, 1).a, 0);
  EXPECT_EQ(at(image, 98, 58).a, 0);
  EXPECT_EQ(at(image, 50, 1), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(at(image, 1, 30), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(at(image, 10, 10), (RGBA{0, 0, 255, 255}));
}

TEST(CairoGraphicsContext, ClippingLastsUntilTheStateIsRestored) {
  CairoGraphicsContext context(20, 20);
  context.saveState();
  context.beginPath();
  context.addRect(Rect(0, 0, 10, 20));
  context.clipToPath();
  context.setFillColor(kRed);
  // Starting a new path doesn't lift the clip: the red rectangle is 20 wide, yet only its left 10
  // columns appear.
  context.beginPath();
  context.addRect(Rect(0, 0, 20, 10));
  context.fillPath();
  // Ends the clip, which is why the blue rectangle can reach x = 15 in the lower half.
  context.restoreState();
  context.setFillColor(kBlue);
  context.beginPath();
  context.addRect(Rect(0, 10, 20, 10));
  context.fillPath();
  context.restoreState();  // unbalanced: ignored
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 5, 5), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(at(image, 15, 5).a, 0);
  EXPECT_EQ(at(image, 15, 15), (RGBA{0, 0, 255, 255}));
}

TEST(CairoGraphicsContext, StateKeepsTheColoursAndStrokesUseTheirOwn) {
  CairoGraphicsContext context(30, 30);
  context.setFillColor(kRed);
  context.saveState();
  context.setFillColor(kBlue);
  // Brings red back as the fill colour. The stroke colour set next is separate, so the later
  // rectangle is still filled red.
  context.restoreState();
  context.setStrokeColor(kBlue);
  // The line is centred on y = 15, so a width of 4 covers rows 13 to 16 and leaves row 20
  // untouched.
  context.setLineWidth(4);
  context.beginPath();
  context.moveTo({0, 15});
  context.lineTo({30, 15});
  context.strokePath();
  context.beginPath();
  context.addRect(Rect(0, 0, 30, 5));
  context.fillPath();
  GraphicsImage image = context.snapshot();
  EXPECT_EQ(at(image, 10, 2), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(at(image, 10, 15), (RGBA{0, 0, 255, 255}));
  EXPECT_EQ(at(image, 10, 20).a, 0);
}

TEST(CairoGraphicsContext, PicturesAreScaledIntoTheirRectangle) {
  GraphicsImage picture;  // left half red, right half green, 4×2
  picture.width = 4;
  picture.height = 2;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) picture.rgba.insert(picture.rgba.end(), {uint8_t(x < 2 ? 255 : 0), uint8_t(x < 2 ? 0 : 255), 0, 255});
  }
  CairoGraphicsContext context(60, 40);
  // Each source pixel grows tenfold and the colours meet at x = 30. The samples at 15 and 45 keep
  // well away from that seam, where smoothing may mix them.
  context.drawImage(picture, Rect(10, 10, 40, 20));
  GraphicsImage image = context.snapshot();
  EXPECT_TRUE(near(at(image, 15, 20), {255, 0, 0, 255})) << at(image, 15, 20);
  EXPECT_TRUE(near(at(image, 45, 20), {0, 255, 0, 255})) << at(image, 45, 20);
  EXPECT_TRUE(near(at(image, 11, 11), {255, 0, 0, 255})) << at(image, 11, 11);  // opaque to the edge
  EXPECT_EQ(at(image, 5, 20).a, 0);
  EXPECT_EQ(at(image, 30, 35).a, 0);

  GraphicsImage broken = picture;
  // A 4×2 picture needs 32 bytes; with 5 the buffer no longer matches the stated size.
  broken.rgba.resize(5);
  context.drawImage(broken, Rect(0, 0, 60, 40));  // nothing drawn, nothing read past the buffer
  EXPECT_EQ(at(context.snapshot(), 5, 20).a, 0);
}

// Counts over half-open ranges, so x1 and y1 are excluded. Looking at red alone is enough because
// the callers draw white text on black.
int inkedPixels(const GraphicsImage& image, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += at(image, x, y).r > 128 ? 1 : 0;
  }
  return count;
}

TEST(CairoGraphicsContext, TextIsMeasuredAndDrawnWhereAsked) {
  CairoGraphicsContext context(300, 60);
  context.fillAll({0, 0, 0, 1});
  GraphicsFont sans{GraphicsFont::Design::sans, 20, 600};
  GraphicsFont mono{GraphicsFont::Design::monospaced, 11, 700};
  Size shortText = context.measureText("Hi", sans);
  Size longText = context.measureText("Hi there, storyboard", sans);
  EXPECT_GT(shortText.width, 5);
  EXPECT_GT(longText.width, shortText.width * 3);
  EXPECT_GT(shortText.height, 15);
  EXPECT_LT(shortText.height, 40);
  // Monospaced digits all have one advance.
  EXPECT_DOUBLE_EQ(context.measureText("11:11", mono).width, context.measureText("00:00", mono).width);

  // The point is the text's upper-left corner, not its baseline, so ink is expected from row 10
  // downwards. The empty region checked below stops at column 148, leaving two columns for soft
  // glyph edges.
  context.drawText("Hi there", sans, {1, 1, 1, 1}, {150, 10});
  GraphicsImage image = context.snapshot();
  EXPECT_GT(inkedPixels(image, 150, 10, 300, 40), 40);
  EXPECT_EQ(inkedPixels(image, 0, 0, 148, 60), 0);
}

TEST(CairoGraphicsContext, EveryInterfaceWeightHasAFaceOfItsOwn) {
  // Medium and semibold must not fall back to the regular or the bold face: each step inks more.
  const std::string text = "Hamburgefonstiv Aktif";
  // Starting below zero lets the first weight pass with any ink. After that each weight must
  // exceed the previous one by more than 3 percent: a sum of 100000 requires the next to be over
  // 103000.
  long previous = -1;
  for (const int weight : {400, 500, 600, 700}) {
    CairoGraphicsContext context(400, 60);
    context.fillAll({0, 0, 0, 1});
    context.drawText(text, {GraphicsFont::Design::sans, 24, weight}, {1, 1, 1, 1}, {4, 4});
    const GraphicsImage image = context.snapshot();
    long ink = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x) ink += at(image, x, y).r;
    EXPECT_GT(ink, previous * 103 / 100) << weight;
    previous = ink;
  }
}

TEST(CairoGraphicsContext, ScriptsTheInterfaceFaceLacksStillDraw) {
  CairoGraphicsContext context(300, 60);
  context.fillAll({0, 0, 0, 1});
  const GraphicsFont sans{GraphicsFont::Design::sans, 20, 500};
  const std::string arabic = "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9";  // العربية
  EXPECT_GT(context.measureText(arabic, sans).width, 40);
  context.drawText(arabic, sans, {1, 1, 1, 1}, {0, 0});
  EXPECT_GT(inkedPixels(context.snapshot(), 0, 0, 300, 60), 40);
}

TEST(CairoGraphicsContext, IllFormedTextIsDrawnWithReplacementCharacters) {
  CairoGraphicsContext context(200, 40);
  context.fillAll({0, 0, 0, 1});
  GraphicsFont sans{GraphicsFont::Design::sans, 16, 400};
  // The bytes FF and FE never occur in valid UTF-8. The space also ends the second hex escape,
  // which would otherwise swallow the following "cd" as further digits.
  const std::string text = "ab\xff\xfe cd";
  // Capturing starts before measuring as well as drawing, since either could print a warning about
  // the bad bytes.
  testing::internal::CaptureStderr();
  EXPECT_GT(context.measureText(text, sans).width, context.measureText("ab", sans).width * 2);
  context.drawText(text, sans, {1, 1, 1, 1}, {0, 0});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no library warning on the program's error output
  EXPECT_GT(inkedPixels(context.snapshot(), 60, 0, 200, 40), 10);  // the text after the bad bytes is there
}

TEST(CairoGraphicsContext, PNGBytesDecodeToTheSamePicture) {
  CairoGraphicsContext context(7, 5);  // odd sides
  context.fillAll({0, 1, 0, 1});
  std::vector<uint8_t> png = context.pngBytes();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  // Cairo asks for the data in pieces of its own choosing, so the offset has to carry the position
  // from one call to the next.
  struct Reader {
    const std::vector<uint8_t>* bytes;
    std::size_t offset;
  } reader{&png, 0};
  // Without captures the lambda converts to the plain function pointer Cairo expects; its state
  // arrives through closure instead. Each request must be met in full, so running short is
  // reported as an error.
  auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(read, &reader);
  ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(decoded), 7);
  EXPECT_EQ(cairo_image_surface_get_height(decoded), 5);
  // Cairo keeps a pixel as one native-endian word with alpha in the top byte, then red, green and
  // blue. Reading it whole gives 0xff00ff00 for opaque green on any byte order.
  uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(decoded));
  EXPECT_EQ(pixel, 0xff00ff00u);
  cairo_surface_destroy(decoded);
}

TEST(CairoGraphicsContext, SurfacesOutsideCairosRangeAreRefused) {
  // An empty width, a negative height and a side beyond Cairo's limit of 32767 pixels each have to
  // throw. ADD_FAILURE, unlike FAIL, lets the remaining sizes run.
  for (auto [width, height] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{40000, 10}}) {
    try {
      CairoGraphicsContext context(width, height);
      ADD_FAILURE() << width << "x" << height;
    } catch (const GraphicsError& error) {
      EXPECT_EQ(error.reason(), GraphicsError::Reason::surfaceUnavailable);
      EXPECT_STREQ(error.what(), "Unable to create graphics context.");
    }
  }
}

}  // namespace
}  // namespace platform
