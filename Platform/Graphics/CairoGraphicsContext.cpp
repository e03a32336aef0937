#include "Platform/Graphics/CairoGraphicsContext.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Graphics/GraphicsError.h"
#include "Platform/Graphics/PNGCodec.h"

namespace platform {
namespace {

uint8_t premultiply(uint8_t component, uint8_t alpha) {
  return static_cast<uint8_t>((component * alpha + 127) / 255);
}

uint8_t unpremultiply(uint8_t component, uint8_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min(255, (component * 255 + alpha / 2) / alpha));
}

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

}  // namespace

struct CairoGraphicsContext::State {
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  // A font map of its own rather than Pango's per-thread default, which lives (with what it caches)
  // until the thread ends: the worker threads live as long as the program.
  PangoFontMap* fontMap = nullptr;
  PangoContext* pangoContext = nullptr;
  // Cairo has one source; fill and stroke colours are kept here, with the stack that save/restore keeps.
  struct Colors {
    GraphicsColor fill{0, 0, 0, 1};
    GraphicsColor stroke{0, 0, 0, 1};
  };
  std::vector<Colors> stack{Colors{}};

  Colors& colors() { return stack.back(); }
  void use(GraphicsColor color) const { cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha); }

  Layout layout(const std::string& text, const GraphicsFont& font) const {
    pango_cairo_update_context(cairo, pangoContext);
    Layout made(pango_layout_new(pangoContext));
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description,
                                      font.design == GraphicsFont::Design::monospaced ? "DejaVu Sans Mono" : "DejaVu Sans");
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_absolute_size(description, std::max(1.0, font.pixelSize) * PANGO_SCALE);
    pango_layout_set_font_description(made.get(), description);
    pango_font_description_free(description);
    pango_layout_set_single_paragraph_mode(made.get(), TRUE);
    // Pango warns on ill-formed UTF-8 and may drop the rest; titles come from anywhere.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(made.get(), valid, -1);
    g_free(valid);
    return made;
  }
};

CairoGraphicsContext::CairoGraphicsContext(int width, int height) : state_(std::make_unique<State>()) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    throw GraphicsError(GraphicsError::Reason::surfaceUnavailable, "Unable to create graphics context.");
  }
  state_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(state_->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(state_->surface);
    throw GraphicsError(GraphicsError::Reason::surfaceUnavailable, "Unable to create graphics context.");
  }
  state_->cairo = cairo_create(state_->surface);
  if (cairo_status(state_->cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(state_->cairo);
    cairo_surface_destroy(state_->surface);
    throw GraphicsError(GraphicsError::Reason::surfaceUnavailable, "Unable to create graphics context.");
  }
  cairo_set_fill_rule(state_->cairo, CAIRO_FILL_RULE_WINDING);
  state_->fontMap = pango_cairo_font_map_new();
  state_->pangoContext = pango_font_map_create_context(state_->fontMap);
}

CairoGraphicsContext::~CairoGraphicsContext() {
  g_object_unref(state_->pangoContext);
  g_object_unref(state_->fontMap);
  cairo_destroy(state_->cairo);
  cairo_surface_destroy(state_->surface);
}

Size CairoGraphicsContext::size() const {
  return {static_cast<double>(cairo_image_surface_get_width(state_->surface)),
          static_cast<double>(cairo_image_surface_get_height(state_->surface))};
}

void CairoGraphicsContext::saveState() {
  cairo_save(state_->cairo);
  state_->stack.push_back(state_->colors());
}

void CairoGraphicsContext::restoreState() {
  if (state_->stack.size() <= 1) return;  // unbalanced: nothing saved to go back to
  cairo_restore(state_->cairo);
  state_->stack.pop_back();
}

void CairoGraphicsContext::setFillColor(GraphicsColor color) { state_->colors().fill = color; }
void CairoGraphicsContext::setStrokeColor(GraphicsColor color) { state_->colors().stroke = color; }
void CairoGraphicsContext::setLineWidth(double width) { cairo_set_line_width(state_->cairo, std::max(0.0, width)); }

void CairoGraphicsContext::beginPath() { cairo_new_path(state_->cairo); }
void CairoGraphicsContext::moveTo(Point point) { cairo_move_to(state_->cairo, point.x, point.y); }
void CairoGraphicsContext::lineTo(Point point) { cairo_line_to(state_->cairo, point.x, point.y); }
void CairoGraphicsContext::curveTo(Point control1, Point control2, Point end) {
  cairo_curve_to(state_->cairo, control1.x, control1.y, control2.x, control2.y, end.x, end.y);
}
void CairoGraphicsContext::closePath() { cairo_close_path(state_->cairo); }

void CairoGraphicsContext::addRect(Rect rect) {
  cairo_rectangle(state_->cairo, rect.minX(), rect.minY(), rect.width(), rect.height());
}

void CairoGraphicsContext::addRoundedRect(Rect rect, double cornerRadius) {
  double x = std::min(rect.minX(), rect.maxX());
  double y = std::min(rect.minY(), rect.maxY());
  double width = std::abs(rect.width());
  double height = std::abs(rect.height());
  double radius = std::clamp(std::isfinite(cornerRadius) ? cornerRadius : 0.0, 0.0, std::min(width, height) / 2);
  if (radius <= 0) {
    cairo_rectangle(state_->cairo, x, y, width, height);
    return;
  }
  cairo_t* cr = state_->cairo;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void CairoGraphicsContext::fillPath() {
  state_->use(state_->colors().fill);
  cairo_fill(state_->cairo);
}

void CairoGraphicsContext::strokePath() {
  state_->use(state_->colors().stroke);
  cairo_stroke(state_->cairo);
}

void CairoGraphicsContext::clipToPath() { cairo_clip(state_->cairo); }

void CairoGraphicsContext::fillAll(GraphicsColor color) {
  cairo_save(state_->cairo);
  cairo_new_path(state_->cairo);
  state_->use(color);
  cairo_set_operator(state_->cairo, CAIRO_OPERATOR_SOURCE);
  cairo_paint(state_->cairo);
  cairo_restore(state_->cairo);
}

void CairoGraphicsContext::drawImage(const GraphicsImage& image, Rect rect) {
  if (!image.isConsistent() || image.width > 32767 || image.height > 32767) return;
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  cairo_surface_t* picture =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return;
  }
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* source = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (uint32_t x = 0; x < image.width; ++x, source += 4) {
      uint8_t alpha = source[3];
      row[x] = (uint32_t(alpha) << 24) | (uint32_t(premultiply(source[0], alpha)) << 16) |
               (uint32_t(premultiply(source[1], alpha)) << 8) | uint32_t(premultiply(source[2], alpha));
    }
  }
  cairo_surface_mark_dirty(picture);

  cairo_t* cr = state_->cairo;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_translate(cr, rect.minX(), rect.minY());
  cairo_scale(cr, rect.width() / image.width, rect.height() / image.height);
  cairo_set_source_surface(cr, picture, 0, 0);
  // Padding keeps the edges opaque: without it the filter blends them with the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(picture);
}

Size CairoGraphicsContext::measureText(const std::string& text, const GraphicsFont& font) {
  Layout layout = state_->layout(text, font);
  int width = 0;
  int height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  return {static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE};
}

void CairoGraphicsContext::drawText(const std::string& text, const GraphicsFont& font, GraphicsColor color,
                                    Point topLeft) {
  Layout layout = state_->layout(text, font);
  cairo_t* cr = state_->cairo;
  cairo_save(cr);
  cairo_new_path(cr);
  state_->use(color);
  cairo_move_to(cr, topLeft.x, topLeft.y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

GraphicsImage CairoGraphicsContext::snapshot() const {
  cairo_surface_flush(state_->surface);
  GraphicsImage image;
  image.width = static_cast<uint32_t>(cairo_image_surface_get_width(state_->surface));
  image.height = static_cast<uint32_t>(cairo_image_surface_get_height(state_->surface));
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(state_->surface);
  const int stride = cairo_image_surface_get_stride(state_->surface);
  uint8_t* out = image.rgba.data();
  for (uint32_t y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (uint32_t x = 0; x < image.width; ++x, out += 4) {
      uint32_t pixel = row[x];
      auto alpha = static_cast<uint8_t>(pixel >> 24);
      out[0] = unpremultiply(static_cast<uint8_t>(pixel >> 16), alpha);
      out[1] = unpremultiply(static_cast<uint8_t>(pixel >> 8), alpha);
      out[2] = unpremultiply(static_cast<uint8_t>(pixel), alpha);
      out[3] = alpha;
    }
  }
  return image;
}

std::vector<uint8_t> CairoGraphicsContext::pngBytes() const {
  // The one PNG encoder of the program, fed the same straight colour Cairo's own writer would produce.
  const std::optional<std::string> png = PNGCodec::encode(snapshot());
  if (!png || png->empty()) throw GraphicsError(GraphicsError::Reason::encodingFailed, "Failed to encode PNG.");
  return std::vector<uint8_t>(png->begin(), png->end());
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
#define STREVIO_GRAPHICS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STREVIO_GRAPHICS_LSAN 1
#endif
#endif
#ifdef STREVIO_GRAPHICS_LSAN
// Sanitizer builds only: fontconfig keeps a few allocations of parsing the system's font configuration
// unreachable; they are not ours to free (its frames carry no symbols, so the library is named). Weak,
// so that the media module's list, which names both, takes over in programs that link the two.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libsrt-gnutls.so\nleak:libfontconfig.so\n";
}
extern "C" __attribute__((weak)) const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
