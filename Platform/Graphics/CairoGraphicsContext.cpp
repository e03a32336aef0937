/*
 * Draws paths, gradients, pictures and text through Cairo and Pango into an ARGB32 image in memory
 * and reads the result back as straight RGBA or PNG. Setters for colours and alpha only record
 * values on a stack of levels; the drawing calls apply them just before use. Saving a state,
 * beginning a layer and clipping to a stroke each open something in Cairo that must be closed in
 * reverse order, so the stack and the layer list mirror Cairo's nesting. What is drawn inside a
 * layer or stroke clip reaches the image only when that is closed.
 */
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

// Rounds to the nearest: 200 at alpha 128 gives 25727 / 255 = 100.
uint8_t premultiply(uint8_t component, uint8_t alpha) {
  return static_cast<uint8_t>((component * alpha + 127) / 255);
}

uint8_t unpremultiply(uint8_t component, uint8_t alpha) {
  // No colour survives at alpha 0, and dividing would fail. Elsewhere rounding can lose a little:
  // 100 at alpha 128, stored for a 200, comes back as 199.
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min(255, (component * 255 + alpha / 2) / alpha));
}

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

}  // namespace

struct CairoGraphicsContext::State {
  // State has no destructor: these pointers are released by ~CairoGraphicsContext, and by the
  // constructor itself where it throws, because the destructor does not run then.
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  // A font map of its own rather than Pango's per-thread default, which lives (with what it caches)
  // until the thread ends: the worker threads live as long as the program.
  PangoFontMap* fontMap = nullptr;
  PangoContext* pangoContext = nullptr;
  // Cairo has one source and no global alpha; fill and stroke colours, the alpha and the blend mode
  // are kept here, with the stack that save/restore keeps. A clip to a stroked outline opens a group
  // at its level; restoring the level strokes the kept path with the group as the source.
  struct Colors {
    GraphicsColor fill{0, 0, 0, 1};
    GraphicsColor stroke{0, 0, 0, 1};
    double alpha = 1;
    BlendMode blend = BlendMode::normal;
    std::vector<cairo_path_t*> strokeClips;
  };
  // The first level stands for the state before any save and is not popped, so colors() has a
  // level to return.
  std::vector<Colors> stack{Colors{}};
  struct Layer {
    double alpha;
    std::size_t depth;  // stack size at the begin
  };
  std::vector<Layer> layers;

  Colors& colors() { return stack.back(); }
  // Multiplies the level's alpha into the colour: 0.5 on a colour of alpha 0.5 gives 0.25. It has
  // to run just before the drawing, since other calls replace Cairo's source.
  void use(GraphicsColor color) const {
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha * stack.back().alpha);
  }
  std::size_t baseDepth() const { return layers.empty() ? 1 : layers.back().depth; }

  // Lays the groups of the top level's stroke clips onto what lies below, innermost first.
  void closeStrokeClips() {
    std::vector<cairo_path_t*>& clips = colors().strokeClips;
    while (!clips.empty()) {
      cairo_path_t* path = clips.back();
      clips.pop_back();
      // Popping the group also brings back the Cairo state of the moment the clip was set, so the
      // path, kept in user coordinates, is stroked with the transform, line width and blend mode
      // of that moment, whatever was changed since.
      cairo_pop_group_to_source(cairo);
      cairo_new_path(cairo);
      cairo_append_path(cairo, path);
      cairo_stroke(cairo);
      cairo_path_destroy(path);
    }
  }

  void popLevel() {
    // The groups were pushed after this level's cairo_save, so they have to be popped before its
    // cairo_restore.
    closeStrokeClips();
    cairo_restore(cairo);
    stack.pop_back();
  }

  void paint(cairo_pattern_t* pattern) {
    cairo_path_t* path = cairo_copy_path(cairo);
    cairo_save(cairo);
    cairo_set_source(cairo, pattern);
    cairo_paint_with_alpha(cairo, colors().alpha);
    cairo_restore(cairo);
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    cairo_path_destroy(path);
  }

  Layout layout(const std::string& text, const GraphicsFont& font) const {
    // Brings the transform and the surface's font options into Pango, so measured and drawn text
    // agree with the context as it stands now.
    pango_cairo_update_context(cairo, pangoContext);
    Layout made(pango_layout_new(pangoContext));
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    // Pango counts in units of 1/1024 pixel: a pixelSize of 12 becomes 12288. Sizes below 1 are
    // raised to 1.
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
  // Cairo reports a failed creation through the object's status and not a null pointer, so the
  // failed object is destroyed as well.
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
  // Paths of stroke clips still open are freed here; their groups go away with the Cairo context,
  // unpainted.
  for (auto& level : state_->stack) {
    for (cairo_path_t* path : level.strokeClips) cairo_path_destroy(path);
  }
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
  State::Colors copy = state_->colors();
  // Each path belongs to the level that opened its group; a copy on the new level would be stroked
  // and freed twice.
  copy.strokeClips.clear();
  state_->stack.push_back(std::move(copy));
}

void CairoGraphicsContext::restoreState() {
  // Unbalanced: nothing saved to go back to (inside a layer, nothing saved within it).
  if (state_->stack.size() <= state_->baseDepth()) return;
  state_->popLevel();
}

void CairoGraphicsContext::translate(double x, double y) { cairo_translate(state_->cairo, x, y); }
void CairoGraphicsContext::scale(double sx, double sy) { cairo_scale(state_->cairo, sx, sy); }
void CairoGraphicsContext::rotate(double radians) { cairo_rotate(state_->cairo, radians); }

void CairoGraphicsContext::concatTransform(const AffineTransform& transform) {
  cairo_matrix_t matrix;
  // Cairo takes the matrix column by column, which is the order a, b, c, d, tx, ty.
  // cairo_transform applies it before the current transform, as AffineTransform::concatenating
  // does with its argument.
  cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
  cairo_transform(state_->cairo, &matrix);
}

AffineTransform CairoGraphicsContext::currentTransform() const {
  cairo_matrix_t m;
  cairo_get_matrix(state_->cairo, &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CairoGraphicsContext::setFillColor(GraphicsColor color) { state_->colors().fill = color; }
void CairoGraphicsContext::setStrokeColor(GraphicsColor color) { state_->colors().stroke = color; }

void CairoGraphicsContext::setAlpha(double alpha) {
  state_->colors().alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void CairoGraphicsContext::setBlendMode(BlendMode mode) {
  state_->colors().blend = mode;
  cairo_set_operator(state_->cairo, mode == BlendMode::destinationOut ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
}

void CairoGraphicsContext::setLineWidth(double width) { cairo_set_line_width(state_->cairo, std::max(0.0, width)); }

void CairoGraphicsContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(state_->cairo, cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                                    : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
}

void CairoGraphicsContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(state_->cairo, join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                     : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
}

void CairoGraphicsContext::setMiterLimit(double limit) {
  // A miter ratio cannot be below 1; such a limit, NaN or infinity leaves the one before in force.
  if (std::isfinite(limit) && limit >= 1) cairo_set_miter_limit(state_->cairo, limit);
}

void CairoGraphicsContext::beginPath() { cairo_new_path(state_->cairo); }
void CairoGraphicsContext::moveTo(Point point) { cairo_move_to(state_->cairo, point.x, point.y); }
void CairoGraphicsContext::lineTo(Point point) { cairo_line_to(state_->cairo, point.x, point.y); }
void CairoGraphicsContext::curveTo(Point control1, Point control2, Point end) {
  cairo_curve_to(state_->cairo, control1.x, control1.y, control2.x, control2.y, end.x, end.y);
}
void CairoGraphicsContext::quadTo(Point control, Point end) {
  cairo_t* cr = state_->cairo;
  if (!cairo_has_current_point(cr)) cairo_move_to(cr, control.x, control.y);
  double x = 0;
  double y = 0;
  cairo_get_current_point(cr, &x, &y);
  // Cairo knows only cubic curves. The same curve has its controls two thirds of the way from each
  // end to the quadratic one: from (0,0) over (3,0) to (3,3) they are (2,0) and (3,1).
  cairo_curve_to(cr, x + 2.0 / 3.0 * (control.x - x), y + 2.0 / 3.0 * (control.y - y),
                 end.x + 2.0 / 3.0 * (control.x - end.x), end.y + 2.0 / 3.0 * (control.y - end.y), end.x, end.y);
}

// Cairo draws a straight line from the current point, if there is one, to the start of the arc. A
// negative radius counts by its size.
void CairoGraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
  double end = GraphicsPath::sweepEnd(startAngle, endAngle, clockwise);
  if (clockwise) {
    cairo_arc_negative(state_->cairo, center.x, center.y, std::abs(radius), startAngle, end);
  } else {
    cairo_arc(state_->cairo, center.x, center.y, std::abs(radius), startAngle, end);
  }
}

void CairoGraphicsContext::closePath() { cairo_close_path(state_->cairo); }

void CairoGraphicsContext::addEllipse(Rect rect) {
  double width = std::abs(rect.width());
  double height = std::abs(rect.height());
  // The negated comparisons also turn away NaN, which a plain <= 0 would let through.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  cairo_t* cr = state_->cairo;
  // The path is made from a unit circle: the rect (10, 20, 40, 20) moves the origin to (30, 30)
  // and scales by 20 and 10. Path points are fixed when added, so restoring before the stroke
  // keeps the line width even.
  cairo_save(cr);
  cairo_translate(cr, std::min(rect.minX(), rect.maxX()) + width / 2, std::min(rect.minY(), rect.maxY()) + height / 2);
  cairo_scale(cr, width / 2, height / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Sides are passed on as given. One negative side reverses the direction of the outline, which
// counts under the winding rule where shapes overlap.
void CairoGraphicsContext::addRect(Rect rect) {
  cairo_rectangle(state_->cairo, rect.minX(), rect.minY(), rect.width(), rect.height());
}

void CairoGraphicsContext::addRoundedRect(Rect rect, double cornerRadius) {
  double x = std::min(rect.minX(), rect.maxX());
  double y = std::min(rect.minY(), rect.maxY());
  double width = std::abs(rect.width());
  double height = std::abs(rect.height());
  // At most half the shorter side, so that neighbouring corners do not overlap: 50 on a 100 by 20
  // rect becomes 10.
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
  // Cairo drops the path after filling, so the next shape has to be built anew; strokePath does
  // the same.
  cairo_fill(state_->cairo);
}

void CairoGraphicsContext::strokePath() {
  state_->use(state_->colors().stroke);
  cairo_stroke(state_->cairo);
}

// Narrows the clip by the path and uses the path up. A clip can only get smaller; restoreState is
// the way back to a larger one.
void CairoGraphicsContext::clipToPath() { cairo_clip(state_->cairo); }

void CairoGraphicsContext::clipToStrokedPath() {
  cairo_t* cr = state_->cairo;
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  // Painted through the clip means painted into the group, which the stroke then lays down with the
  // blend mode of this moment.
  cairo_push_group(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  state_->colors().strokeClips.push_back(path);
}

void CairoGraphicsContext::beginTransparencyLayer() {
  cairo_t* cr = state_->cairo;
  State::Colors inside = state_->colors();
  // The layer fades as a whole when it ends, so drawing inside starts at alpha 1: two overlapping
  // opaque shapes in a layer of alpha 0.5 show 0.5 where they overlap, while faded one by one they
  // would add up to 0.75.
  inside.alpha = 1;
  inside.blend = BlendMode::normal;
  inside.strokeClips.clear();
  // The depth counts the level pushed below: with one level on the stack it is 2, and restoreState
  // stops there until the layer ends.
  state_->layers.push_back({state_->colors().alpha, state_->stack.size() + 1});
  cairo_push_group(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  state_->stack.push_back(std::move(inside));
}

void CairoGraphicsContext::endTransparencyLayer() {
  if (state_->layers.empty()) return;
  State::Layer layer = state_->layers.back();
  while (state_->stack.size() > layer.depth) state_->popLevel();  // saves left open inside the layer
  // This level was opened by cairo_push_group, whose pop restores Cairo's side. popLevel would
  // call cairo_restore once too often.
  state_->closeStrokeClips();
  state_->stack.pop_back();
  state_->layers.pop_back();
  cairo_t* cr = state_->cairo;
  // The current path is not part of what Cairo saves, so the one built inside the layer is copied
  // and put back after the pop.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, layer.alpha);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
}

namespace {

void addStops(cairo_pattern_t* pattern, const GraphicsGradient& gradient) {
  for (const GraphicsGradient::Stop& stop : gradient.stops) {
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), stop.color.red, stop.color.green,
                                      stop.color.blue, stop.color.alpha);
  }
}

}  // namespace

void CairoGraphicsContext::drawLinearGradient(const GraphicsGradient& gradient, Point start, Point end) {
  if (gradient.stops.empty()) return;
  cairo_t* cr = state_->cairo;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  addStops(pattern, gradient);
  bool before = gradient.extendsBeforeStart;
  bool after = gradient.extendsAfterEnd;
  cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  double dx = end.x - start.x;
  double dy = end.y - start.y;
  double length = std::hypot(dx, dy);
  // A gradient of length 0 has no direction to cut along, and the division below needs a length
  // above 0.
  if (before != after && length > 0) {
    // Cairo pads both ends or neither: the side that does not extend is cut off by a half plane
    // through its end, perpendicular to the gradient.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_new_path(cr);
    double ux = dx / length;
    double uy = dy / length;
    // From (0,0) to (10,0) extending only after the end, origin is the start and toward is 1; the
    // four corners then span x from 0 to 1e6 and y from -1e6 to 1e6.
    Point origin = before ? end : start;
    double toward = before ? -1 : 1;  // the side kept
    constexpr double kFar = 1e6;
    cairo_move_to(cr, origin.x - uy * kFar, origin.y + ux * kFar);
    cairo_line_to(cr, origin.x + uy * kFar, origin.y - ux * kFar);
    cairo_line_to(cr, origin.x + uy * kFar + toward * ux * kFar, origin.y - ux * kFar + toward * uy * kFar);
    cairo_line_to(cr, origin.x - uy * kFar + toward * ux * kFar, origin.y + ux * kFar + toward * uy * kFar);
    cairo_close_path(cr);
    cairo_clip(cr);
    state_->paint(pattern);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
  } else {
    state_->paint(pattern);
  }
  cairo_pattern_destroy(pattern);
}

void CairoGraphicsContext::drawRadialGradient(const GraphicsGradient& gradient, Point startCenter, double startRadius,
                                              Point endCenter, double endRadius) {
  if (gradient.stops.empty()) return;
  cairo_pattern_t* pattern =
      cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x, endCenter.y,
                                  std::max(0.0, endRadius));
  addStops(pattern, gradient);
  // Cairo pads both ends or neither; beyond the end circle is what the extending end covers in
  // practice (a start radius of 0 has no inside).
  cairo_pattern_set_extend(pattern, gradient.extendsAfterEnd ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  state_->paint(pattern);
  cairo_pattern_destroy(pattern);
}

void CairoGraphicsContext::fillAll(GraphicsColor color) {
  cairo_save(state_->cairo);
  cairo_new_path(state_->cairo);
  state_->use(color);
  // SOURCE replaces pixels together with their alpha and does not blend, so a transparent colour
  // erases. The clip still limits it, and a path begun before is gone, as cairo_restore does not
  // bring it back.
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
  // Pixels may be touched directly only between this flush and cairo_surface_mark_dirty, which
  // makes Cairo read them again.
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* source = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (uint32_t x = 0; x < image.width; ++x, source += 4) {
      uint8_t alpha = source[3];
      // ARGB32 is one native 32-bit number with alpha on top and colour already multiplied by it:
      // straight red at alpha 128 becomes 0x80800000.
      row[x] = (uint32_t(alpha) << 24) | (uint32_t(premultiply(source[0], alpha)) << 16) |
               (uint32_t(premultiply(source[1], alpha)) << 8) | uint32_t(premultiply(source[2], alpha));
    }
  }
  cairo_surface_mark_dirty(picture);

  cairo_t* cr = state_->cairo;
  cairo_save(cr);
  cairo_new_path(cr);
  // Set before the transform changes, so the rectangle stays in the caller's coordinates while the
  // picture is fitted into it: 200 pixels in a width of 100 give a scale of 0.5.
  cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_translate(cr, rect.minX(), rect.minY());
  cairo_scale(cr, rect.width() / image.width, rect.height() / image.height);
  cairo_set_source_surface(cr, picture, 0, 0);
  // Padding keeps the edges opaque: without it the filter blends them with the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // cairo_fill takes no alpha, so a faded picture is clipped to the rectangle and painted.
  if (state_->colors().alpha < 1) {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, state_->colors().alpha);
  } else {
    cairo_fill(cr);
  }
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
  // Pango puts the layout's top-left corner at the current point, not the baseline.
  cairo_move_to(cr, topLeft.x, topLeft.y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

GraphicsImage CairoGraphicsContext::snapshot() const {
  // Finishes drawing Cairo may have put off, so that the pixels read below are current.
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
      // The casts keep the low byte, which picks one channel: 0x80640000 gives alpha 128 and a
      // stored red of 100, written as 199.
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
// Asked in an #if of its own: a compiler without __has_feature could not even parse the call.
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
