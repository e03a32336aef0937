/*
 * Draws the productivity emblems, each as a fixed picture in design units whose colours come from
 * the tone it is given. draw() turns an identity into an ordinal and uses it to pick one routine
 * from a table. The routines build their outlines with the small path helpers below and hand them
 * to TarnFlatDraw through fill() and stroke(). Nothing is kept between calls, and depth comes from
 * paint order alone: what is drawn later lies on top, so the order of lines in a routine is part
 * of its picture. Coordinates are hard-coded, so the context must already be scaled to the design
 * space.
 */
#include "TarnKit/Design/Emblems/TarnEmblemArtworkProductivity.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "Platform/Graphics/GraphicsPath.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

namespace tarn {
namespace {

using platform::GraphicsPath;
using platform::Point;
using platform::Rect;

constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }

GraphicsPath roundedRect(double x, double y, double w, double h, double r) {
  GraphicsPath path;
  path.addRoundedRect(Rect(x, y, w, h), r);
  return path;
}

GraphicsPath bar(double x, double y, double w, double h) {
  GraphicsPath path;
  path.addRect(Rect(x, y, w, h));
  return path;
}

// Takes a centre and radius and converts them to the bounding box that addEllipse wants: disc(50,
// 50, 26) becomes Rect(24, 24, 52, 52).
GraphicsPath disc(double cx, double cy, double r) {
  GraphicsPath path;
  path.addEllipse(Rect(cx - r, cy - r, 2 * r, 2 * r));
  return path;
}

// The first point starts the path and the rest are joined by straight lines; an empty list adds no
// points. Paths stay open by default, which suits strokes. Callers that fill the result pass true
// so that the last edge is explicit.
GraphicsPath polyline(std::initializer_list<Point> points, bool closed = false) {
  GraphicsPath path;
  bool first = true;
  for (Point p : points) {
    if (first) {
      path.moveTo(p);
      first = false;
    } else {
      path.lineTo(p);
    }
  }
  if (closed) path.closePath();
  return path;
}

// Angles are in degrees, with 0 pointing right and, because y grows downwards here, -90 pointing
// up. So arc(30, 70, 14, -90, 0) runs from (30, 56) to (44, 70).
GraphicsPath arc(double cx, double cy, double r, double fromDegrees, double toDegrees) {
  GraphicsPath path;
  path.addArc({cx, cy}, r, radians(fromDegrees), radians(toDegrees), false);
  return path;
}

void fill(platform::GraphicsContext& context, const GraphicsPath& path, const TarnFlatPaint& paint) {
  TarnFlatDraw::fillPathWithPaint(context, path, paint);
}

void stroke(platform::GraphicsContext& context, const GraphicsPath& path, const TarnFlatPaint& paint, double width) {
  TarnFlatDraw::strokePathWithPaint(context, path, paint, width);
}

// The halo step: a full-strength erasure of an enlarged copy of the next shape, only for the looks
// whose details are see-through.
void halo(platform::GraphicsContext& context, const TarnEmblemTone& tone, const GraphicsPath& enlarged) {
  // Call this after the shapes behind and before the shape in front. Any earlier and the back
  // shape would paint over the gap; any later and the erasure would remove the front shape itself.
  // For other looks it draws nothing, so the front shape then sits directly on what lies behind
  // it.
  if (tone.usesCutoutHalo()) fill(context, enlarged, TarnFlatPaint::cutout(1.0));
}

// Keeps the accent out of the white glass look for marks such as the strike in drawCorvane, the
// arrow in drawFendrel and the progress arc in drawSandrik.
TarnFlatPaint primaryUnderGlassElseAccent(const TarnEmblemTone& tone) {
  return tone.isWhiteGlass ? tone.primary() : tone.accent();
}

TarnFlatPaint midUnderGlassElseAccent(const TarnEmblemTone& tone) {
  return tone.isWhiteGlass ? tone.mid() : tone.accent();
}

}  // namespace

bool TarnEmblemArtworkProductivity::draw(TarnAppIdentity identity, platform::GraphicsContext& context,
                                         const TarnEmblemTone& tone) {
  using Routine = void (*)(Context&, const Tone&);
  // The table is indexed by the ordinal itself, so the position of a name is its meaning:
  // drawAmbrel is 0 and drawPallard is 37. Inserting or reordering entries changes which
  // application gets which emblem. If lastOrdinal is raised without adding a routine, the array
  // still compiles, but its missing tail entries are null pointers.
  static constexpr std::array<Routine, lastOrdinal + 1> routines = {
      drawAmbrel,   drawBrannic, drawCorvane,  drawDalmir,   drawElquist,  drawFendrel,  drawGalvid,   drawHalvent,
      drawIsembar,  drawJorvane, drawKelvish,  drawLumbrec,  drawMarvick,  drawNestrel,  drawQuendal,  drawRivolet,
      drawSandrik,  drawTolvern, drawUmbrast,  drawVarnel,   drawWendrim,  drawYarvik,   drawZelmond,  drawArventa,
      drawBristane, drawCalvrin, drawDorvell,  drawEsquel,   drawFennick,  drawGarrant,  drawHelvint,  drawIrvalde,
      drawJastrel,  drawKormath, drawLindquel, drawMorvast,  drawNerrick,  drawPallard,
  };
  int ordinal = identity.ordinal();
  // The range check has to come before the cast below, because a negative ordinal would turn into
  // a huge index. An identity outside the range leaves the context untouched.
  if (ordinal < firstOrdinal || ordinal > lastOrdinal) return false;
  routines[static_cast<std::size_t>(ordinal)](context, tone);
  return true;
}

// 0: a dashboard of four tiles.
void TarnEmblemArtworkProductivity::drawAmbrel(Context& context, const Tone& tone) {
  fill(context, roundedRect(20, 20, 34, 28, 6), tone.primary());
  // Centred on its tile's height: the tile spans y 20 to 48, with its middle at 34, and the bar
  // starts at 31.5 and is 5 tall. The lower bar repeats this around 66.
  fill(context, bar(26, 31.5, 16, 5), tone.cutout(0.65));
  fill(context, roundedRect(58, 20, 22, 28, 6), tone.accent());
  fill(context, roundedRect(20, 52, 22, 28, 6), tone.mid());
  fill(context, roundedRect(46, 52, 34, 28, 6), tone.mid());
  fill(context, bar(52, 63.5, 16, 5), tone.cutout(0.65));
}

// 1: a sheet passed on, with an outgoing arrow.
void TarnEmblemArtworkProductivity::drawBrannic(Context& context, const Tone& tone) {
  fill(context, roundedRect(22, 20, 38, 48, 6), tone.mid());
  fill(context, roundedRect(34, 32, 42, 48, 6), tone.primary());
  fill(context, roundedRect(40, 52, 26, 4.4, 2.2), tone.cutout(0.75));
  fill(context, roundedRect(40, 62, 18, 4.4, 2.2), tone.cutout(0.6));
  fill(context, roundedRect(60, 18, 22, 22, 5.5), tone.accent());
  // Shaft and head are separate open strokes that share the tip (77, 29). The shaft runs from x 65
  // to 77, which centres it on the badge's middle at x 71.
  stroke(context, polyline({{65, 29}, {77, 29}}), tone.cutout(1), 2.6);
  stroke(context, polyline({{72.5, 24.5}, {77, 29}, {72.5, 33.5}}), tone.cutout(1), 2.6);
}

// 2: a lens struck through.
void TarnEmblemArtworkProductivity::drawCorvane(Context& context, const Tone& tone) {
  fill(context, disc(50, 50, 26), tone.soft());
  stroke(context, disc(50, 50, 26), tone.primary(), 4.5);
  fill(context, disc(50, 50, 13), tone.mid());
  fill(context, disc(50, 50, 6), tone.primary());
  GraphicsPath strike = polyline({{31, 69}, {69, 31}});
  // The same line is stroked twice, wide in cut-out and then narrow in colour. The difference,
  // (8.6 - 4.4) / 2, leaves a 2.1 unit gap on each side that separates the strike from the lens.
  // Unlike halo(), this happens for every tone.
  stroke(context, strike, tone.cutout(1), 8.6);
  stroke(context, strike, primaryUnderGlassElseAccent(tone), 4.4);
}

// 3: three stacked trays.
void TarnEmblemArtworkProductivity::drawDalmir(Context& context, const Tone& tone) {
  // Painted from the back forwards. The trays are 32, 44 and 56 wide, all centred on x 50, and
  // each one covers the bottom 8 units of the tray behind it.
  fill(context, roundedRect(34, 20, 32, 20, 5), tone.primaryAlpha(0.28));
  fill(context, roundedRect(28, 32, 44, 22, 6), tone.mid());
  fill(context, roundedRect(22, 46, 56, 34, 8), tone.primary());
  // This detail lies on a primary fill, so it asks for onPrimaryAccent() rather than accent(), as
  // do the tag in drawIsembar and the middle dot in drawQuendal.
  fill(context, roundedRect(40, 58, 20, 6, 3), tone.onPrimaryAccent());
}

// 4: a text field with a caret above rows of content.
void TarnEmblemArtworkProductivity::drawElquist(Context& context, const Tone& tone) {
  fill(context, roundedRect(20, 22, 60, 22, 6), tone.soft());
  stroke(context, roundedRect(20, 22, 60, 22, 6), tone.primary(), 3);
  fill(context, roundedRect(27, 30, 24, 6, 3), tone.primary());
  // The caret and the text bar share the field's middle line, y 33: the caret is 27 plus half of
  // 12, the text bar 30 plus half of 6.
  fill(context, roundedRect(55, 27, 3.5, 12, 1.75), tone.accent());
  fill(context, roundedRect(20, 54, 60, 8, 4), tone.primary());
  fill(context, roundedRect(20, 68, 40, 8, 4), tone.mid());
  fill(context, roundedRect(64, 66, 16, 12, 6), tone.accent());
}

// 5: a card dropping into an open tray.
void TarnEmblemArtworkProductivity::drawFendrel(Context& context, const Tone& tone) {
  fill(context, roundedRect(30, 18, 40, 20, 5), tone.mid());
  TarnFlatPaint arrow = primaryUnderGlassElseAccent(tone);
  // The shaft starts inside the card and ends at y 56, just below the tray's rim at 54, so the
  // arrow reads as entering the tray. The head reuses the point (50, 56); move both together.
  stroke(context, polyline({{50, 26}, {50, 56}}), arrow, 4.2);
  stroke(context, polyline({{40, 46}, {50, 56}, {60, 46}}), arrow, 4.2);
  GraphicsPath tray;
  tray.moveTo({24, 54});
  tray.lineTo({24, 70});
  // A quarter circle of radius 8 written as a Bézier curve. The control points lie about 0.55 of
  // the radius along each tangent, 4.4 units: 70 + 4.4 gives 74.4, and 32 - 4.4 gives 27.6. The
  // other corner mirrors it.
  tray.curveTo({24, 74.4}, {27.6, 78}, {32, 78});
  tray.lineTo({68, 78});
  tray.curveTo({72.4, 78}, {76, 74.4}, {76, 70});
  tray.lineTo({76, 54});
  stroke(context, tray, tone.primary(), 5.5);
}

// 6: the command-key sign.
void TarnEmblemArtworkProductivity::drawGalvid(Context& context, const Tone& tone) {
  // Each loop's box meets the centre square's box only at a corner, such as (40, 40), and both
  // corners are rounded. That leaves about 3.7 units between the outlines, 2.9 from radius 7 and
  // 0.8 from radius 2. The 4.6 stroke bridges this; a stroke thinner than the gap would detach the
  // loops.
  stroke(context, roundedRect(22, 22, 18, 18, 7), tone.primary(), 4.6);
  stroke(context, roundedRect(60, 22, 18, 18, 7), tone.primary(), 4.6);
  stroke(context, roundedRect(22, 60, 18, 18, 7), tone.primary(), 4.6);
  stroke(context, roundedRect(60, 60, 18, 18, 7), tone.primary(), 4.6);
  fill(context, roundedRect(40, 40, 20, 20, 2), midUnderGlassElseAccent(tone));
  stroke(context, roundedRect(40, 40, 20, 20, 2), tone.primary(), 4.6);
}

// 7: a clipboard.
void TarnEmblemArtworkProductivity::drawHalvent(Context& context, const Tone& tone) {
  fill(context, roundedRect(24, 24, 52, 58, 7), tone.primary());
  // The margin around the clip is uneven: 2 units at the sides, 1 above and 1.5 below. If the clip
  // moves, this rectangle must move with it, since nothing ties the two together.
  halo(context, tone, roundedRect(34, 17, 32, 14.5, 5));
  fill(context, roundedRect(36, 18, 28, 12, 4), tone.accent());
  fill(context, roundedRect(44, 21, 12, 4, 2), tone.cutout(0.85));
  fill(context, roundedRect(32, 42, 36, 5, 2.5), tone.cutout(0.7));
  fill(context, roundedRect(32, 54, 28, 5, 2.5), tone.cutout(0.55));
  fill(context, roundedRect(32, 66, 20, 5, 2.5), tone.cutout(0.55));
}

// 8: a note pad with a tag.
void TarnEmblemArtworkProductivity::drawIsembar(Context& context, const Tone& tone) {
  fill(context, roundedRect(24, 20, 52, 60, 8), tone.primary());
  fill(context, roundedRect(32, 31, 36, 5, 2.5), tone.cutout(0.75));
  fill(context, roundedRect(32, 42, 28, 5, 2.5), tone.cutout(0.55));
  fill(context, roundedRect(32, 55, 14, 4, 2), tone.cutout(0.9));
  fill(context, roundedRect(32, 63, 14, 4, 2), tone.cutout(0.9));
  fill(context, roundedRect(56, 58, 14, 14, 4), tone.onPrimaryAccent());
}

// 9: a note with an add badge.
void TarnEmblemArtworkProductivity::drawJorvane(Context& context, const Tone& tone) {
  fill(context, roundedRect(20, 20, 48, 52, 8), tone.primary());
  fill(context, roundedRect(28, 31, 32, 5, 2.5), tone.cutout(0.72));
  fill(context, roundedRect(28, 42, 26, 5, 2.5), tone.cutout(0.56));
  fill(context, roundedRect(28, 53, 20, 5, 2.5), tone.cutout(0.56));
  // Two units larger than the badge on every side, with the corner radius raised from 6 to 7.5 so
  // that the gap stays fairly even around the corners.
  halo(context, tone, roundedRect(54, 54, 28, 28, 7.5));
  fill(context, roundedRect(56, 56, 24, 24, 6), tone.accent());
  stroke(context, polyline({{68, 61.5}, {68, 74.5}}), tone.cutout(1), 3.4);
  stroke(context, polyline({{61.5, 68}, {74.5, 68}}), tone.cutout(1), 3.4);
}

// 10: a magnifier.
void TarnEmblemArtworkProductivity::drawKelvish(Context& context, const Tone& tone) {
  // The handle goes first so that the rim covers the joint. Its start, (58, 58), is about 19.8
  // from the lens centre, just inside the rim's radius of 20.
  stroke(context, polyline({{58, 58}, {77, 77}}), tone.primary(), 7.5);
  fill(context, disc(44, 44, 20), tone.soft());
  stroke(context, disc(44, 44, 20), tone.primary(), 5.5);
  // A glint on the upper left of the glass, from about (33.6, 38) to (44, 32).
  stroke(context, arc(44, 44, 12, 210, 270), tone.accent(), 3.6);
}

// 11: one node linked to two.
void TarnEmblemArtworkProductivity::drawLumbrec(Context& context, const Tone& tone) {
  // Both links are drawn before the nodes because they end at node centres: (30, 50), (70, 30) and
  // (70, 70). The squares then hide the ends. Control points at x 50, level with their nearest
  // end, make each curve leave and arrive horizontally.
  GraphicsPath rising;
  rising.moveTo({30, 50});
  rising.curveTo({50, 50}, {50, 30}, {70, 30});
  stroke(context, rising, tone.mid(), 4);
  GraphicsPath falling;
  falling.moveTo({30, 50});
  falling.curveTo({50, 50}, {50, 70}, {70, 70});
  stroke(context, falling, tone.mid(), 4);
  fill(context, roundedRect(20, 40, 20, 20, 5.5), tone.primary());
  fill(context, roundedRect(60, 20, 20, 20, 5.5), tone.accent());
  fill(context, roundedRect(60, 60, 20, 20, 5.5), tone.primary());
}

// 12: a split window layout.
void TarnEmblemArtworkProductivity::drawMarvick(Context& context, const Tone& tone) {
  fill(context, roundedRect(20, 20, 28, 60, 6), tone.primary());
  fill(context, roundedRect(52, 20, 28, 28, 6), tone.accent());
  fill(context, roundedRect(52, 52, 28, 28, 6), tone.mid());
}

// 13: a stack of cards.
void TarnEmblemArtworkProductivity::drawNestrel(Context& context, const Tone& tone) {
  // Each card sits 9 units further left and 11 further down than the one behind it, and the paint
  // changes from a faint primary to mid to full primary towards the front.
  fill(context, roundedRect(38, 18, 42, 32, 6), tone.primaryAlpha(0.26));
  fill(context, roundedRect(29, 29, 42, 32, 6), tone.mid());
  fill(context, roundedRect(20, 40, 44, 40, 7), tone.primary());
  fill(context, roundedRect(26, 47, 32, 7, 3.5), tone.onPrimaryAccent());
  fill(context, roundedRect(26, 60, 24, 5, 2.5), tone.cutout(0.7));
}

// 14: a speech bubble with typing dots over a reply.
void TarnEmblemArtworkProductivity::drawQuendal(Context& context, const Tone& tone) {
  fill(context, roundedRect(18, 20, 64, 28, 14), tone.primary());
  fill(context, disc(36, 34, 4), tone.cutout(1));
  fill(context, disc(50, 34, 4), tone.onPrimaryAccent());
  fill(context, disc(64, 34, 4), tone.cutout(1));
  // The tail's top edge is at y 44, inside the bubble that ends at 48, so the two primary shapes
  // join without a seam. Its tip at 57 stays 5 units clear of the reply line at 62.
  fill(context, polyline({{28, 44}, {42, 44}, {30, 57}}, true), tone.primary());
  fill(context, roundedRect(18, 62, 64, 7, 3.5), tone.mid());
  fill(context, roundedRect(18, 74, 40, 7, 3.5), tone.accent());
}

// 15: a screen with a camera notch.
void TarnEmblemArtworkProductivity::drawRivolet(Context& context, const Tone& tone) {
  fill(context, roundedRect(22, 22, 56, 44, 7), tone.soft());
  stroke(context, roundedRect(22, 22, 56, 44, 7), tone.primary(), 3.2);
  // The notch starts at 20.4 because the screen's outline is 3.2 wide and reaches 1.6 above its
  // edge at y 22. This makes the notch flush with the outer edge of the frame.
  fill(context, roundedRect(38, 20.4, 24, 8.6, 3.5), tone.primary());
  fill(context, disc(44, 24.7, 1.9), tone.onPrimaryAccent());
  fill(context, roundedRect(48.5, 23.7, 8, 2, 1), tone.cutout(0.85));
  fill(context, roundedRect(30, 72, 40, 6, 3), tone.mid());
}

// 16: a stopwatch with a progress arc.
void TarnEmblemArtworkProductivity::drawSandrik(Context& context, const Tone& tone) {
  fill(context, roundedRect(43, 21, 14, 5.5, 2.75), tone.primary());
  GraphicsPath dial;
  dial.addEllipse(Rect(27, 30, 46, 46));
  fill(context, dial, tone.soft());
  stroke(context, dial, tone.primaryAlpha(0.75), 4.8);
  GraphicsPath progress;
  // The angles here are already radians: from the top, -90°, to 35°, a sweep of 125°. The centre
  // and radius match the dial's, so the arc follows its rim, and its 5.4 stroke is wide enough to
  // cover the 4.8 one beneath.
  progress.addArc({50, 53}, 23, -std::numbers::pi / 2, 0.6108652381980153, false);
  stroke(context, progress, primaryUnderGlassElseAccent(tone), 5.4);
  stroke(context, polyline({{50, 53}, {50, 39}}), tone.primary(), 3.8);
  stroke(context, polyline({{50, 53}, {60, 58}}), tone.primary(), 3.6);
  // Drawn last so that it hides the point where the two hands meet. Its box is centred on the
  // dial's middle, (50, 53).
  GraphicsPath hub;
  hub.addEllipse(Rect(46.5, 49.5, 7, 7));
  fill(context, hub, tone.accent());
}

// 17: a checklist with a done badge.
void TarnEmblemArtworkProductivity::drawTolvern(Context& context, const Tone& tone) {
  fill(context, roundedRect(32, 18, 44, 52, 7), tone.mid());
  // Two halos are needed because there are two overlaps: this one parts the front sheet from the
  // back sheet, and the later one parts the badge from the front sheet. Each must stay directly
  // before the shape it belongs to.
  halo(context, tone, roundedRect(21, 27, 48, 54, 8));
  fill(context, roundedRect(22, 28, 46, 52, 7), tone.primary());
  fill(context, disc(30, 42, 2.6), tone.onPrimaryAccent());
  // Each row's bar is centred on its bullet: 39.8 plus half of 4.4 is 42. The rows are 12 units
  // apart and their cut-out strength falls from top to bottom.
  fill(context, roundedRect(36, 39.8, 24, 4.4, 2.2), tone.cutout(0.88));
  fill(context, disc(30, 54, 2.6), tone.cutout(0.75));
  fill(context, roundedRect(36, 51.8, 22, 4.4, 2.2), tone.cutout(0.72));
  fill(context, disc(30, 66, 2.6), tone.cutout(0.55));
  fill(context, roundedRect(36, 63.8, 14, 4.4, 2.2), tone.cutout(0.55));
  halo(context, tone, disc(68, 68, 14.3));
  fill(context, disc(68, 68, 12), tone.accent());
  stroke(context, polyline({{62, 68.5}, {66.5, 73}, {74, 63.5}}), tone.cutout(1), 3.4);
}

// 18: a steaming cup on its saucer.
void TarnEmblemArtworkProductivity::drawUmbrast(Context& context, const Tone& tone) {
  stroke(context, polyline({{37, 23}, {37, 31}}), tone.accent(), 3.6);
  stroke(context, polyline({{47, 19}, {47, 31}}), tone.accent(), 3.6);
  stroke(context, polyline({{57, 23}, {57, 31}}), tone.accent(), 3.6);
  // The handle is a full rounded square, but the cup is painted after it and covers everything
  // left of x 70, leaving only the outer loop in view.
  stroke(context, roundedRect(60, 44, 17, 17, 7), tone.primary(), 4.2);
  GraphicsPath cup;
  cup.moveTo({24, 38});
  cup.lineTo({70, 38});
  cup.lineTo({70, 60});
  // Rounds the cup's base with radius 14, using control points 7.7 units along the tangents: 60 +
  // 7.7 and 56 + 7.7.
  cup.curveTo({70, 67.7}, {63.7, 74}, {56, 74});
  cup.lineTo({38, 74});
  cup.curveTo({30.3, 74}, {24, 67.7}, {24, 60});
  cup.closePath();
  fill(context, cup, tone.primary());
  fill(context, roundedRect(18, 76, 60, 6, 3), tone.mid());
}

// 19: two toggles, one on and one off.
void TarnEmblemArtworkProductivity::drawVarnel(Context& context, const Tone& tone) {
  fill(context, roundedRect(20, 24, 60, 24, 12), tone.primary());
  // The knob has radius 9 in a track 24 high, so it keeps 3 units of rim. Its state is shown by
  // its side: x 68 is 12 in from the right end, and the second toggle's 32 is 12 in from the left.
  fill(context, disc(68, 36, 9), tone.cutout(1));
  fill(context, disc(68, 36, 3.5), tone.accent());
  fill(context, roundedRect(20, 54, 60, 24, 12), tone.primaryAlpha(0.32));
  fill(context, disc(32, 66, 9), tone.cutout(1));
}

// 20: a screwdriver crossed by a wrench.
void TarnEmblemArtworkProductivity::drawWendrim(Context& context, const Tone& tone) {
  stroke(context, polyline({{30, 30}, {72, 72}}), tone.accent(), 6.5);
  fill(context, disc(28, 28, 8), tone.accent());
  // Clears a short stretch of the screwdriver where the tools cross at (50, 50), along the
  // wrench's own line. It must come between the two tools: the 11 wide cut less the 7.8 wide
  // handle leaves 1.6 units of gap on each side.
  stroke(context, polyline({{44, 56}, {56, 44}}), tone.cutout(1), 11);
  stroke(context, polyline({{26, 74}, {62, 38}}), tone.primary(), 7.8);
  fill(context, disc(66, 34, 11), tone.primary());
  // The jaw is cut in a frame of its own. Translating first puts the origin at the head's centre,
  // so the rotation turns about that point and lines the x axis up with the handle. The slot is 15
  // long against a head radius of 11, so it opens through the edge. Restoring the state keeps this
  // transform from leaking into later drawing.
  context.saveState();
  context.translate(66, 34);
  context.rotate(radians(-45));
  fill(context, roundedRect(0, -3.6, 15, 7.2, 2), tone.cutout(1));
  context.restoreState();
}

// 21: a refresh ring around an upload arrow.
void TarnEmblemArtworkProductivity::drawYarvik(Context& context, const Tone& tone) {
  // The ring sweeps 284°, from -42° to 242°, and leaves 76° open near the top. It starts at about
  // (69.3, 32.6), where the arrowhead below is placed by hand, so changing the radius or start
  // angle means moving that triangle too.
  stroke(context, arc(50, 50, 26, -42, 242), tone.primary(), 5.2);
  // Where the ring starts (-42°), pointing back against its direction of travel.
  fill(context, polyline({{64.2, 26.8}, {74.5, 28.6}, {65.3, 37.0}}, true), tone.primary());
  stroke(context, polyline({{50, 62}, {50, 38}}), tone.accent(), 5);
  stroke(context, polyline({{41, 47}, {50, 38}, {59, 47}}), tone.accent(), 5);
}

// 22: three boxes packed and zipped.
void TarnEmblemArtworkProductivity::drawZelmond(Context& context, const Tone& tone) {
  fill(context, roundedRect(24, 20, 52, 18, 5), tone.primary());
  fill(context, roundedRect(24, 41, 52, 18, 5), tone.mid());
  fill(context, roundedRect(24, 62, 52, 18, 5), tone.primary());
  // One halo cuts across all three boxes at once, so it has to follow the last of them. It clears
  // 2.5 units on each side of the zip and 1 at each end.
  halo(context, tone, roundedRect(42.5, 19, 15, 62, 4));
  fill(context, roundedRect(45, 20, 10, 60, 3), tone.accent());
  fill(context, roundedRect(46.5, 44, 7, 12, 2.5), tone.cutout(1));
}

// 23: a hub with six spokes.
void TarnEmblemArtworkProductivity::drawArventa(Context& context, const Tone& tone) {
  static constexpr std::array<double, 6> angles = {-90, -30, 30, 90, 150, 210};
  constexpr double ring = 24;
  // Spokes run from centre to centre, and the discs painted afterwards hide both ends. Of the 24
  // units, the hub covers 8 and the node 7, leaving 9 visible. The angle -30, for example, ends at
  // about (70.8, 38).
  for (double angle : angles) {
    Point end{50 + ring * std::cos(radians(angle)), 50 + ring * std::sin(radians(angle))};
    stroke(context, polyline({{50, 50}, end}), tone.mid(), 3);
  }
  // A separate pass, so that every node lies above every spoke. The index is needed for its
  // parity: nodes at -90, 30 and 150 are primary, and those at -30, 90 and 210 are accent.
  for (std::size_t i = 0; i < angles.size(); ++i) {
    double angle = angles[i];
    fill(context, disc(50 + ring * std::cos(radians(angle)), 50 + ring * std::sin(radians(angle)), 7),
         i % 2 == 0 ? tone.primary() : tone.accent());
  }
  fill(context, disc(50, 50, 8), tone.primary());
  fill(context, disc(50, 50, 3), tone.cutout(1));
}

// 24: a letter rising out of its envelope.
void TarnEmblemArtworkProductivity::drawBristane(Context& context, const Tone& tone) {
  fill(context, roundedRect(32, 18, 36, 36, 4), midUnderGlassElseAccent(tone));
  // Clears 2 units above the envelope, where the letter emerges, and 1 at the sides. The bottom
  // edges coincide at y 80, since nothing lies behind the envelope there.
  halo(context, tone, roundedRect(19, 36, 62, 44, 6.5));
  fill(context, roundedRect(20, 38, 60, 42, 6), tone.primary());
  stroke(context, polyline({{25, 43}, {50, 61}, {75, 43}}), tone.cutout(1), 3.6);
}

// 25: a calendar grid under its header.
void TarnEmblemArtworkProductivity::drawCalvrin(Context& context, const Tone& tone) {
  fill(context, roundedRect(20, 20, 60, 14, 5), tone.primary());
  fill(context, roundedRect(20, 38, 28, 19, 5), tone.mid());
  fill(context, roundedRect(52, 38, 28, 19, 5), tone.accent());
  fill(context, roundedRect(20, 61, 28, 19, 5), tone.primaryAlpha(0.28));
  fill(context, roundedRect(52, 61, 28, 19, 5), tone.mid());
}

// 26: a folder opened onto two panes.
void TarnEmblemArtworkProductivity::drawDorvell(Context& context, const Tone& tone) {
  // The tab reaches down to y 33 and the body starts at 28. Both use the same paint, so the
  // overlap makes them read as one folder.
  fill(context, roundedRect(20, 21, 24, 12, 4), tone.mid());
  fill(context, roundedRect(20, 28, 60, 52, 7), tone.mid());
  fill(context, roundedRect(26, 36, 22, 38, 4), tone.primary());
  fill(context, roundedRect(52, 36, 22, 38, 4), tone.primary());
  fill(context, roundedRect(30, 44, 14, 4, 2), tone.cutout(0.9));
  fill(context, roundedRect(30, 52, 10, 4, 2), tone.cutout(0.75));
  fill(context, roundedRect(56, 41, 14, 5, 2.5), tone.onPrimaryAccent());
  fill(context, roundedRect(56, 52, 14, 4, 2), tone.cutout(0.9));
  fill(context, roundedRect(56, 60, 10, 4, 2), tone.cutout(0.75));
}

// 27: a conversation with a new message.
void TarnEmblemArtworkProductivity::drawEsquel(Context& context, const Tone& tone) {
  fill(context, roundedRect(40, 22, 40, 28, 12), tone.mid());
  fill(context, polyline({{66, 49.5}, {72, 49.2}, {79, 58}}, true), tone.mid());
  // Separates the front bubble from the one behind. It has to follow the back bubble's tail as
  // well as its body, and it does not enlarge the front bubble's own tail, which points away from
  // the overlap.
  halo(context, tone, roundedRect(16, 34, 50, 35, 13));
  fill(context, roundedRect(18, 36, 46, 32, 12), tone.primary());
  fill(context, polyline({{24, 64}, {38, 64}, {22, 78}}, true), tone.primary());
  fill(context, disc(31, 52, 3.4), tone.cutout(0.88));
  fill(context, disc(41, 52, 3.4), tone.onPrimaryAccent());
  fill(context, disc(51, 52, 3.4), tone.cutout(0.88));
  // The dot sits over the back bubble's upper right corner; radius 7.7 against 5.5 gives it 2.2
  // units of clearance.
  halo(context, tone, disc(73, 25, 7.7));
  fill(context, disc(73, 25, 5.5), tone.accent());
}

// 28: a document signed off.
void TarnEmblemArtworkProductivity::drawFennick(Context& context, const Tone& tone) {
  fill(context, roundedRect(32, 18, 44, 50, 7), tone.mid());
  halo(context, tone, roundedRect(20, 27, 48, 55, 8));
  fill(context, roundedRect(22, 28, 44, 52, 7), tone.primary());
  fill(context, roundedRect(28, 35, 26, 6, 3), tone.onPrimaryAccent());
  fill(context, roundedRect(28, 47, 30, 4.4, 2.2), tone.cutout(0.84));
  fill(context, roundedRect(28, 56, 24, 4.4, 2.2), tone.cutout(0.72));
  fill(context, roundedRect(28, 65, 16, 4.4, 2.2), tone.cutout(0.6));
  halo(context, tone, disc(68, 68, 13.5));
  fill(context, disc(68, 68, 11), tone.accent());
  stroke(context, polyline({{62.5, 68.5}, {66.5, 72.5}, {73.5, 64}}), tone.cutout(1), 3.3);
}

// 29: a stack of pictures with a list badge.
void TarnEmblemArtworkProductivity::drawGarrant(Context& context, const Tone& tone) {
  fill(context, roundedRect(38, 18, 42, 32, 6), tone.primaryAlpha(0.3));
  fill(context, roundedRect(29, 27, 42, 32, 6), tone.mid());
  halo(context, tone, roundedRect(18, 34, 48, 40, 7.5));
  fill(context, roundedRect(20, 36, 44, 36, 6), tone.primary());
  fill(context, disc(31, 46, 4), tone.onPrimaryAccent());
  // Two peaks, at (35, 53) and (50, 49), with a valley between them. The outline starts at (24,
  // 66) and the last ridge point is also at y 66, so closing the path draws a level base.
  static constexpr std::array<Point, 4> ridge = {{{35, 53}, {42, 60}, {50, 49}, {60, 66}}};
  GraphicsPath mountains;
  mountains.moveTo({24, 66});
  for (Point p : ridge) mountains.lineTo(p);
  mountains.closePath();
  fill(context, mountains, tone.cutout(0.84));
  halo(context, tone, disc(68, 68, 14.3));
  fill(context, disc(68, 68, 12), tone.accent());
  // The three list lines are 4.2 units apart, and the middle one is centred on the badge at y 68.
  // The last is shorter and fainter.
  fill(context, roundedRect(61, 62.4, 14, 2.8, 1.4), tone.cutout(1));
  fill(context, roundedRect(61, 66.6, 14, 2.8, 1.4), tone.cutout(0.88));
  fill(context, roundedRect(61, 70.8, 10, 2.8, 1.4), tone.cutout(0.75));
}

// 30: a stack of apps with an add badge.
void TarnEmblemArtworkProductivity::drawHelvint(Context& context, const Tone& tone) {
  fill(context, roundedRect(40, 18, 40, 40, 8), tone.primaryAlpha(0.28));
  // Each card is prepared by its own halo, 2 units larger all round. The halos cannot be grouped
  // at the start: the second has to erase part of the middle card, which must already be painted.
  halo(context, tone, roundedRect(28, 26, 44, 44, 9.5));
  fill(context, roundedRect(30, 28, 40, 40, 8), tone.mid());
  halo(context, tone, roundedRect(18, 36, 44, 44, 9.5));
  fill(context, roundedRect(20, 38, 40, 40, 8), tone.primary());
  fill(context, roundedRect(28, 46, 9, 24, 3), tone.cutout(0.86));
  fill(context, roundedRect(41, 46, 9, 24, 3), tone.onPrimaryAccent());
  halo(context, tone, disc(68, 68, 13.4));
  fill(context, disc(68, 68, 11), tone.accent());
  // Both bars of the plus go into one path and are filled once. Each is centred on the badge: 62 +
  // 12 / 2 and 66.4 + 3.2 / 2 are both 68.
  GraphicsPath plus;
  plus.addRect(Rect(62, 66.4, 12, 3.2));
  plus.addRect(Rect(66.4, 62, 3.2, 12));
  fill(context, plus, tone.cutout(1));
}

// 31: a page with its footer.
void TarnEmblemArtworkProductivity::drawIrvalde(Context& context, const Tone& tone) {
  fill(context, roundedRect(22, 18, 42, 52, 6), tone.mid());
  halo(context, tone, roundedRect(32, 26, 48, 56, 7));
  fill(context, roundedRect(34, 28, 44, 52, 6), tone.primary());
  fill(context, roundedRect(41, 38, 30, 4.4, 2.2), tone.cutout(0.9));
  fill(context, roundedRect(41, 47, 30, 4.4, 2.2), tone.cutout(0.74));
  fill(context, roundedRect(41, 56, 22, 4.4, 2.2), tone.cutout(0.74));
  fill(context, roundedRect(41, 67, 18, 6, 3), tone.onPrimaryAccent());
  fill(context, disc(66, 70, 3), tone.onPrimaryAccent());
}

// 32: a price tag with a barcode.
void TarnEmblemArtworkProductivity::drawJastrel(Context& context, const Tone& tone) {
  GraphicsPath tag;
  // Starts at the pointed left end and runs clockwise. The outline is symmetrical about y 50, with
  // the corners at 27 and 23 mirrored by 73 and 77, and closing the path draws the lower slanted
  // edge back to the point.
  tag.moveTo({19, 50});
  tag.lineTo({33, 27});
  tag.quadTo({35.5, 23}, {40, 23});
  tag.lineTo({76, 23});
  tag.quadTo({82, 23}, {82, 29});
  tag.lineTo({82, 71});
  tag.quadTo({82, 77}, {76, 77});
  tag.lineTo({40, 77});
  tag.quadTo({35.5, 77}, {33, 73});
  tag.closePath();
  fill(context, tag, tone.primary());
  fill(context, disc(32, 50, 4), tone.cutout(1));
  fill(context, roundedRect(42, 32, 6, 36, 1), tone.cutout(0.92));
  fill(context, roundedRect(52, 32, 3, 36, 1), tone.cutout(0.78));
  fill(context, roundedRect(59, 32, 7, 36, 1), tone.cutout(0.92));
  fill(context, roundedRect(70, 32, 4, 36, 1), tone.onPrimaryAccent());
}

// 33: a feed card with a starred badge.
void TarnEmblemArtworkProductivity::drawKormath(Context& context, const Tone& tone) {
  fill(context, roundedRect(34, 18, 46, 46, 8), tone.mid());
  halo(context, tone, roundedRect(18, 30, 52, 52, 9.5));
  fill(context, roundedRect(20, 32, 48, 48, 8), tone.primary());
  fill(context, disc(30, 70, 4), tone.onPrimaryAccent());
  // Both waves are quarter circles centred on the dot at (30, 70), opening up and to the right.
  // With radii 14 and 24 and a stroke of 5.2, they leave 4.8 units between them. Moving the dot
  // means moving both centres.
  stroke(context, arc(30, 70, 14, -90, 0), tone.cutout(0.95), 5.2);
  stroke(context, arc(30, 70, 24, -90, 0), tone.cutout(0.76), 5.2);
  halo(context, tone, disc(69, 30, 12.5));
  fill(context, disc(69, 30, 10.5), tone.accent());
  // A four-pointed star around the badge's centre, (69, 30). Its points alternate between tips 7
  // units out along the axes and inner corners offset by 1.6 in both directions.
  fill(context,
       polyline({{69, 23}, {70.6, 28.4}, {76, 30}, {70.6, 31.6}, {69, 37}, {67.4, 31.6}, {62, 30}, {67.4, 28.4}},
                true),
       tone.cutout(1));
}

// 34: a menu bar with its overflow tray.
void TarnEmblemArtworkProductivity::drawLindquel(Context& context, const Tone& tone) {
  fill(context, roundedRect(18, 22, 64, 14, 5), tone.primary());
  fill(context, roundedRect(42, 22, 16, 4.5, 2.25), tone.cutout(1));
  fill(context, roundedRect(24, 28, 12, 4, 2), tone.cutout(0.84));
  fill(context, disc(66, 30, 2.2), tone.onPrimaryAccent());
  fill(context, disc(74, 30, 2.2), tone.cutout(0.92));
  // Links the bar to the tray without touching either path: the bar ends at y 36, the line runs
  // from 39 to 45, and the tray starts at 48.
  stroke(context, polyline({{50, 39}, {50, 45}}), tone.accent(), 3.8);
  fill(context, roundedRect(22, 48, 56, 32, 8), tone.mid());
  fill(context, roundedRect(28, 54, 44, 20, 6), tone.soft());
  stroke(context, roundedRect(28, 54, 44, 20, 6), tone.primary(), 2.4);
  fill(context, roundedRect(32, 60, 8, 8, 2), tone.primary());
  fill(context, roundedRect(42, 60, 8, 8, 2), tone.accent());
  fill(context, roundedRect(52, 60, 8, 8, 2), tone.primary());
  fill(context, roundedRect(62, 60, 8, 8, 2), tone.primaryAlpha(0.6));
}

// 35: an alarm clock.
void TarnEmblemArtworkProductivity::drawMorvast(Context& context, const Tone& tone) {
  // The two bells mirror each other about x 50. An angle a becomes 180 - a in the mirror, so 185
  // to 320 on the left corresponds to 220 to 355 on the right. Change them as a pair.
  stroke(context, arc(32, 32, 10, 185, 320), tone.mid(), 5.2);
  stroke(context, arc(68, 32, 10, 220, 355), tone.mid(), 5.2);
  // The feet start just inside the clock body, about 23.4 from its centre against a radius of 24,
  // so the body painted next hides their inner ends.
  stroke(context, polyline({{35, 72}, {29, 79}}), tone.mid(), 4.4);
  stroke(context, polyline({{65, 72}, {71, 79}}), tone.mid(), 4.4);
  fill(context, disc(50, 54, 24), tone.primary());
  fill(context, disc(50, 54, 18), tone.cutout(1));
  stroke(context, polyline({{50, 54}, {50, 42}}), tone.primary(), 4.2);
  stroke(context, polyline({{50, 54}, {59, 62}}), tone.accent(), 4);
  fill(context, disc(50, 54, 3), tone.accent());
}

// 36: a conversation.
void TarnEmblemArtworkProductivity::drawNerrick(Context& context, const Tone& tone) {
  fill(context, roundedRect(38, 18, 44, 30, 12), tone.mid());
  fill(context, polyline({{68, 47.5}, {74, 47.2}, {80, 57}}, true), tone.mid());
  // Leaves an even 2 units around the front bubble. Its right edge, x 68, is where the back
  // bubble's tail begins, so the tail keeps its shape.
  halo(context, tone, roundedRect(16, 34, 52, 36, 13.5));
  fill(context, roundedRect(18, 36, 48, 32, 12), tone.primary());
  fill(context, polyline({{24, 64}, {38, 64}, {22, 78}}, true), tone.primary());
  fill(context, disc(32, 52, 3.4), tone.cutout(0.95));
  fill(context, disc(42, 52, 3.4), tone.onPrimaryAccent());
  fill(context, disc(52, 52, 3.4), tone.cutout(0.95));
}

// 37: a code to scan, in its viewfinder.
void TarnEmblemArtworkProductivity::drawPallard(Context& context, const Tone& tone) {
  stroke(context, polyline({{19, 29}, {19, 19}, {29, 19}}), tone.mid(), 4.4);
  stroke(context, polyline({{71, 19}, {81, 19}, {81, 29}}), tone.mid(), 4.4);
  stroke(context, polyline({{81, 71}, {81, 81}, {71, 81}}), tone.mid(), 4.4);
  stroke(context, polyline({{29, 81}, {19, 81}, {19, 71}}), tone.mid(), 4.4);
  // Upper left corners of the three large squares. The fourth corner has none; the four small
  // squares after the loop fill that area instead.
  static constexpr std::array<Point, 3> finders = {{{26, 26}, {56, 26}, {26, 56}}};
  for (Point o : finders) {
    fill(context, roundedRect(o.x, o.y, 18, 18, 4), tone.primary());
    // Each layer is inset by 3 units from the last, giving sizes 18, 12 and 6. The cut-out has to
    // come between the two primary fills, or the square would lose its ring.
    fill(context, roundedRect(o.x + 3, o.y + 3, 12, 12, 2.5), tone.cutout(1));
    fill(context, roundedRect(o.x + 6, o.y + 6, 6, 6, 1.5), tone.primary());
  }
  fill(context, roundedRect(57, 57, 7, 7, 1.5), tone.accent());
  fill(context, roundedRect(67, 57, 7, 7, 1.5), tone.primary());
  fill(context, roundedRect(57, 67, 7, 7, 1.5), tone.mid());
  fill(context, roundedRect(67, 67, 7, 7, 1.5), tone.mid());
}

}  // namespace tarn
