/*
 * Draws the media emblems as flat shapes on a fixed grid centred near (50, 50), with y growing
 * downwards. The draw entry point picks one routine by ordinal; the routine builds paths with the
 * path kit and takes its paints from the tone, so the geometry stays the same while the colours
 * vary. Shapes are laid down back to front, which makes the order of the calls part of the
 * picture. Two emblems need shades beyond those of the tone, and these are derived from the
 * primary colour's brightness. Nothing is kept between calls.
 */
#include "TarnKit/Design/Emblems/TarnEmblemArtworkMedia.h"

#include <algorithm>

#include "TarnKit/Design/Emblems/TarnEmblemPathKit.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

namespace tarn {

using platform::GraphicsColor;
using platform::GraphicsContext;
using platform::GraphicsPath;
using platform::Point;
using K = TarnEmblemPathKit;

namespace {

struct Rgb {
  double r, g, b;
};

Rgb readRgb(GraphicsColor color, Rgb fallback) {
  // A colour with fewer than three components has no separate red, green and blue to read, so the
  // caller's fallback stands in for it.
  if (color.componentCount() < 3) return fallback;
  return {color.red, color.green, color.blue};
}

// The weights add up to 1, so black gives 0 and white 1. Pure green gives 0.587, which is below
// the 0.72 limit used further down, while yellow at 0.886 is above it.
double luminance(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// The opaque mix share·colour + (1 − share)·light cut-out colour.
TarnFlatPaint mixWithLight(Rgb c, double share) {
  // A larger share keeps more of c: a channel of 0.2 mixed with a light value of 1.0 at share 0.6
  // gives 0.12 + 0.4 = 0.52.
  const GraphicsColor light = TarnEmblemTone::lightCutoutColor;
  return TarnFlatPaint::color(GraphicsColor::rgb(share * c.r + (1 - share) * light.red,
                                                 share * c.g + (1 - share) * light.green,
                                                 share * c.b + (1 - share) * light.blue, 1));
}

// Reads 0xRRGGBB: 0x76B0F8 splits into 118, 176 and 248, which become about 0.46, 0.69 and 0.97.
// Bits above the lowest 24 are masked off, so the value cannot carry an alpha.
TarnFlatPaint hex(unsigned value) {
  return TarnFlatPaint::color(GraphicsColor::rgb(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                                                 (value & 0xFF) / 255.0, 1));
}

// `primary` under white glass, `accent` otherwise.
TarnFlatPaint accentOrPrimary(const TarnEmblemTone& tone) { return tone.isWhiteGlass ? tone.primary() : tone.accent(); }

void drawQuillam(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 24, 60, 52, 10), tone.primary());
  // The two triangles overlap between x 53 and 64, so their order decides which one lies in front
  // there.
  K::fill(c, K::polygon({{25, 70}, {45, 39}, {64, 70}}), tone.cutout(0.88));
  K::fill(c, K::polygon({{53, 70}, {64, 53}, {75, 70}}), tone.cutout(0.54));
  K::fill(c, K::disc(66, 36, 6), tone.onPrimaryAccent());
}

void drawRendrik(GraphicsContext& c, const TarnEmblemTone& tone) {
  // The four corner strokes mirror each other about 50: 22 pairs with 78 and 36 with 64. Moving
  // one corner means moving its partners.
  K::stroke(c, K::polygon({{22, 36}, {22, 22}, {36, 22}}, false), tone.primary(), 4.6);
  K::stroke(c, K::polygon({{64, 22}, {78, 22}, {78, 36}}, false), tone.primary(), 4.6);
  K::stroke(c, K::polygon({{78, 64}, {78, 78}, {64, 78}}, false), tone.primary(), 4.6);
  K::stroke(c, K::polygon({{36, 78}, {22, 78}, {22, 64}}, false), tone.primary(), 4.6);
  K::fill(c, K::disc(50, 50, 14), tone.mid());
  K::fill(c, K::disc(50, 50, 6), accentOrPrimary(tone));
}

void drawSovrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::disc(50, 50, 30), tone.mid(), 3);
  K::fill(c, K::disc(50, 50, 26), tone.primary());
  for (int i = 0; i < 6; ++i) {
    // Each line starts at radius 10.5, clear of the hub of radius 7, and ends 48 degrees further
    // round at 25.5, just inside the disc of radius 26. That twist slants the lines like shutter
    // blades: for i = 1 the line runs from 60 to 108 degrees.
    const double angle = i * 60.0;
    K::stroke(c, K::line(K::polar(50, 50, 10.5, angle), K::polar(50, 50, 25.5, angle + 48)), tone.cutout(1.0), 2.7);
  }
  K::fill(c, K::disc(50, 50, 7), tone.cutout(1.0));
  K::fill(c, K::disc(50, 50, 3.5), tone.accent());
}

void drawTamblin(GraphicsContext& c, const TarnEmblemTone& tone) {
  TarnFlatDraw::displayFrame(c, tone);
  K::fill(c, K::polygon({{45, 35.5}, {45, 53.5}, {59, 44.5}}), tone.primary());
  K::fill(c, K::disc(29.5, 33.5, 2.6), tone.accent());
}

void drawUlvard(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 32, 30, 10, 3), tone.primary());
  K::fill(c, K::roundedRect(54, 32, 26, 10, 3), tone.primaryAlpha(0.38));
  K::fill(c, K::roundedRect(20, 46, 18, 10, 3), tone.primaryAlpha(0.32));
  K::fill(c, K::roundedRect(42, 46, 38, 10, 3), tone.primary());
  K::fill(c, K::roundedRect(20, 62, 60, 7, 3.5), tone.primaryAlpha(0.24));
  // The bar is centred on x 48 (46.3 + 1.7), as is the triangle above it. The triangle's tip at y
  // 28 reaches past the bar's top at 27, so the two join without a gap.
  K::fill(c, K::roundedRect(46.3, 27, 3.4, 46, 1.7), accentOrPrimary(tone));
  K::fill(c, K::polygon({{41.5, 20}, {54.5, 20}, {48, 28}}), accentOrPrimary(tone));
}

void drawStrevio(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 20, 60, 60, 14), tone.primary());
  K::fill(c, K::polygon({{42, 32}, {42, 56}, {62, 44}}), tone.cutout(1.0));
  K::fill(c, K::roundedRect(28, 65, 44, 4.4, 2.2), tone.cutout(0.45));
  // Same corner, height and radius as the track below it but half its width, 22 of 44, so it
  // covers the left half exactly.
  K::fill(c, K::roundedRect(28, 65, 22, 4.4, 2.2), tone.onPrimaryAccent());
}

void drawVessmar(GraphicsContext& c, const TarnEmblemTone& tone) {
  GraphicsPath upper;
  // Angles here are in radians: this arc runs from -145 to -20 degrees, the upper side because y
  // grows downwards.
  upper.addArc({50, 50}, 24, -2.5307274153917776, -0.3490658503988659, false);
  K::stroke(c, upper, tone.primary(), 5);
  K::fill(c, K::polygon({{74, 34}, {73, 47}, {62, 41}}), tone.primary());
  GraphicsPath lower;
  // From 35 to 160 degrees, the upper arc turned by 180. The lower arrowhead is likewise the upper
  // one turned about (50, 50), so (74, 34) becomes (26, 66); change both halves together.
  lower.addArc({50, 50}, 24, 0.6108652381980153, 2.792526803190927, false);
  K::stroke(c, lower, tone.primaryAlpha(0.72), 5);
  K::fill(c, K::polygon({{26, 66}, {27, 53}, {38, 59}}), tone.primaryAlpha(0.72));
  K::fill(c, K::polygon({{50, 40.5}, {59.5, 50}, {50, 59.5}, {40.5, 50}}), tone.accent());
}

void drawWimbrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  // The sheet goes down first, since the three text lines are cut into it.
  TarnFlatDraw::foldedSheet(c, tone);
  K::fill(c, K::roundedRect(34, 48, 32, 4, 2), tone.cutout(0.55));
  K::fill(c, K::roundedRect(34, 57, 32, 4, 2), tone.cutout(0.55));
  K::fill(c, K::roundedRect(34, 66, 21, 4, 2), tone.cutout(0.55));
}

void drawYolvane(GraphicsContext& c, const TarnEmblemTone& tone) {
  GraphicsPath left;
  left.moveTo({48.8, 31});
  left.quadTo({36, 24}, {20, 27});
  left.lineTo({20, 71});
  left.quadTo({36, 68}, {48.8, 76});
  left.closePath();
  K::fill(c, left, tone.primary());
  // The right page mirrors the left about x 50 (48.8 with 51.2, 36 with 64, 20 with 80), which
  // leaves a gutter 2.4 wide at the fold.
  GraphicsPath right;
  right.moveTo({51.2, 31});
  right.quadTo({64, 24}, {80, 27});
  right.lineTo({80, 71});
  right.quadTo({64, 68}, {51.2, 76});
  right.closePath();
  K::fill(c, right, tone.mid());
  K::fill(c, K::roundedRect(26, 38, 17, 3.6, 1.8), tone.cutout(0.7));
  K::fill(c, K::roundedRect(26, 46, 17, 3.6, 1.8), tone.cutout(0.55));
  K::fill(c, K::roundedRect(26, 54, 13, 3.6, 1.8), tone.cutout(0.55));
  K::fill(c, K::polygon({{62, 24}, {70, 24}, {70, 46}, {66, 41.5}, {62, 46}}), accentOrPrimary(tone));
}

void drawZandric(GraphicsContext& c, const TarnEmblemTone& tone) {
  const double xs[3] = {30, 50, 70};
  for (double x : xs) K::fill(c, K::roundedRect(x - 3.5, 22, 7, 56, 3.5), tone.primaryAlpha(0.24));
  // The coloured part of a slider runs from its level down to the track's end at y 78, and the
  // knob's top is 4 above that level. Here the level is 50, so the height is 28 and the knob
  // starts at 46. Moving a slider changes all three numbers.
  K::fill(c, K::roundedRect(26.5, 50, 7, 28, 3.5), tone.accent());
  K::fill(c, K::roundedRect(46.5, 36, 7, 42, 3.5), tone.primaryAlpha(0.8));
  K::fill(c, K::roundedRect(66.5, 58, 7, 20, 3.5), tone.accent());
  K::fill(c, K::roundedRect(22, 46, 16, 8, 3), tone.primary());
  K::fill(c, K::roundedRect(42, 32, 16, 8, 3), tone.primary());
  K::fill(c, K::roundedRect(62, 54, 16, 8, 3), tone.primary());
}

void drawAlcrinth(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(37, 29, 4.2, 38, 0), tone.primary());
  K::fill(c, K::roundedRect(63, 23, 4.2, 38, 0), tone.primary());
  // Drawn after the stems so that it covers their square tops, which begin 1 unit below the beam's
  // corners.
  K::fill(c, K::polygon({{37, 28}, {67.2, 22}, {67.2, 31}, {37, 37}}), tone.accent());
  K::fill(c, K::disc(33.5, 67, 7.5), tone.primary());
  K::fill(c, K::disc(59.5, 61, 7.5), tone.primary());
}

void drawBramwick(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(40, 20, 20, 34, 10), tone.primary());
  K::stroke(c, K::arc(50, 42, 16, 10, 170), tone.mid(), 4.2);
  // Starts at y 58, the lowest point of the arc above (centre 42 plus radius 16), so the stand
  // meets the cradle.
  K::stroke(c, K::line({50, 58}, {50, 71}), tone.primary(), 4.2);
  K::stroke(c, K::line({38, 73}, {62, 73}), tone.primary(), 4.4);
  K::fill(c, K::roundedRect(22.5, 34, 5, 16, 2.5), tone.accent());
  K::fill(c, K::roundedRect(72.5, 34, 5, 16, 2.5), tone.accent());
}

// Draws bars centred on y 50, with bar.x as the centre of each: a bar 20 high and 6 wide at x 50
// covers 47 to 53 by 40 to 60. The function trusts count, so it must not exceed the length of the
// array. middle may be null; otherwise its paint replaces the usual choice for a bar whose x is
// exactly 50.
void drawBars(GraphicsContext& c, const TarnEmblemArtworkMedia::Bar* bars, int count, double width,
              double maxRadius, const TarnFlatPaint& emphasised, const TarnFlatPaint& plain,
              const TarnFlatPaint* middle) {
  for (int i = 0; i < count; ++i) {
    const auto& bar = bars[i];
    // Limits the corner radius to half the height, so a bar 4 high with a maximum of 2.6 gets 2.
    const double radius = std::min(bar.height / 2, maxRadius);
    const TarnFlatPaint& paint = (middle && bar.x == 50) ? *middle : (bar.emphasised ? emphasised : plain);
    K::fill(c, K::roundedRect(bar.x - width / 2, 50 - bar.height / 2, width, bar.height, radius), paint);
  }
}

void drawCressil(GraphicsContext& c, const TarnEmblemTone& tone) {
  drawBars(c, TarnEmblemArtworkMedia::waveformBars, 7, 5.2, 2.6, tone.primary(), tone.mid(), nullptr);
  // Centred on x 50 and drawn last, so it crosses over the bars.
  K::fill(c, K::roundedRect(49.1, 18, 1.8, 64, 0.9), accentOrPrimary(tone));
}

void drawDulrimo(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::line({38, 26}, {62, 74}), tone.mid(), 2.6);
  GraphicsPath curve;
  curve.moveTo({24, 68});
  // The thin line above joins this curve's two control points, and the discs mark them as handles.
  // The squares below are centred on the curve's ends, (24, 68) and (76, 32). Curve and line cross
  // at (50, 50). Moving a point means editing each shape that repeats it.
  curve.curveTo({38, 26}, {62, 74}, {76, 32});
  K::stroke(c, curve, tone.primary(), 4.8);
  K::fill(c, K::disc(38, 26, 4), tone.accent());
  K::fill(c, K::disc(62, 74, 4), tone.accent());
  K::fill(c, K::roundedRect(19, 63, 10, 10, 2.5), tone.primary());
  K::fill(c, K::roundedRect(71, 27, 10, 10, 2.5), tone.primary());
}

void drawEskerin(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(37, 23, 24, 14, 4), tone.mid());
  // Covers the lower part of the hump, which reaches down to y 37 while the body begins at 31.
  K::fill(c, K::roundedRect(20, 31, 60, 44, 10), tone.primary());
  // The discs of radius 15 and 11 leave a ring 4 wide showing between them.
  K::fill(c, K::disc(50, 53, 15), tone.cutout(1.0));
  K::fill(c, K::disc(50, 53, 11), tone.primary());
  K::fill(c, K::disc(50, 53, 4.5), tone.onPrimaryAccent());
  K::fill(c, K::disc(70, 40, 3), tone.onPrimaryAccent());
}

void drawFalvric(GraphicsContext& c, const TarnEmblemTone& tone) {
  const TarnEmblemArtworkMedia::BlockPaints paints = TarnEmblemArtworkMedia::blockPaints(tone);
  // A hexagon of circumradius 29 with vertical sides: the top face and the two side faces of a cube,
  // each side face carved into bands.
  const double h = 29 * 0.8660254037844386;  // half width
  const Point top{50, 21}, upperRight{50 + h, 35.5}, lowerRight{50 + h, 64.5}, bottom{50, 79};
  const Point lowerLeft{50 - h, 64.5}, upperLeft{50 - h, 35.5}, centre{50, 50};
  // Places a point on a face by going u of the way along one edge and v along the other, both
  // measured from origin. The fourth corner follows from the other three: left(1, 1) lands on
  // bottom, (50, 79). Halfway along, left(0.5, 0) is about (37.4, 42.8).
  auto mix = [](Point origin, Point du, Point dv, double u, double v) {
    return Point{origin.x + u * (du.x - origin.x) + v * (dv.x - origin.x),
                 origin.y + u * (du.y - origin.y) + v * (dv.y - origin.y)};
  };
  // Left face: across from the upper-left corner towards the centre (u), down towards the lower left (v).
  auto left = [&](double u, double v) { return mix(upperLeft, centre, lowerLeft, u, v); };
  // Right face: across from the centre towards the upper right (u), down towards the bottom (v).
  auto right = [&](double u, double v) { return mix(centre, upperRight, bottom, u, v); };
  // Top face: from the upper-left corner towards the top (u) and towards the centre (v).
  auto upper = [&](double u, double v) { return mix(upperLeft, top, centre, u, v); };
  // Corners must be given in order round the outline; swapping two neighbours would make the sides
  // cross.
  auto quad = [&](Point a, Point b, Point d, Point e) { return K::polygon({a, b, d, e}); };

  // Bands meet at shared edges and do not overlap, so a translucent paint is not laid twice. The
  // outer half of the left face is one panel, the inner half three bands split at 0.38 and 0.62.
  // The right face uses the same splits, so its middle band meets the accent band at the cube's
  // front edge: both start at y 61.02 on x 50.
  K::fill(c, quad(left(0, 0), left(0.5, 0), left(0.5, 1), left(0, 1)), paints.side);
  K::fill(c, quad(left(0.5, 0), left(1, 0), left(1, 0.38), left(0.5, 0.38)), paints.facet);
  K::fill(c, quad(left(0.5, 0.62), left(1, 0.62), left(1, 1), left(0.5, 1)), paints.facet);
  K::fill(c, quad(left(0.5, 0.38), left(1, 0.38), left(1, 0.62), left(0.5, 0.62)), tone.accent());
  K::fill(c, quad(upper(0, 0), upper(1, 0), upper(1, 0.55), upper(0, 0.55)), paints.top);
  K::fill(c, quad(right(0, 0), right(1, 0), right(1, 0.38), right(0, 0.38)), paints.side);
  K::fill(c, quad(right(0, 0.38), right(1, 0.38), right(1, 0.62), right(0, 0.62)), paints.shade);
  K::fill(c, quad(right(0, 0.62), right(1, 0.62), right(1, 1), right(0, 1)), paints.side);
  K::fill(c, quad(upper(0, 0.55), upper(1, 0.55), upper(1, 1), upper(0, 1)), paints.top);
  (void)top;
  (void)lowerRight;
}

void drawGorvane(GraphicsContext& c, const TarnEmblemTone& tone) {
  const TarnEmblemArtworkMedia::TelevisionPaints paints = TarnEmblemArtworkMedia::televisionPaints(tone);
  // The antennas end at the cabinet's top edge: clip them to the band above it, round caps included.
  c.saveState();
  // Drops whatever path is current, so that the clip is made from this rectangle alone.
  c.beginPath();
  c.addRect(platform::Rect(14, 14, 72, 31.5 - 14));
  c.clipToPath();
  K::stroke(c, K::line({50, 35}, {38, 20}), paints.antenna, 3.2);
  K::stroke(c, K::line({50, 35}, {62, 20}), paints.antenna, 3.2);
  // Lifts the clip, which ends at y 31.5. Without this the cabinet and all that follows it, drawn
  // from 31.5 downwards, would be cut away.
  c.restoreState();
  K::fill(c, K::roundedRect(20, 31.5, 60, 40, 8), tone.primary());
  K::fill(c, K::roundedRect(25.5, 37, 38, 29, 5), tone.cutout(1.0));
  K::fill(c, K::polygon({{40, 44.5}, {40, 58.5}, {51.5, 51.5}}), tone.primary());
  K::fill(c, K::disc(71.5, 44, 3.4), tone.onPrimaryAccent());
  for (int i = 0; i < 3; ++i) K::fill(c, K::roundedRect(68, 52 + 4.5 * i, 7, 2.2, 1.1), tone.cutout(0.55));
  K::fill(c, K::roundedRect(38, 74, 24, 4.2, 2.1), paints.stand);
}

void drawHemvick(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath screen = K::roundedRect(24, 22, 54, 42, 7);
  K::fill(c, screen, tone.soft());
  K::stroke(c, screen, tone.primary(), 4.4);
  // Clears the screen's lower left corner for the signal arcs, so it has to come after the
  // screen's fill and outline and before the disc and arcs. Those share the centre (25, 65) and
  // sweep from straight up (-90) to the right (0).
  K::fill(c, K::roundedRect(16.5, 46.5, 27, 27, 6), tone.cutout(1.0));
  K::fill(c, K::disc(25, 65, 3.4), tone.accent());
  K::stroke(c, K::arc(25, 65, 9, -90, 0), tone.accent(), 4.4);
  K::stroke(c, K::arc(25, 65, 16.5, -90, 0), tone.primary(), 4.4);
  K::fill(c, K::polygon({{51, 33}, {51, 51}, {65, 42}}), tone.mid());
}

void drawIlbrand(GraphicsContext& c, const TarnEmblemTone& tone) {
  auto rhombus = [](double cy, double hw, double hh) {
    return K::polygon({{50, cy - hh}, {50 + hw, cy}, {50, cy + hh}, {50 - hw, cy}});
  };
  // The lowest layer comes first, and each later one sits 10 higher and covers part of the one
  // beneath. The small rhombus shares the top layer's centre and its 2 to 1 proportions.
  K::fill(c, rhombus(61, 29, 14.5), tone.primaryAlpha(0.32));
  K::fill(c, rhombus(51, 29, 14.5), tone.mid());
  K::fill(c, rhombus(41, 29, 14.5), tone.primary());
  K::fill(c, rhombus(41, 9, 4.5), tone.onPrimaryAccent());
}

void drawJenvick(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::disc(50, 50, 31), tone.mid());
  K::fill(c, K::disc(50, 50, 26), tone.cutout(1.0));
  K::fill(c, K::roundedRect(30, 38, 40, 27, 6), tone.primary());
  K::fill(c, K::disc(50, 51.5, 9), tone.cutout(1.0));
  K::fill(c, K::disc(50, 51.5, 5.5), tone.accent());
  K::fill(c, K::disc(63.5, 43.5, 2.2), tone.onPrimaryAccent());
}

void drawKilvane(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath ring = K::disc(50, 50, 30);
  K::fill(c, ring, tone.soft());
  K::stroke(c, ring, tone.mid(), 3);
  // drawBars takes the middle paint by pointer, so it is held in a local that outlives the call.
  const TarnFlatPaint accent = tone.accent();
  drawBars(c, TarnEmblemArtworkMedia::voiceBars, 5, 6, 3, tone.primary(), tone.mid(), &accent);
}

void drawLorvish(GraphicsContext& c, const TarnEmblemTone& tone) {
  GraphicsPath shield;
  shield.moveTo({50, 19});
  shield.lineTo({75, 28});
  // The two curves mirror each other about x 50 (75 with 25, 66 with 34) and meet at the point
  // (50, 81).
  shield.curveTo({75, 52}, {66, 70}, {50, 81});
  shield.curveTo({34, 70}, {25, 52}, {25, 28});
  shield.closePath();
  K::fill(c, shield, tone.primary());
  K::stroke(c, K::line({32, 48}, {68, 48}), tone.cutout(0.85), 2.8);
  K::stroke(c, K::disc(50, 48, 11), tone.cutout(0.95), 3.2);
  K::fill(c, K::disc(50, 48, 4), tone.onPrimaryAccent());
}

}  // namespace

// The order of the tests matters: white glass and silk platinum are settled before brightness is
// measured. A primary above 0.72 gets the same fixed shades as silk platinum, because blending an
// already light colour towards the light one would leave the faces hard to tell apart. A darker
// one is blended, keeping 0.6 or 0.42 of itself; the fallback, at about 0.24, goes this way. The
// braces fill the struct by position, so they depend on its member order.
TarnEmblemArtworkMedia::BlockPaints TarnEmblemArtworkMedia::blockPaints(const TarnEmblemTone& tone) {
  if (tone.isWhiteGlass) return {tone.primary(), tone.mid(), tone.primaryAlpha(0.28), tone.primaryAlpha(0.28)};
  if (tone.isSilkPlatinum()) return {hex(0x76B0F8), tone.primary(), hex(0xA2B4D6), hex(0x42669E)};
  const Rgb rgb = readRgb(tone.primaryColor, {0.17, 0.21, 0.54});
  if (luminance(rgb) > 0.72) {
    return {hex(0x76B0F8), TarnFlatPaint::color(tone.primaryColor), hex(0xA2B4D6), hex(0x42669E)};
  }
  return {TarnFlatPaint::color(tone.primaryColor), mixWithLight(rgb, 0.6), mixWithLight(rgb, 0.42),
          mixWithLight(rgb, 0.42)};
}

// Follows the same plan as blockPaints, with a halo test in front and two paints to fill. The
// fallback's luminance is about 0.21, so it too is blended rather than given the fixed colours.
TarnEmblemArtworkMedia::TelevisionPaints TarnEmblemArtworkMedia::televisionPaints(const TarnEmblemTone& tone) {
  if (tone.usesCutoutHalo()) return {tone.mid(), tone.primaryAlpha(0.62)};
  const Rgb rgb = readRgb(tone.primaryColor, {0.15, 0.18, 0.51});
  if (luminance(rgb) > 0.72) return {hex(0x7090C4), hex(0x7E9CCE)};
  return {mixWithLight(rgb, 0.44), mixWithLight(rgb, 0.56)};
}

bool TarnEmblemArtworkMedia::draw(TarnAppIdentity identity, GraphicsContext& context, const TarnEmblemTone& tone) {
  using Routine = void (*)(GraphicsContext&, const TarnEmblemTone&);
  // Entries must follow the enum from quillam to lorvish. One too many fails to compile, but one
  // too few leaves a null pointer at the end that would be called. With quillam at ordinal 38,
  // yolvane at 46 picks entry 8.
  static constexpr Routine routines[lastOrdinal - firstOrdinal + 1] = {
      drawQuillam, drawRendrik, drawSovrel,  drawTamblin, drawUlvard,  drawStrevio, drawVessmar, drawWimbrel,
      drawYolvane, drawZandric, drawAlcrinth, drawBramwick, drawCressil, drawDulrimo, drawEskerin, drawFalvric,
      drawGorvane, drawHemvick, drawIlbrand, drawJenvick, drawKilvane, drawLorvish};
  const int ordinal = identity.ordinal();
  // Must precede the table access; false tells the caller that the identity lies outside this
  // range and nothing was drawn.
  if (ordinal < firstOrdinal || ordinal > lastOrdinal) return false;
  routines[ordinal - firstOrdinal](context, tone);
  return true;
}

}  // namespace tarn
