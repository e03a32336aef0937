#include "Platform/UI/PangoTextMeasurer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"

namespace platform::ui {

// A Pango context of its own, set up as the graphics context sets its texts (same faces, point sizes in a
// context scaled by the drawing factor, font options of an image surface), which lays texts out at a width:
// wrapped into lines, or one line with an ellipsis.
struct PangoTextMeasurer::Typesetter {
  explicit Typesetter(double scale) { cairo_scale(cairo, scale, scale); }
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cairo = cairo_create(surface);
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(fontMap);

  ~Typesetter() {
    g_object_unref(context);
    g_object_unref(fontMap);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
  }

  // A layout of the text (made well-formed, as the graphics context draws it) at the width.
  PangoLayout* layout(const std::string& text, const GraphicsFont& font, double width) {
    pango_cairo_update_context(cairo, context);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_absolute_size(description, std::max(1.0, font.pixelSize) * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_width(layout, std::max(1, static_cast<int>(width * PANGO_SCALE)));
    return layout;
  }

  static std::string wellFormed(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string made = valid;
    g_free(valid);
    return made;
  }

  // A text shaped once on unwrapped lines: per character its byte offset, its advance and Pango's break
  // opportunities, and the paragraphs as character ranges. Breaking at any width is then arithmetic; Pango's
  // own wrapping shapes each broken run again, which costs as much again as the shaping for every width.
  struct Shaped {
    std::string text;
    std::vector<std::size_t> bytes;  // per character, and the end
    std::vector<double> advances;    // points
    std::vector<PangoLogAttr> attributes;
    std::vector<std::pair<std::size_t, std::size_t>> paragraphs;  // [first, end) characters
    Size size;                                                    // of the unwrapped layout, in points
  };

  Shaped shape(const std::string& text, const GraphicsFont& font) {
    Shaped shaped;
    shaped.text = text;
    for (std::size_t at = 0; at < text.size();
         at = static_cast<std::size_t>(g_utf8_next_char(text.data() + at) - text.data()))
      shaped.bytes.push_back(at);
    shaped.bytes.push_back(text.size());
    const std::size_t count = shaped.bytes.size() - 1;
    const auto characterAt = [&](std::size_t byte) {
      return static_cast<std::size_t>(std::lower_bound(shaped.bytes.begin(), shaped.bytes.end(), byte) -
                                      shaped.bytes.begin());
    };
    shaped.advances.assign(count, 0);
    PangoLayout* layout = this->layout(text, font, -1);
    pango_layout_set_width(layout, -1);
    int attributeCount = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &attributeCount);
    shaped.attributes.assign(attributes, attributes + attributeCount);
    shaped.attributes.resize(count + 1);
    std::vector<int> widths;
    for (GSList* item = pango_layout_get_lines_readonly(layout); item; item = item->next) {
      const PangoLayoutLine* line = static_cast<const PangoLayoutLine*>(item->data);
      const std::size_t first = characterAt(static_cast<std::size_t>(line->start_index));
      shaped.paragraphs.emplace_back(first, characterAt(static_cast<std::size_t>(line->start_index + line->length)));
      for (GSList* run = line->runs; run; run = run->next) {
        auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
        widths.assign(static_cast<std::size_t>(glyphs->item->num_chars), 0);
        pango_glyph_item_get_logical_widths(glyphs, shaped.text.data(), widths.data());
        const std::size_t start = characterAt(static_cast<std::size_t>(glyphs->item->offset));
        for (std::size_t i = 0; i < widths.size() && start + i < count; ++i)
          shaped.advances[start + i] = static_cast<double>(widths[i]) / PANGO_SCALE;
      }
    }
    int layoutWidth = 0, layoutHeight = 0;
    pango_layout_get_size(layout, &layoutWidth, &layoutHeight);
    shaped.size = {static_cast<double>(layoutWidth) / PANGO_SCALE, static_cast<double>(layoutHeight) / PANGO_SCALE};
    g_object_unref(layout);
    return shaped;
  }

  // The texts shaped lately, so a text laid out at several widths (or laid out again) is shaped once.
  const Shaped& shaped(const std::string& text, const GraphicsFont& font) {
    for (const auto& [key, kept] : shapedTexts)
      if (key == font && kept->text == text) return *kept;
    constexpr std::size_t kKept = 32;
    if (shapedTexts.size() >= kKept) shapedTexts.erase(shapedTexts.begin());
    shapedTexts.emplace_back(font, std::make_unique<Shaped>(shape(text, font)));
    return *shapedTexts.back().second;
  }
  std::vector<std::pair<GraphicsFont, std::unique_ptr<Shaped>>> shapedTexts;

  // Lines filled greedily to the width, broken where Pango allows a line break (after spaces, between CJK
  // characters, after hyphens); a word wider than the line breaks between characters.
  BrokenLines breakLines(const std::string& input, const GraphicsFont& font, double width, std::size_t maxLines) {
    const std::string text = wellFormed(input);
    BrokenLines broken;
    if (maxLines == 0) {
      broken.rest = text;
      return broken;
    }
    const Shaped& shaped = this->shaped(text, font);
    const auto& attributes = shaped.attributes;
    const auto byteOf = [&](std::size_t character) { return shaped.bytes[character]; };
    const auto emit = [&](std::size_t first, std::size_t end, bool wrapped) {
      // A line a wrap ended drops the white space it was broken at.
      if (wrapped)
        while (end > first && attributes[end - 1].is_white) --end;
      double length = 0;
      for (std::size_t i = first; i < end; ++i) length += shaped.advances[i];
      broken.lines.push_back(text.substr(byteOf(first), byteOf(end) - byteOf(first)));
      broken.widths.push_back(length);
    };
    for (const auto& [paragraphFirst, paragraphEnd] : shaped.paragraphs) {
      std::size_t first = paragraphFirst;
      while (true) {
        if (broken.lines.size() >= maxLines) {
          broken.rest = text.substr(byteOf(first));
          return broken;
        }
        // Walk on while the line (without its trailing white space) fits; remember the last break allowed.
        double length = 0, lengthToInk = 0;
        std::size_t at = first, lastBreak = first;
        for (; at < paragraphEnd; ++at) {
          if (at > first && attributes[at].is_line_break) lastBreak = at;
          length += shaped.advances[at];
          if (!attributes[at].is_white) lengthToInk = length;
          if (lengthToInk > width && at > first) break;
        }
        if (at >= paragraphEnd) {
          emit(first, paragraphEnd, false);
          break;
        }
        std::size_t end = lastBreak > first ? lastBreak : at;
        if (end == at)  // no break allowed: between characters, never inside one
          while (end > first + 1 && !attributes[end].is_cursor_position) --end;
        emit(first, end, true);
        first = end;
      }
    }
    return broken;
  }

  std::string ellipsize(const std::string& line, const GraphicsFont& font, double width, TruncationMode mode) {
    const std::string text = wellFormed(line);
    PangoLayout* layout = this->layout(text, font, width);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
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
      typesetter_(std::make_unique<Typesetter>(scale_)) {
  context_->scale(scale_, scale_);
}
PangoTextMeasurer::~PangoTextMeasurer() = default;

namespace {

// Texts this long are laid out at several widths and cut to lines: they are shaped once and kept.
constexpr std::size_t kLongText = 1024;

}  // namespace

Size PangoTextMeasurer::measureLine(const std::string& text, const ViewFont& font) {
  if (text.empty()) return {0, 0};
  if (text.size() >= kLongText) {
    const Typesetter::Shaped& shaped = typesetter_->shaped(Typesetter::wellFormed(text), font.graphicsFont());
    // One paragraph: the kept layout is the line the graphics context would set.
    if (shaped.paragraphs.size() == 1 && shaped.paragraphs[0].second == shaped.advances.size()) return shaped.size;
  }
  return context_->measureText(text, font.graphicsFont());
}

double PangoTextMeasurer::lineHeight(const ViewFont& font) {
  const auto key = std::make_tuple(font.size, font.weight, font.design == ViewFont::Design::monospaced);
  if (const auto found = lineHeights_.find(key); found != lineHeights_.end()) return found->second;
  const double height = context_->measureText("Hg", font.graphicsFont()).height;
  lineHeights_.emplace(key, height);
  return height;
}

TextMeasurer::BrokenLines PangoTextMeasurer::breakLines(const std::string& text, const ViewFont& font, double maxWidth,
                                                        std::size_t maxLines) {
  return typesetter_->breakLines(text, font.graphicsFont(), maxWidth, maxLines);
}

std::string PangoTextMeasurer::truncateLine(const std::string& line, const ViewFont& font, double maxWidth,
                                            TruncationMode mode) {
  if (line.size() >= kLongText && mode != TruncationMode::middle && maxWidth > 0) {
    // A cut at the end shows only the start (at the head only the end): a part already too wide is cut alike, and
    // a server message of many thousand characters is not laid out whole for the few words that show.
    const auto wanted = static_cast<std::size_t>(std::ceil(maxWidth / (0.1 * std::max(1.0, font.size)))) + 16;
    std::size_t cut = 0;
    if (mode == TruncationMode::tail) {
      for (std::size_t kept = 0; cut < line.size() && kept < wanted; ++kept) do
          ++cut;
        while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80);
    } else {
      cut = line.size();
      for (std::size_t kept = 0; cut > 0 && kept < wanted; ++kept) do
          --cut;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80);
    }
    const std::string part = mode == TruncationMode::tail ? line.substr(0, cut) : line.substr(cut);
    if (part.size() < line.size() && measureLine(part, font).width > maxWidth)
      return truncateLine(part, font, maxWidth, mode);
  }
  if (measureLine(line, font).width <= maxWidth) return line;
  std::string shown = typesetter_->ellipsize(line, font.graphicsFont(), maxWidth, mode);
  // Pango keeps at least the ellipsis; an empty answer would mean it laid out nothing at all.
  return shown.empty() ? TextMeasurer::truncateLine(line, font, maxWidth, mode) : shown;
}

}  // namespace platform::ui
