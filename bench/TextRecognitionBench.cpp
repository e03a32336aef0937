// Text recognition of a rendered page of four lines, accurate against fast, on the system's Tesseract.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TarnKit/Vision/TarnVisionServices.h"

namespace {

// Draws four lines of black text on a white page with Pango and Cairo, then times recognizing them
// in accurate and in fast mode. renderedPage() copies the drawing into a GraphicsImage, and
// recognize() does this once before its timed loop, so both modes get the same picture and drawing
// it is not measured.
platform::GraphicsImage renderedPage() {
  constexpr int width = 1280, height = 720;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 28");
  pango_layout_set_font_description(layout, font);
  double y = 40;
  for (const char* line : {"Hello world", "Quick brown fox", "Strevio player 42", "Morning coffee garden"}) {
    pango_layout_set_text(layout, line, -1);
    cairo_move_to(cr, 40, y);
    pango_cairo_show_layout(cr, layout);
    y += 80;
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read directly from memory.
  cairo_surface_flush(surface);
  platform::GraphicsImage image = platform::GraphicsImage::filled(width, height);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      // Rows are stride bytes apart, which may be more than 4 * width. ARGB32 is a native-endian
      // 32-bit value with alpha on top, so shifts pick the channels whatever the byte order:
      // 0xFF112233 becomes 11, 22, 33, FF.
      const auto pixel = *reinterpret_cast<const uint32_t*>(data + row * stride + 4 * x);
      uint8_t* out = image.pixel(x, row);
      out[0] = (pixel >> 16) & 0xff;
      out[1] = (pixel >> 8) & 0xff;
      out[2] = pixel & 0xff;
      // The white paint left the page opaque, so the premultiplied colours can be copied
      // unchanged.
      out[3] = 0xff;
    }
  }
  // The surface owns the memory behind data, so it goes only after the copy.
  cairo_surface_destroy(surface);
  return image;
}

void recognize(benchmark::State& state, bool accurate) {
  const platform::GraphicsImage page = renderedPage();
  for (auto _ : state) {
    const auto result = tarn::TarnVisionServices::recognizeText(page, {"en"}, accurate);
    benchmark::DoNotOptimize(result.lines.size());
  }
}

void BM_RecognizeAccurate(benchmark::State& state) { recognize(state, true); }
BENCHMARK(BM_RecognizeAccurate)->Unit(benchmark::kMillisecond);

void BM_RecognizeFast(benchmark::State& state) { recognize(state, false); }
BENCHMARK(BM_RecognizeFast)->Unit(benchmark::kMillisecond);

}  // namespace
