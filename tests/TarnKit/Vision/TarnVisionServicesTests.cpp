/*
 * Runs the vision services on pictures made in memory: text recognition, the offset between two
 * pictures and feature prints, including input that holds no usable picture. Text is drawn with
 * Cairo and Pango and copied to an RGBA bitmap together with the place of each line, so that
 * recognised boxes can be compared with where the text was put. Textured pictures for alignment
 * come from a seeded generator, so their pixels are the same in each run. The fallback between
 * recognition passes is checked with a scripted recogniser handed in by the test.
 */
#include "TarnKit/Vision/TarnVisionServices.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "Platform/Vision/ImageRegistration.h"
#include "Platform/Vision/TesseractTextRecognizer.h"
#include "TarnKit/Vision/TarnVisionError.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using platform::GraphicsImage;

// The surface's premultiplied BGRA (on this little-endian machine) as straight RGBA.
GraphicsImage bitmapOf(cairo_surface_t* surface) {
  // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
  // Channels are copied without dividing by alpha, which gives straight colour only for opaque
  // pixels; renderLines meets this by painting the whole surface white first.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  GraphicsImage bitmap = GraphicsImage::filled(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are stepped in bytes by the stride, which can be larger than four times the width,
      // and only then in pixels. An opaque orange of 0xffff8000 comes out as 255, 128, 0, 255.
      const auto* p = reinterpret_cast<const uint32_t*>(data + y * stride) + x;
      uint8_t* out = bitmap.pixel(x, y);
      out[0] = (*p >> 16) & 0xff;
      out[1] = (*p >> 8) & 0xff;
      out[2] = *p & 0xff;
      out[3] = (*p >> 24) & 0xff;
    }
  }
  return bitmap;
}

// Bands are taken from the layout before any rotation, in the order of the lines given, so they
// match the pixels only for a picture drawn at angle 0.
struct Drawn {
  GraphicsImage bitmap;
  // Each line's band, top and bottom in pixels from the top.
  std::vector<std::pair<double, double>> bands;
};

// Black lines of text on white, one below the other.
Drawn renderLines(const std::vector<std::string>& lines, int width, int height, double angleDegrees = 0,
                  double noise = 0) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Moving the origin to the centre and back around the rotation turns the text about the middle
  // of the picture rather than its top left corner. The white is painted before this, so the
  // corners stay covered.
  cairo_translate(cr, width / 2.0, height / 2.0);
  cairo_rotate(cr, angleDegrees * M_PI / 180);
  cairo_translate(cr, -width / 2.0, -height / 2.0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 28");
  pango_layout_set_font_description(layout, font);
  Drawn drawn;
  double y = 30;
  for (const std::string& line : lines) {
    pango_layout_set_text(layout, line.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_move_to(cr, 40, y);
    pango_cairo_show_layout(cr, layout);
    drawn.bands.push_back({y, y + h});
    // The next line starts 1.8 heights further down, leaving a gap of 0.8 of a line: with a height
    // of 40 the first bands would be 30 to 70 and 102 to 142.
    y += h * 1.8;
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  // The pixels are copied out before the surface that owns them is destroyed.
  drawn.bitmap = bitmapOf(surface);
  cairo_surface_destroy(surface);
  if (noise > 0) {
    // The fixed seed restarts the same engine sequence on each call. Every fourth byte is alpha
    // and is skipped, so the picture stays opaque. Clamping comes before the cast because
    // converting a double that does not fit a byte is undefined; 250 plus 20 becomes 255.
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0, noise);
    for (std::size_t i = 0; i < drawn.bitmap.rgba.size(); ++i) {
      if (i % 4 == 3) continue;
      drawn.bitmap.rgba[i] = static_cast<uint8_t>(std::clamp(drawn.bitmap.rgba[i] + spread(random), 0.0, 255.0));
    }
  }
  return drawn;
}

TEST(TarnVisionServices, RecognisesRenderedLinesWithBoxesFromTheBottomLeft) {
  const std::vector<std::string> texts = {"Hello world", "Quick brown fox", "Strevio player 42"};
  const Drawn drawn = renderLines(texts, 720, 360);
  for (const bool accurate : {true, false}) {
    SCOPED_TRACE(accurate ? "accurate" : "fast");
    const TarnOCRResult result = TarnVisionServices::recognizeText(drawn.bitmap, {"en-US"}, accurate);
    // The loop below indexes three lines, so a different count ends the test here and prints what
    // was read.
    ASSERT_EQ(result.lines.size(), 3u) << result.fullText();
    EXPECT_EQ(result.fullText(), "Hello world\nQuick brown fox\nStrevio player 42");
    EXPECT_TRUE(result.unavailableLanguages.empty());
    for (std::size_t i = 0; i < 3; ++i) {
      const TarnOCRLine& line = result.lines[i];
      EXPECT_EQ(line.text, texts[i]);
      EXPECT_GT(line.confidence, 0.5f);
      EXPECT_LE(line.confidence, 1.0f);
      // The box's middle lies inside the band the line was drawn in, measured from the bottom.
      const double top = 1.0 - drawn.bands[i].first / 360.0;
      // Boxes are fractions of the picture with y growing upwards, so the pixel band is flipped:
      // the first line starts at pixel 30, and its top becomes 1 - 30 / 360, about 0.917.
      const double bottom = 1.0 - drawn.bands[i].second / 360.0;
      EXPECT_GT(line.boundingBox.midY(), bottom) << i;
      EXPECT_LT(line.boundingBox.midY(), top) << i;
      // Text is placed at pixel 40 of 720, about 0.056; the tolerance of 0.03 is some 22 pixels
      // either way.
      EXPECT_NEAR(line.boundingBox.minX(), 40.0 / 720.0, 0.03) << i;
      EXPECT_GT(line.boundingBox.size.width, 0.1);
    }
  }
}

// What a caller's standard error shows while the recogniser runs.
template <typename Work>
std::string standardErrorOf(Work work) {
  // Descriptor 2 is redirected rather than the stream, so text written by C libraries is caught
  // too. The first flush sends earlier buffered text to the real standard error; the second pushes
  // what the work buffered into the file before the saved descriptor is put back.
  std::fflush(stderr);
  strevio::test::TemporaryDirectory folder;
  const std::string path = folder.file("stderr.txt");
  const int saved = ::dup(2);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  ::close(file);
  work();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  return strevio::test::readFileOrEmpty(path);
}

TEST(TarnVisionServices, RecognitionWritesNothingToStandardErrorAndNamesLanguagesWithoutData) {
  const Drawn drawn = renderLines({"Hello world"}, 480, 160);
  TarnOCRResult result;
  const std::string written = standardErrorOf([&] {
    result = TarnVisionServices::recognizeText(drawn.bitmap, {"xx-YY", "en"}, true);
  });
  EXPECT_EQ(written, "");
  EXPECT_EQ(result.fullText(), "Hello world");
  // One language with data is enough: the other code is reported and the text is still read.
  EXPECT_EQ(result.unavailableLanguages, std::vector<std::string>{"xx-YY"});
  // None of the requested has data: the text is read as English, and the result says why.
  const auto english = TarnVisionServices::recognizeText(drawn.bitmap, {"qq", "xx-YY", "qq"}, false);
  EXPECT_EQ(english.fullText(), "Hello world");
  // A language asked for twice is reported once, in the order of first mention.
  EXPECT_EQ(english.unavailableLanguages, (std::vector<std::string>{"qq", "xx-YY"}));
}

TEST(TarnVisionServices, RotatedAndNoisyTextIsStillRead) {
  const std::vector<std::string> words = {"Morning", "coffee", "garden", "window"};
  for (const Drawn& drawn : {renderLines({"Morning coffee", "garden window"}, 640, 320, 4.0),
                             renderLines({"Morning coffee", "garden window"}, 640, 320, 0, 25.0)}) {
    const std::string text = TarnVisionServices::recognizeText(drawn.bitmap, {"en"}, true).fullText();
    int found = 0;
    for (const std::string& word : words) found += text.find(word) != std::string::npos;
    // Each word adds 0 or 1 however often it occurs, so one misread word out of the four is
    // tolerated.
    EXPECT_GE(found, 3) << text;
  }
}

// An empty language list is accepted, and a default-constructed picture gives an empty result
// instead of an exception.
TEST(TarnVisionServices, ABlankPictureHasNoLines) {
  const GraphicsImage blank = GraphicsImage::filled(400, 200, 255, 255, 255);
  const TarnOCRResult result = TarnVisionServices::recognizeText(blank, {}, false);
  EXPECT_TRUE(result.lines.empty());
  EXPECT_EQ(result.fullText(), "");
  EXPECT_TRUE(TarnVisionServices::recognizeText(GraphicsImage(), {"tr"}, true).lines.empty());
}

// Stands in for a real recogniser: the first failures_ calls throw and later ones return two fixed
// lines. Each call is recorded as an accurate and cpuOnly pair before the decision to throw, so
// failed passes show up in calls as well.
class ScriptedRecognizer : public platform::TextRecognizer {
 public:
  explicit ScriptedRecognizer(int failures) : failures_(failures) {}
  std::vector<platform::RecognizedTextLine> recognize(const GraphicsImage&, const std::vector<std::string>& languages,
                                                      bool accurate, bool cpuOnly) override {
    calls.push_back({accurate, cpuOnly});
    languagesSeen = languages;
    // The count already includes the current call: with one failure, call 1 throws "pass 1" and
    // call 2 returns.
    if (static_cast<int>(calls.size()) <= failures_) throw std::runtime_error("pass " + std::to_string(calls.size()));
    return {{"one", {0.1, 0.2, 0.3, 0.1}, 0.9f}, {"two", {0.1, 0.5, 0.3, 0.1}, 0.8f}};
  }
  std::vector<std::pair<bool, bool>> calls;
  std::vector<std::string> languagesSeen;

 private:
  int failures_;
};

// The expected order of passes is the requested mode, the same mode on the processor, then fast on
// the processor, stopping at the first that succeeds. With accurate asked for and two failures,
// all three run. With fast asked for, the last two passes are identical, yet both are still made.
TEST(TarnVisionServices, TheLadderFallsBackToFastOnTheProcessor) {
  using Calls = std::vector<std::pair<bool, bool>>;
  struct Case {
    bool accurate;
    int failures;
    Calls calls;
  };
  const Case cases[] = {
      {true, 0, {{true, false}}},
      {true, 1, {{true, false}, {true, true}}},
      {true, 2, {{true, false}, {true, true}, {false, true}}},
      {false, 2, {{false, false}, {false, true}, {false, true}}},
  };
  for (const Case& c : cases) {
    ScriptedRecognizer recognizer(c.failures);
    const auto result =
        TarnVisionServices::recognizeText(GraphicsImage::filled(4, 4), {"tr", "en"}, c.accurate, recognizer);
    EXPECT_EQ(recognizer.calls, c.calls);
    // The second scripted box has the higher y, but the lines keep the order the recogniser gave
    // them.
    EXPECT_EQ(result.fullText(), "one\ntwo");
    EXPECT_EQ(recognizer.languagesSeen, (std::vector<std::string>{"tr", "en"}));
  }
  // When the third pass fails too, its own exception reaches the caller: the message is "pass 3",
  // not that of the first failure.
  ScriptedRecognizer failing(3);
  try {
    TarnVisionServices::recognizeText(GraphicsImage::filled(4, 4), {}, true, failing);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "pass 3");
  }
  // Lines are equal only when text, box and confidence all are.
  const TarnOCRLine line{"a", {0, 0, 1, 1}, 0.5f};
  EXPECT_EQ(line, (TarnOCRLine{"a", {0, 0, 1, 1}, 0.5f}));
  EXPECT_NE(line, (TarnOCRLine{"a", {0, 0, 1, 1}, 0.4f}));
  EXPECT_NE(line, (TarnOCRLine{"a", {0, 0, 1, 2}, 0.5f}));
}

// Region suffixes are accepted after a hyphen or an underscore. For Chinese the rest of the code
// picks the script: Hant gives chi_tra and CN gives chi_sim. A code must match as a whole, so
// "enx" is not taken for "en", and an unknown code gives an empty result.
TEST(TarnVisionServices, LanguageCodesMapToTesseractNames) {
  using platform::TesseractTextRecognizer;
  EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage("en"), "eng");
  EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage("tr-TR"), "tur");
  EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage("zh-Hant-TW"), "chi_tra");
  EXPECT_EQ(TesseractTextRecognizer::tesseractLanguage("zh_CN"), "chi_sim");
  EXPECT_FALSE(TesseractTextRecognizer::tesseractLanguage("enx"));
  EXPECT_FALSE(TesseractTextRecognizer::tesseractLanguage("xx"));
}

// A picture with structure everywhere: blocks of pseudo-random grey.
GraphicsImage texture(int width, int height, unsigned seed) {
  // The grid is always 16 by 16 cells stretched over the picture, so at 160 by 120 a cell is 10
  // pixels wide and 7.5 high. The same size and seed give the same pixels, which lets a test build
  // a picture again instead of keeping a copy.
  GraphicsImage bitmap = GraphicsImage::filled(width, height);
  std::mt19937 random(seed);
  std::vector<uint8_t> cells(16 * 16);
  for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() % 256);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bitmap.pixel(x, y);
      const uint8_t value = cells[(y * 16 / height) * 16 + (x * 16 / width)];
      // A finer pattern adds 0, 37 or 74 within the cells, giving alignment more detail than the
      // cell edges alone. At x 28, y 20 the step is (9 + 4) % 3 = 1, so 37 is added; sums past 255
      // wrap round.
      p[0] = p[1] = p[2] = static_cast<uint8_t>((value + 37 * ((x / 3 + y / 5) % 3)) % 256);
    }
  }
  return bitmap;
}

TEST(TarnVisionServices, TheOffsetOfAShiftedPictureIsRecovered) {
  const GraphicsImage from = texture(160, 120, 3);
  GraphicsImage to = GraphicsImage::filled(160, 120, 128, 128, 128);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      // Each target pixel looks back to its source, so from's pixel (0, 0) lands at (7, 3). Pixels
      // whose source would lie outside keep the grey fill.
      const int sx = x - 7, sy = y - 3;  // moved 7 to the right and 3 down
      if (sx < 0 || sy < 0) continue;
      std::copy_n(from.pixel(sx, sy), 4, to.pixel(x, y));
    }
  }
  const auto offset = TarnVisionServices::translationalOffset(from, to);
  EXPECT_NEAR(offset.dx, 7, 1.0);
  // The offset's y grows upwards, so a move of 3 pixels down is expected as -3.
  EXPECT_NEAR(offset.dy, -3, 1.0);
  const auto none = TarnVisionServices::translationalOffset(from, from);
  EXPECT_NEAR(none.dx, 0, 0.5);
  EXPECT_NEAR(none.dy, 0, 0.5);
  // Flat pictures give no alignment: the zero vector.
  const auto flat = TarnVisionServices::translationalOffset(GraphicsImage::filled(32, 32, 9, 9, 9),
                                                            GraphicsImage::filled(32, 32, 9, 9, 9));
  EXPECT_EQ(flat.dx, 0);
  EXPECT_EQ(flat.dy, 0);
}

// Pictures that share nothing have no displacement to give, however high the noise's best peak.
TEST(TarnVisionServices, UnrelatedPicturesGiveNoOffsetWhileAPartlyMovedOneStillDoes) {
  const GraphicsImage from = texture(160, 120, 3);
  const GraphicsImage unrelated[] = {texture(160, 120, 11), texture(160, 120, 99),
                                     renderLines({"Sunset over the bay"}, 160, 120).bitmap};
  for (const GraphicsImage& other : unrelated) {
    // The registration itself gives an empty result when it finds no match; the service turns that
    // into the zero vector, so its callers cannot tell it from a picture that did not move.
    EXPECT_FALSE(platform::ImageRegistration::translationalOffset(from, other));
    const auto offset = TarnVisionServices::translationalOffset(from, other);
    EXPECT_EQ(offset.dx, 0);
    EXPECT_EQ(offset.dy, 0);
  }
  // A third moved out of the picture, and noise over the rest.
  GraphicsImage moved = GraphicsImage::filled(160, 120, 128, 128, 128);
  std::mt19937 random(9);
  std::normal_distribution<double> spread(0, 20);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      // Moved 50 to the right and 16 down, the pictures share 110 by 104 pixels, about 60 percent
      // of the area. Noise is added only to copied pixels, while the uncovered strips stay flat
      // grey.
      const int sx = x - 50, sy = y - 16;
      if (sx < 0 || sy < 0) continue;
      std::copy_n(from.pixel(sx, sy), 4, moved.pixel(x, y));
      for (int c = 0; c < 3; ++c)
        moved.pixel(x, y)[c] = static_cast<uint8_t>(std::clamp(moved.pixel(x, y)[c] + spread(random), 0.0, 255.0));
    }
  }
  const auto offset = TarnVisionServices::translationalOffset(from, moved);
  EXPECT_NEAR(offset.dx, 50, 1.0);
  EXPECT_NEAR(offset.dy, -16, 1.0);
}

TEST(TarnVisionServices, FeaturePrintsAreCloserForANearCopy) {
  const GraphicsImage original = renderLines({"Sunset over the bay"}, 400, 200).bitmap;
  GraphicsImage changed = original;
  for (std::size_t i = 0; i < changed.rgba.size(); i += 4) {
    // Every colour channel is darkened by 12 and held at 0, so white becomes 243 and black stays
    // black. Alpha is left alone, as c stops at 2.
    for (int c = 0; c < 3; ++c) changed.rgba[i + c] = static_cast<uint8_t>(std::max(0, changed.rgba[i + c] - 12));
  }
  const GraphicsImage other = texture(400, 200, 11);
  const auto a = TarnVisionServices::featurePrint(original);
  const auto b = TarnVisionServices::featurePrint(changed);
  const auto c = TarnVisionServices::featurePrint(other);
  EXPECT_EQ(a.computeDistance(a), 0.0f);
  // The ordering is the main property: a slightly darker copy must be nearer than an unrelated
  // texture. The bound of 0.2 also keeps the near distance small in itself.
  EXPECT_LT(a.computeDistance(b), a.computeDistance(c));
  EXPECT_LT(a.computeDistance(b), 0.2f);
  // A single pixel is the smallest picture tried and must still give a print; only the
  // default-constructed one below is refused.
  EXPECT_NO_THROW(TarnVisionServices::featurePrint(GraphicsImage::filled(1, 1)));
  try {
    TarnVisionServices::featurePrint(GraphicsImage());
    FAIL();
  } catch (const TarnVisionError& error) {
    EXPECT_EQ(error.code(), 1);
    EXPECT_STREQ(error.what(), "Could not compute image feature print.");
  }
}

TEST(TarnVisionServices, PicturesWhoseBufferDisagreesWithTheirSizeAreNotRead) {
  // The size still says 64 by 48, which needs 12288 bytes at four a pixel, but only half are left.
  // Reading by width and height alone would run past the end of the buffer.
  GraphicsImage shortBuffer = texture(64, 48, 5);
  shortBuffer.rgba.resize(shortBuffer.rgba.size() / 2);
  GraphicsImage noBuffer{64, 48, {}};
  for (const GraphicsImage* image : {&shortBuffer, &noBuffer}) {
    // Each service reports the mismatch in its own way: feature prints throw, the offset is zero
    // and recognition returns no lines.
    EXPECT_THROW(TarnVisionServices::featurePrint(*image), TarnVisionError);
    const auto offset = TarnVisionServices::translationalOffset(*image, texture(64, 48, 5));
    EXPECT_EQ(offset.dx, 0);
    EXPECT_EQ(offset.dy, 0);
    EXPECT_TRUE(TarnVisionServices::recognizeText(*image, {"en"}, false).lines.empty());
  }
}

}  // namespace
}  // namespace tarn
