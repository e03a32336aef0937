#include "Platform/UI/PangoTextMeasurer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"

namespace platform::ui {

// A Pango context of its own, set up as the graphics context sets its texts (same faces, point sizes in a
// context scaled by the drawing factor, font options of an image surface), which lays a line out at a width
// with an ellipsis.
struct PangoTextMeasurer::Ellipsizer {
  explicit Ellipsizer(double scale) { cairo_scale(cairo, scale, scale); }
  Ellipsizer(const Ellipsizer&) = delete;
  Ellipsizer& operator=(const Ellipsizer&) = delete;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cairo = cairo_create(surface);
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(fontMap);

  ~Ellipsizer() {
    g_object_unref(context);
    g_object_unref(fontMap);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
  }

  std::string ellipsize(const std::string& line, const GraphicsFont& font, double width, TruncationMode mode) {
    pango_cairo_update_context(cairo, context);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(
        description, font.design == GraphicsFont::Design::monospaced ? "DejaVu Sans Mono" : "DejaVu Sans");
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_absolute_size(description, std::max(1.0, font.pixelSize) * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    gchar* valid = g_utf8_make_valid(line.data(), static_cast<gssize>(line.size()));
    const std::string text = valid;
    g_free(valid);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_width(layout, std::max(1, static_cast<int>(width * PANGO_SCALE)));
    pango_layout_set_ellipsize(layout, mode == TruncationMode::head     ? PANGO_ELLIPSIZE_START
                                       : mode == TruncationMode::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                        : PANGO_ELLIPSIZE_END);
    // The runs come in visual order; put them back in logical order (right to left text runs backwards), the
    // ellipsis standing for the text it hides.
    struct Piece {
      int offset;
      std::string text;
    };
    std::vector<Piece> pieces;
    if (PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0)) {
      for (GSList* run = first->runs; run; run = run->next) {
        const PangoItem* item = static_cast<const PangoGlyphItem*>(run->data)->item;
        if (item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS)
          pieces.push_back({item->offset, "\xE2\x80\xA6"});
        else
          pieces.push_back({item->offset, text.substr(static_cast<std::size_t>(item->offset),
                                                      static_cast<std::size_t>(item->length))});
      }
    }
    g_object_unref(layout);
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    std::string shown;
    for (const Piece& piece : pieces) shown += piece.text;
    return shown;
  }
};

// The renderer sets point-sized text in a context scaled by the factor, and Pango lays it out with the
// metrics of that context; measuring in a context scaled alike gives exactly the sizes that are drawn.
PangoTextMeasurer::PangoTextMeasurer(double scale)
    : scale_(scale > 0 ? scale : 1),
      context_(std::make_unique<CairoGraphicsContext>(1, 1)),
      ellipsizer_(std::make_unique<Ellipsizer>(scale_)) {
  context_->scale(scale_, scale_);
}
PangoTextMeasurer::~PangoTextMeasurer() = default;

Size PangoTextMeasurer::measureLine(const std::string& text, const ViewFont& font) {
  if (text.empty()) return {0, 0};
  return context_->measureText(text, font.graphicsFont());
}

double PangoTextMeasurer::lineHeight(const ViewFont& font) {
  return context_->measureText("Hg", font.graphicsFont()).height;
}

std::string PangoTextMeasurer::truncateLine(const std::string& line, const ViewFont& font, double maxWidth,
                                            TruncationMode mode) {
  if (measureLine(line, font).width <= maxWidth) return line;
  std::string shown = ellipsizer_->ellipsize(line, font.graphicsFont(), maxWidth, mode);
  // Pango keeps at least the ellipsis; an empty answer would mean it laid out nothing at all.
  return shown.empty() ? TextMeasurer::truncateLine(line, font, maxWidth, mode) : shown;
}

}  // namespace platform::ui
