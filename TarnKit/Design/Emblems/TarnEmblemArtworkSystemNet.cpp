/*
 * Turns an identity's ordinal into one emblem painted as layered vector shapes. The public method
 * at the end checks the ordinal, indexes a table of function pointers and runs one file-local
 * routine, which builds paths with K and fills or strokes them with paints asked from the tone.
 * Routines share no state but the context they paint on, so order matters within a routine: later
 * shapes cover earlier ones, and cutouts erase what is already there. Coordinates are absolute,
 * grouped around (50, 50), with y growing downwards.
 */
#include "TarnKit/Design/Emblems/TarnEmblemArtworkSystemNet.h"

#include <cmath>

#include "TarnKit/Design/Emblems/TarnBrandMarkGeometry.h"
#include "TarnKit/Design/Emblems/TarnEmblemPathKit.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"

namespace tarn {

using platform::GraphicsContext;
using platform::GraphicsPath;
using platform::Point;
using K = TarnEmblemPathKit;

namespace {

// White glass gets the primary paint where the other tones get the accent, so a detail using this
// must still read when it shares its colour with its surroundings.
TarnFlatPaint primaryOrAccent(const TarnEmblemTone& tone) { return tone.isWhiteGlass ? tone.primary() : tone.accent(); }

// Erases an enlarged copy of a badge so it floats on a transparent gap; skipped under flat light.
void halo(GraphicsContext& c, const TarnEmblemTone& tone, const GraphicsPath& enlarged) {
  // Must run after the shapes behind the badge and before the badge itself: earlier it would have
  // nothing to erase, later it would erase the badge.
  if (tone.usesCutoutHalo()) K::fill(c, enlarged, TarnFlatPaint::cutout(1.0));
}

// The heartbeat: flat, peak, trough, peak, back to the base line, flat, scaled about its own left end.
GraphicsPath heartbeat(double x, double y, double width, double height) {
  // The shape is designed 48 wide and 28 high, from 16 above the base line to 12 below, so y is
  // the base line and not the top. For (30, 45, 40, 22) the first peak lands at x = 30 + 18 * 40 /
  // 48 = 45 and y = 45 - 16 * 22 / 28, about 32.4.
  const double sx = width / 48, sy = height / 28;
  auto p = [&](double u, double v) { return Point{x + u * sx, y + v * sy}; };
  // Polylines meant for stroking pass false here and throughout the file; filled polygons leave
  // the argument out.
  return K::polygon({p(0, 0), p(12, 0), p(18, -16), p(26, 12), p(32, -6), p(36, 0), p(48, 0)}, false);
}

void checkMark(GraphicsContext& c, double cx, double cy, double width, const TarnFlatPaint& paint) {
  // The mark is 11 wide and 8 high, centred on (cx, cy). Its farthest point lies about 6.8 from
  // the centre, so a badge of radius 11 leaves about 4 for the stroke and a margin.
  K::stroke(c, K::polygon({{cx - 5.5, cy}, {cx - 1.5, cy + 4}, {cx + 5.5, cy - 4}}, false), paint, width);
}

void drawMendrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  // The two arcs leave gaps from 24 to 44 degrees and from 284, which is -76, to -48. The
  // satellite at -62 sits exactly in the middle of the second gap, so changing either arc means
  // moving it too.
  K::stroke(c, K::arc(50, 50, 26, 44, 284), tone.primary(), 6.4);
  K::stroke(c, K::arc(50, 50, 26, -48, 24), tone.mid(), 6);
  K::stroke(c, K::disc(50, 50, 14), tone.mid(), 2.4);
  K::fill(c, K::sparkle(50, 50, 10), tone.primary());
  K::fill(c, K::disc(50, 50, 2.6), tone.onPrimaryAccent());
  const Point satellite = K::polar(50, 50, 26, -62);
  K::fill(c, K::disc(satellite.x, satellite.y, 3.6), tone.accent());
}

void drawNorvik(GraphicsContext& c, const TarnEmblemTone& tone) {
  for (int i = 0; i < 3; ++i) {
    // Gives 38, 50 and 62, used as x for the top and bottom pins and as y for the left and right
    // ones, which keeps the four sides alike. The pins stop at 30 and 70, the edges of the body.
    const double x = 38 + 12 * i;
    K::stroke(c, K::line({x, 22}, {x, 30}), tone.mid(), 3.8);
    K::stroke(c, K::line({x, 70}, {x, 78}), tone.mid(), 3.8);
    K::stroke(c, K::line({22, x}, {30, x}), tone.mid(), 3.8);
    K::stroke(c, K::line({70, x}, {78, x}), tone.mid(), 3.8);
  }
  K::fill(c, K::roundedRect(30, 30, 40, 40, 8), tone.primary());
  K::fill(c, K::roundedRect(40.5, 40.5, 19, 19, 4.5), tone.onPrimaryAccent());
}

void drawPardane(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath ring = K::disc(50, 50, 28);
  K::fill(c, ring, tone.soft());
  K::stroke(c, ring, tone.primary(), 4.2);
  K::stroke(c, heartbeat(26, 52, 48, 28), tone.primary(), 4);
  // Marks the first peak of the heartbeat. At 48 by 28 the curve is drawn at scale 1, so the
  // peak's design offset (18, -16) can be added directly; at another size the offset would have to
  // be scaled as well.
  K::fill(c, K::disc(26 + 18, 52 - 16, 3.6), tone.accent());
}

void drawQuarnel(GraphicsContext& c, const TarnEmblemTone& tone) {
  GraphicsPath octagon;
  for (int i = 0; i < 8; ++i) {
    // The 22.5 degree offset puts the corners either side of each axis, so the octagon rests on a
    // flat edge. The first corner is about (77.7, 61.5); without the offset a corner would point
    // straight right.
    const Point p = K::polar(50, 50, 30, 22.5 + 45 * i);
    if (i == 0) {
      octagon.moveTo(p);
    } else {
      octagon.lineTo(p);
    }
  }
  octagon.closePath();
  K::fill(c, octagon, tone.primary());
  K::stroke(c, K::line({40, 40}, {60, 60}), tone.cutout(1), 5.8);
  K::stroke(c, K::line({60, 40}, {40, 60}), tone.cutout(1), 5.8);
}

void drawRusmere(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath body = K::roundedRect(20, 32, 54, 36, 8);
  K::fill(c, body, tone.soft());
  K::stroke(c, body, tone.primary(), 3.8);
  // The body ends at 74 and its stroke reaches 75.9, so a terminal starting at 75.5 overlaps it
  // slightly and no gap shows. Both are centred on y = 50.
  K::fill(c, K::roundedRect(75.5, 42, 6, 16, 2.5), tone.primary());
  K::fill(c, K::polygon({{52, 36}, {37, 52.5}, {47.5, 52.5}, {43, 64}, {59, 46.5}, {49, 46.5}}), primaryOrAccent(tone));
}

void drawSelvick(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(38, 22, 42, 30, 5), tone.mid());
  // The front panel's rectangle grown by 2 on each side: 20 - 2 = 18, 36 - 2 = 34, 44 + 4 = 48, 32
  // + 4 = 36. Moving the panel means moving this with it.
  halo(c, tone, K::roundedRect(18, 34, 48, 36, 7));
  K::fill(c, K::roundedRect(20, 36, 44, 32, 6), tone.primary());
  K::fill(c, K::disc(42, 51, 7), tone.cutout(1));
  K::fill(c, K::disc(42, 51, 3), tone.accent());
  K::fill(c, K::roundedRect(32, 73, 20, 4.4, 2.2), tone.primaryAlpha(0.8));
}

void drawTrevane(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(24, 26, 28, 48, 14), tone.primary());
  K::fill(c, K::roundedRect(36, 33, 4, 10, 2), tone.onPrimaryAccent());
  K::stroke(c, K::line({27.5, 48}, {48.5, 48}), tone.cutout(0.5), 2.2);
  // Both arcs share the centre (54, 50), just right of the body's edge at 52, so they spread from
  // it as concentric waves.
  K::stroke(c, K::arc(54, 50, 12, -42, 42), tone.accent(), 3.4);
  K::stroke(c, K::arc(54, 50, 22, -42, 42), tone.mid(), 3.4);
}

void drawWyvel(GraphicsContext& c, const TarnEmblemTone& tone) {
  // The paints are matched to the pieces by index, so allPieces may hold at most three, and
  // reordering them would swap their shades. White glass uses different opacities for the second
  // and third.
  const TarnFlatPaint paints[3] = {tone.primary(), tone.primaryAlpha(tone.isWhiteGlass ? 0.44 : 0.36),
                                   tone.primaryAlpha(tone.isWhiteGlass ? 0.72 : 0.68)};
  for (std::size_t i = 0; i < TarnBrandMarkGeometry::allPieces.size(); ++i) {
    GraphicsPath piece;
    bool first = true;
    for (Point p : TarnBrandMarkGeometry::allPieces[i]) {
      // Shifts the mark without scaling it, so that its point (31.95, 33.4) lands on the centre
      // (50, 50).
      const Point placed{p.x - 31.95 + 50, p.y - 33.4 + 50};
      if (first) {
        piece.moveTo(placed);
        first = false;
      } else {
        piece.lineTo(placed);
      }
    }
    piece.closePath();
    K::fill(c, piece, paints[i]);
  }
  // Clears a round window through the finished pieces, so it has to follow the loop. The ring of
  // radius 9 and both sparkles are then drawn inside it.
  K::fill(c, K::disc(50, 54, 12), tone.cutout(1.0));
  K::stroke(c, K::disc(50, 54, 9), tone.primaryAlpha(tone.isWhiteGlass ? 0.42 : 0.28), 1.4);
  K::fill(c, K::sparkle(48.8, 55.2, 6.4), tone.primary());
  K::fill(c, K::sparkle(54.8, 49.2, 2.8), tone.isWhiteGlass ? tone.primaryAlpha(0.75) : tone.accent());
}

void drawUpvarn(GraphicsContext& c, const TarnEmblemTone& tone) {
  TarnFlatDraw::displayFrame(c, tone);
  // The upper arrow points right and the lower one left. Each head's tip repeats the end point of
  // its shaft, so the two must be changed together.
  K::stroke(c, K::line({34, 38}, {64, 38}), tone.primary(), 3.4);
  K::stroke(c, K::polygon({{58, 32.5}, {64, 38}, {58, 43.5}}, false), tone.primary(), 3.4);
  K::stroke(c, K::line({66, 51}, {36, 51}), tone.accent(), 3.4);
  K::stroke(c, K::polygon({{42, 45.5}, {36, 51}, {42, 56.5}}, false), tone.accent(), 3.4);
}

void drawValdren(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(22, 22, 28, 56, 6), tone.primary());
  K::fill(c, K::roundedRect(31, 27, 10, 3, 1.5), tone.cutout(0.75));
  K::stroke(c, K::arc(53, 50, 7, -45, 45), tone.accent(), 3.6);
  // Reaches x = 53 + 14 + 1.8 = 68.8 with half its stroke, staying short of the bar that begins at
  // 72.
  K::stroke(c, K::arc(53, 50, 14, -45, 45), tone.accent(), 3.6);
  K::fill(c, K::roundedRect(72, 28, 8, 44, 3), tone.mid());
}

void drawWestrin(GraphicsContext& c, const TarnEmblemTone& tone) {
  // The radii 44, 30 and 16 step by 14 around one corner point, leaving close to 9 between
  // strokes. The sweep stops 4 degrees short of vertical and horizontal.
  K::stroke(c, K::arc(27, 73, 44, -86, -4), tone.mid(), 5);
  K::stroke(c, K::arc(27, 73, 30, -86, -4), tone.primary(), 5.2);
  K::stroke(c, K::arc(27, 73, 16, -86, -4), tone.accent(), 5.2);
  K::fill(c, K::disc(27, 73, 5.5), tone.primary());
}

void drawYelbrin(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::arc(50, 38, 9, -42, 42), tone.accent(), 3.8);
  K::stroke(c, K::arc(50, 38, 17, -42, 42), tone.mid(), 3.8);
  // The angles 138 to 222 are -42 to 42 turned by 180 degrees, so the left waves mirror the right
  // ones.
  K::stroke(c, K::arc(50, 38, 9, 138, 222), tone.accent(), 3.8);
  K::stroke(c, K::arc(50, 38, 17, 138, 222), tone.mid(), 3.8);
  K::fill(c, K::disc(50, 38, 4.2), primaryOrAccent(tone));
  K::stroke(c, K::line({50, 45}, {50, 72}), tone.primary(), 5);
  K::stroke(c, K::line({38, 74}, {62, 74}), tone.primary(), 5);
}

void drawZorrick(GraphicsContext& c, const TarnEmblemTone& tone) {
  TarnFlatDraw::splitShield(c, tone);
  // The line runs between the centres of the two end discs, whose radius of 3.6 exceeds half the
  // line's width and so hides its ends. The accent comes last, or the cutout disc of radius 6.5
  // would erase it.
  K::stroke(c, K::line({36, 46}, {64, 46}), tone.cutout(1), 3.4);
  K::fill(c, K::disc(36, 46, 3.6), tone.cutout(1));
  K::fill(c, K::disc(64, 46, 3.6), tone.cutout(1));
  K::fill(c, K::disc(50, 46, 6.5), tone.cutout(1));
  K::fill(c, K::disc(50, 46, 3.2), tone.accent());
}

GraphicsPath diamond(double cx, double cy, double half) {
  // half is measured from the centre to a corner, so the edges are nearer, at half / 1.414.
  // Growing half from 10 to 12 therefore widens the shape by 2 at the corners but only by about
  // 1.4 across the edges.
  return K::polygon({{cx, cy - half}, {cx + half, cy}, {cx, cy + half}, {cx - half, cy}});
}

void drawAmblest(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath globe = K::disc(46, 46, 24);
  K::fill(c, globe, tone.soft());
  K::stroke(c, globe, tone.primary(), 3.8);
  K::stroke(c, K::line({22, 46}, {70, 46}), tone.primary(), 2.8);
  // The ellipse is given by its box: x from 36 to 56 centres it on 46, and y from 22 to 70 makes
  // it touch the globe's top and bottom.
  K::stroke(c, K::ellipse(36, 22, 20, 48), tone.primary(), 2.8);
  halo(c, tone, diamond(68, 68, 12));
  K::fill(c, diamond(68, 68, 10), tone.accent());
  K::fill(c, K::disc(68, 68, 2.8), tone.cutout(1));
}

// The whole shield of the security emblems: a point at the top, straight shoulders, cubic sides.
GraphicsPath wholeShield() {
  GraphicsPath shield;
  shield.moveTo({50, 19});
  shield.lineTo({75, 27});
  // The two curves mirror each other about x = 50. The second runs upwards from the tip, so its
  // control points come in reverse order: 75 pairs with 25 and 65 with 35.
  shield.curveTo({75, 53}, {65, 71}, {50, 81});
  shield.curveTo({35, 71}, {25, 53}, {25, 27});
  shield.closePath();
  return shield;
}

void drawBelquin(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, wholeShield(), tone.primary());
  // With strokes of 3, the rings leave a band of 3 between them, from radius 9.5 to 12.5, where
  // the shield shows through.
  K::stroke(c, K::disc(50, 48, 14), tone.cutout(0.7), 3);
  K::stroke(c, K::disc(50, 48, 8), tone.cutout(0.9), 3);
  K::fill(c, K::disc(50, 48, 3.6), tone.onPrimaryAccent());
}

void drawCarvoss(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::polygon({{34, 23}, {50, 38}, {66, 23}}, false), tone.accent(), 4.4);
  // The stem starts at the point of the accent chevron and ends at the tip of its own arrowhead,
  // so both joints depend on the shared points (50, 38) and (50, 62).
  K::stroke(c, K::line({50, 38}, {50, 62}), tone.primary(), 5.5);
  K::stroke(c, K::polygon({{40, 52}, {50, 62}, {60, 52}}, false), tone.primary(), 5.5);
  K::fill(c, K::roundedRect(26, 70, 48, 6, 3), tone.mid());
}

void drawDelphane(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath ring = K::disc(50, 50, 28);
  K::fill(c, ring, tone.soft());
  K::stroke(c, ring, tone.primary(), 4);
  // The arrows stand 9.5 either side of the centre, the left one pointing down and the right one
  // up.
  K::stroke(c, K::line({40.5, 36}, {40.5, 63}), tone.primary(), 4.4);
  K::stroke(c, K::polygon({{33.5, 56}, {40.5, 63}, {47.5, 56}}, false), tone.primary(), 4.4);
  K::stroke(c, K::line({59.5, 64}, {59.5, 37}), tone.accent(), 4.4);
  K::stroke(c, K::polygon({{52.5, 44}, {59.5, 37}, {66.5, 44}}, false), tone.accent(), 4.4);
}

void drawElvrand(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::polygon({{22, 47}, {79, 23}, {44, 56}}), tone.primary());
  K::fill(c, K::polygon({{44, 56}, {79, 23}, {57, 75}}), tone.mid());
  // Cuts a crease along the edge from (44, 56) to (79, 23) that both wings share, kept about 1
  // short of each end. It must follow both fills to separate them.
  K::stroke(c, K::line({45, 55}, {78, 24}), tone.cutout(1), 2.2);
  K::fill(c, K::roundedRect(20, 62, 15, 3.6, 1.8), tone.accent());
  K::fill(c, K::roundedRect(25, 70, 10, 3.6, 1.8), tone.accent());
}

void drawFyrell(GraphicsContext& c, const TarnEmblemTone& tone) {
  const GraphicsPath window = K::roundedRect(20, 24, 60, 52, 9);
  K::fill(c, window, tone.soft());
  K::stroke(c, window, tone.stroke(), 1.6);
  // A filled chevron with its tip at (47, 47) and its notch at (39.5, 47), symmetric about y = 47.
  K::fill(c, K::polygon({{31, 39}, {35, 35.5}, {47, 47}, {35, 58.5}, {31, 55}, {39.5, 47}}), tone.primary());
  K::fill(c, K::roundedRect(50, 53.5, 18, 4.6, 2.3), tone.accent());
}

void drawGilvane(GraphicsContext& c, const TarnEmblemTone& tone) {
  // Three bars of height 16 at a step of 20, which leaves 4 between them.
  K::fill(c, K::roundedRect(22, 22, 56, 16, 8), tone.primary());
  K::fill(c, K::roundedRect(22, 42, 56, 16, 8), tone.mid());
  K::fill(c, K::roundedRect(22, 62, 56, 16, 8), tone.primary());
  K::fill(c, K::disc(32, 30, 3), tone.cutout(1));
  K::fill(c, K::disc(32, 50, 3), tone.cutout(1));
  K::fill(c, K::roundedRect(44, 68, 26, 4, 2), tone.onPrimaryAccent());
}

void drawHarbrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::arc(50, 38, 7, -135, -45), tone.accent(), 3.6);
  K::stroke(c, K::arc(50, 38, 14, -135, -45), tone.mid(), 3.2);
  K::fill(c, K::roundedRect(22, 40, 56, 16, 5), tone.primary());
  // The lower unit and its details repeat the upper one 20 further down, so a change to one row's
  // layout belongs in both.
  K::fill(c, K::roundedRect(22, 60, 56, 16, 5), tone.mid());
  K::fill(c, K::disc(31, 48, 2.8), tone.onPrimaryAccent());
  K::fill(c, K::roundedRect(44, 46.3, 26, 3.4, 1.7), tone.cutout(0.75));
  K::fill(c, K::disc(31, 68, 2.8), tone.cutout(1));
  K::fill(c, K::roundedRect(44, 66.3, 26, 3.4, 1.7), tone.cutout(0.65));
}

void drawIrwend(GraphicsContext& c, const TarnEmblemTone& tone) {
  TarnFlatDraw::splitShield(c, tone);
  K::fill(c, K::disc(50, 42, 7), tone.cutout(1));
  // Starts at y = 46, inside the disc: 4 below its centre the disc is still about 5.7 wide each
  // way, more than the 3.5 here, so the two cutouts join as one keyhole with no corners showing.
  K::fill(c, K::polygon({{46.5, 46}, {53.5, 46}, {56, 62}, {44, 62}}), tone.cutout(1));
  K::fill(c, K::disc(50, 42, 2.6), tone.accent());
}

void drawJovrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  // The three faces meet at (50, 48) and share their edges. White glass tells them apart by
  // opacity alone, 1, 0.65 and 0.38, while other tones give the right face the accent.
  K::fill(c, K::polygon({{50, 22}, {76, 35}, {50, 48}, {24, 35}}), tone.primary());
  K::fill(c, K::polygon({{24, 35}, {50, 48}, {50, 78}, {24, 65}}),
          tone.isWhiteGlass ? tone.primaryAlpha(0.65) : tone.primaryAlpha(0.72));
  K::fill(c, K::polygon({{50, 48}, {76, 35}, {76, 65}, {50, 78}}),
          tone.isWhiteGlass ? tone.primaryAlpha(0.38) : tone.accentAlpha(0.92));
  // Both lines rise 7 over 14, the same slope as the right face's upper edge, which rises 13 over
  // 26, so they appear to lie on that face.
  K::stroke(c, K::line({56, 56}, {70, 49}), tone.cutout(0.65), 2.5);
  K::stroke(c, K::line({56, 64}, {70, 57}), tone.cutout(0.65), 2.5);
}

void drawKalvern(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 26, 60, 48, 8), tone.primary());
  // The triangle spans 38 to 62, the same width as the bar beneath it, so the two read as one
  // symbol.
  K::fill(c, K::polygon({{50, 33}, {62, 45}, {38, 45}}), tone.cutout(0.9));
  K::fill(c, K::roundedRect(38, 48.5, 24, 4, 1.5), tone.cutout(0.75));
  K::fill(c, K::roundedRect(29, 62, 30, 4, 2), tone.onPrimaryAccent());
  K::fill(c, K::disc(69, 64, 2.8), tone.cutout(1));
}

void ringNode(GraphicsContext& c, const TarnEmblemTone& tone, double x, double y, const TarnFlatPaint& paint) {
  K::fill(c, K::disc(x, y, 7), paint);
  // The hole goes through everything painted so far, including a line passing under the node, so
  // lines have to be drawn before their nodes.
  K::fill(c, K::disc(x, y, 3), tone.cutout(1));
}

void drawLestrom(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::line({36, 26}, {36, 74}), tone.primary(), 5);
  GraphicsPath branch;
  branch.moveTo({36, 64});
  // Ends at y = 32, beneath the ring of the node at (64, 28): the hole reaches down to 31 and the
  // ring to 35, so the line's end is covered and doesn't show in the hole.
  branch.curveTo({36, 46}, {64, 52}, {64, 32});
  K::stroke(c, branch, tone.accent(), 5);
  ringNode(c, tone, 36, 26, tone.primary());
  ringNode(c, tone, 36, 74, tone.primary());
  ringNode(c, tone, 64, 28, tone.accent());
}

void drawMordane(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, wholeShield(), tone.primary());
  K::stroke(c, K::line({30, 42}, {70, 42}), tone.cutout(1), 2.6);
  K::stroke(c, K::line({32, 58}, {68, 58}), tone.cutout(1), 2.6);
  // The upright joints are staggered, at 50 in the top course and at 38 and 62 in the middle one,
  // which gives the brick pattern.
  K::stroke(c, K::line({50, 27}, {50, 42}), tone.cutout(1), 2.6);
  K::stroke(c, K::line({38, 42}, {38, 58}), tone.cutout(1), 2.6);
  K::stroke(c, K::line({62, 42}, {62, 58}), tone.cutout(1), 2.6);
  // Sits inside the middle brick with 1 to spare: the joint at 38 reaches 39.3 and the brick
  // starts at 40.3; the joint at 42 reaches 43.3 and it starts at 44.3.
  K::fill(c, K::roundedRect(40.3, 44.3, 19.4, 11.4, 1.2), tone.isWhiteGlass ? tone.cutout(0.5) : tone.accent());
}

void drawNimbrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 58, 60, 18, 5), tone.mid());
  // Reaches y = 62, so it bites into the base, which starts at 58, and separates the screen from
  // it. Under flat light the screen simply overlaps the base.
  halo(c, tone, K::roundedRect(26, 20, 48, 42, 7));
  K::fill(c, K::roundedRect(28, 22, 44, 38, 6), tone.primary());
  K::fill(c, K::roundedRect(34, 28, 32, 26, 3), tone.cutout(1));
  K::fill(c, K::roundedRect(44, 35, 12, 12, 2.5), tone.accent());
}

void drawPelwick(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(46, 22, 32, 46, 6), tone.mid());
  // The front device grown by 2 on each side; its right edge at 54 cuts into the rear one, which
  // starts at 46.
  halo(c, tone, K::roundedRect(20, 27, 34, 54, 8));
  K::fill(c, K::roundedRect(22, 29, 30, 50, 7), tone.primary());
  K::fill(c, K::roundedRect(32, 34, 10, 3, 1.5), tone.cutout(0.75));
  K::fill(c, K::disc(37, 55, 7), tone.cutout(1));
  K::fill(c, K::disc(37, 55, 3.6), tone.accent());
}

void drawQuinvale(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::stroke(c, K::disc(50, 50, 22), tone.primary(), 10.5);
  const TarnFlatPaint band = tone.isWhiteGlass ? tone.cutout(0.62) : tone.accent();
  const double centres[4] = {-90, 90, 0, 180};
  // Each band covers 24 degrees around its centre. Its width of 11 against the ring's 10.5 makes
  // it overhang by 0.25 on both edges, so no sliver of the ring is left beside it.
  for (double centre : centres) K::stroke(c, K::arc(50, 50, 22, centre - 12, centre + 12), band, 11);
}

void drawRaddick(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 24, 60, 52, 9), tone.primary());
  K::stroke(c, K::disc(50, 44, 13), tone.cutout(0.42), 3);
  K::stroke(c, heartbeat(30, 45, 40, 22), tone.cutout(1), 3.5);
  K::fill(c, K::roundedRect(29, 64, 28, 4, 2), tone.onPrimaryAccent());
  K::fill(c, K::disc(69, 66, 2.6), tone.cutout(1));
}

void drawSarvel(GraphicsContext& c, const TarnEmblemTone& tone) {
  TarnFlatDraw::splitShield(c, tone);
  // Slightly taller than wide, 11 against 10 from its centre at (50, 47), which diamond() can't
  // express.
  K::fill(c, K::polygon({{50, 36}, {60, 47}, {50, 58}, {40, 47}}), tone.onPrimaryAccent());
}

void drawTindrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, wholeShield(), tone.primary());
  K::stroke(c, K::arc(50, 48, 14, -50, 225), tone.cutout(0.92), 3.4);
  // The head sits on the arc's end and points on along it.
  const Point end = K::polar(50, 48, 14, 225);
  // Taken around the origin with radius 1, polar gives unit directions: outward from the centre,
  // and along the arc a quarter turn further.
  const Point outward = K::polar(0, 0, 1, 225);
  const Point along = K::polar(0, 0, 1, 225 + 90);
  K::fill(c,
          K::polygon({{end.x + 5 * along.x, end.y + 5 * along.y},
                      {end.x + 5 * outward.x - 1.5 * along.x, end.y + 5 * outward.y - 1.5 * along.y},
                      {end.x - 5 * outward.x - 1.5 * along.x, end.y - 5 * outward.y - 1.5 * along.y}}),
          tone.cutout(0.92));
  K::stroke(c, K::polygon({{50, 40}, {50, 48}, {56, 52}}, false), tone.cutout(1), 3.4);
  K::fill(c, K::disc(50, 48, 2.6), tone.accent());
}

void drawUlmark(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, wholeShield(), tone.primary());
  // Covers three quarters and leaves the top right one to the accent arc, which stops 8 degrees
  // short at each end so that the two stay apart.
  K::stroke(c, K::arc(50, 50, 14, 0, 270), tone.cutout(0.95), 2.8);
  K::stroke(c, K::arc(50, 50, 14, -82, -8), tone.onPrimaryAccent(), 3.6);
  K::stroke(c, K::line({50, 29}, {50, 31.5}), tone.cutout(1), 2.5);
  K::stroke(c, K::line({50, 68.5}, {50, 71}), tone.cutout(1), 2.5);
  K::stroke(c, K::line({29.5, 50}, {32, 50}), tone.cutout(1), 2.5);
  K::stroke(c, K::line({68, 50}, {70.5, 50}), tone.cutout(1), 2.5);
  K::stroke(c, K::line({50, 50}, {57.5, 41}), tone.cutout(1), 3.2);
  // The hub comes after the hand so that it hides the hand's inner end.
  K::fill(c, K::disc(50, 50, 4.5), tone.cutout(1));
  K::fill(c, K::disc(50, 50, 2.6), primaryOrAccent(tone));
}

void drawVerrin(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(42, 20, 16, 7, 2.5), tone.accent());
  K::fill(c, K::roundedRect(24, 26, 52, 7, 3.5), tone.primary());
  GraphicsPath bin;
  bin.moveTo({29, 37});
  // The sides taper from 29 and 71 at the top to 33 and 67, and the curves round the bottom
  // corners symmetrically about x = 50.
  bin.lineTo({71, 37});
  bin.lineTo({67, 72});
  bin.curveTo({66.5, 76}, {64, 78}, {60, 78});
  bin.lineTo({40, 78});
  bin.curveTo({36, 78}, {33.5, 76}, {33, 72});
  bin.closePath();
  K::fill(c, bin, tone.primary());
  K::stroke(c, K::line({43, 50}, {57, 64}), tone.cutout(1), 4.4);
  K::stroke(c, K::line({57, 50}, {43, 64}), tone.cutout(1), 4.4);
  K::fill(c, diamond(74, 20.5, 4), tone.accent());
}

void drawWexmoor(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(24, 18, 34, 62, 7), tone.primary());
  K::fill(c, K::roundedRect(36, 21.5, 10, 2.6, 1.3), tone.cutout(0.82));
  // Clears most of the screen but leaves a faint trace of the body; the rows are painted on top,
  // so they have to come after it.
  K::fill(c, K::roundedRect(28, 27, 26, 43, 3), tone.cutout(0.92));
  K::fill(c, K::roundedRect(31, 31, 20, 5, 2), tone.primary());
  K::fill(c, K::roundedRect(31, 39, 20, 5, 2), tone.mid());
  K::fill(c, K::roundedRect(31, 47, 20, 5, 2), tone.mid());
  K::fill(c, K::roundedRect(36, 74, 10, 2.4, 1.2), tone.cutout(0.75));
  // Written as the badge's radius plus the gap: 12 + 2.5 = 14.5. It cuts the phone's lower right
  // side away around the badge.
  halo(c, tone, K::disc(65, 66, 12 + 2.5));
  K::fill(c, K::disc(65, 66, 12), tone.accent());
  checkMark(c, 65, 66, 3.6, tone.cutout(1));
}

void drawYarvoss(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(18, 22, 56, 40, 6), tone.primary());
  K::fill(c, K::roundedRect(22, 26, 48, 31, 3), tone.cutout(0.92));
  K::fill(c, K::roundedRect(26, 30, 12, 10, 2), tone.primary());
  K::fill(c, K::roundedRect(26, 43, 12, 10, 2), tone.mid());
  K::fill(c, K::roundedRect(42, 31, 22, 4, 2), tone.mid());
  K::fill(c, K::roundedRect(42, 39, 16, 4, 2), tone.mid());
  // The neck overlaps the monitor's bottom edge at 62 and the foot's top at 69 by 1 each, so no
  // seam shows.
  K::fill(c, K::roundedRect(42, 61, 8, 9, 0), tone.primary());
  K::fill(c, K::roundedRect(33, 69, 26, 4.4, 2.2), tone.primary());
  // Wide enough to take the right end off the foot as well, so it must follow the stand and not
  // just the screen.
  halo(c, tone, K::disc(68, 63, 11 + 2.5));
  K::fill(c, K::disc(68, 63, 11), tone.accent());
  checkMark(c, 68, 63, 3.6, tone.cutout(1));
}

void drawZimbrel(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 20, 27, 27, 6), tone.primary());
  K::fill(c, K::roundedRect(53, 20, 27, 27, 6), tone.mid());
  K::fill(c, K::roundedRect(20, 53, 27, 27, 6), tone.mid());
  K::fill(c, K::roundedRect(53, 53, 27, 27, 6), tone.primary());
  K::fill(c, K::roundedRect(25, 28, 17, 3.6, 1.8), tone.cutout(0.85));
  K::fill(c, K::roundedRect(25, 35, 11, 3.6, 1.8), tone.cutout(0.65));
  // Its radius of 14.6 exceeds the lower right tile's half width of 13.5, so it cuts that tile
  // down to its corners. It ends at 51.4, within the gap from 47 to 53, and leaves the other tiles
  // whole.
  halo(c, tone, K::disc(66, 66, 12 + 2.6));
  K::fill(c, K::disc(66, 66, 12), tone.accent());
  checkMark(c, 66, 66, 3.8, tone.cutout(1));
}

void drawArlinde(GraphicsContext& c, const TarnEmblemTone& tone) {
  GraphicsPath cup;
  cup.moveTo({24, 22});
  cup.lineTo({76, 22});
  cup.lineTo({76, 34});
  cup.curveTo({76, 50}, {64, 58}, {50, 58});
  cup.curveTo({36, 58}, {24, 50}, {24, 34});
  cup.closePath();
  K::fill(c, cup, tone.primary());
  K::fill(c, K::roundedRect(38, 27, 11, 9, 2), tone.cutout(0.94));
  K::fill(c, K::roundedRect(51, 27, 11, 9, 2), tone.cutout(0.94));
  K::fill(c, K::roundedRect(38, 38.5, 11, 9, 2), tone.cutout(0.76));
  K::fill(c, K::roundedRect(51, 38.5, 11, 9, 2), tone.cutout(0.76));
  K::fill(c, K::roundedRect(47, 56, 6, 15, 0), tone.primary());
  K::fill(c, K::roundedRect(35, 70, 30, 5, 2.5), tone.primary());
  halo(c, tone, K::disc(68, 66, 11 + 2.5));
  K::fill(c, K::disc(68, 66, 11), tone.accent());
  // The triangle's corners average to x = (65 + 65 + 74) / 3 = 68, the badge's centre, so it looks
  // balanced although its box lies further right.
  K::fill(c, K::polygon({{65, 60.5}, {65, 71.5}, {74, 66}}), tone.cutout(1));
}

void drawBrevane(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::roundedRect(20, 24, 46, 32, 4), tone.primary());
  K::fill(c, K::roundedRect(24, 28, 38, 24, 2), tone.cutout(0.92));
  K::stroke(c, heartbeat(27, 41, 31, 16), tone.primary(), 3.2);
  K::fill(c, K::roundedRect(14, 58, 58, 5, 2.5), tone.mid());
  // The phone grown by 2.5 on each side. Its left edge at 59.5 lies just past the heartbeat's end
  // at 58, so the curve isn't cut short.
  halo(c, tone, K::roundedRect(59.5, 37.5, 23, 39, 5.5));
  K::fill(c, K::roundedRect(62, 40, 18, 34, 4), tone.accent());
  K::fill(c, K::roundedRect(68, 43.5, 6, 2, 1), tone.cutout(0.75));
  checkMark(c, 71, 58, 3.8, tone.cutout(1));
}

void drawCorlick(GraphicsContext& c, const TarnEmblemTone& tone) {
  K::fill(c, K::polygon({{29, 30}, {71, 30}, {78, 43}, {22, 43}}), tone.mid());
  // Starts at 42, 1 above the lid's lower edge, so the two shapes meet without a seam.
  K::fill(c, K::roundedRect(22, 42, 56, 28, 6), tone.primary());
  K::fill(c, K::roundedRect(34, 53, 28, 4, 2), tone.cutout(0.85));
  K::fill(c, K::disc(69, 55, 2.8), tone.onPrimaryAccent());
  halo(c, tone, K::disc(31, 67, 11 + 2.5));
  K::fill(c, K::disc(31, 67, 11), tone.accent());
  checkMark(c, 31, 67, 3.6, tone.cutout(1));
}

void drawDravish(GraphicsContext& c, const TarnEmblemTone& tone) {
  // Five rays 45 degrees apart over the upper half; the ones below are left out because the neck
  // and base stand there.
  const double rays[5] = {-90, -135, -45, 180, 0};
  for (double angle : rays) K::stroke(c, K::line(K::polar(50, 44, 21, angle), K::polar(50, 44, 28, angle)), tone.mid(), 3.4);
  K::fill(c, K::disc(50, 44, 15), tone.primary());
  K::fill(c, K::roundedRect(43, 56, 14, 9, 2), tone.primary());
  K::fill(c, K::roundedRect(43, 67, 14, 3.6, 1.8), tone.mid());
  K::fill(c, K::roundedRect(45, 72.5, 10, 3.6, 1.8), tone.mid());
  K::fill(c, K::disc(50, 44, 8), tone.cutout(1));
  K::fill(c, K::disc(50, 44, 3), tone.accent());
}

}  // namespace

bool TarnEmblemArtworkSystemNet::draw(TarnAppIdentity identity, GraphicsContext& context,
                                      const TarnEmblemTone& tone) {
  using Routine = void (*)(GraphicsContext&, const TarnEmblemTone&);
  // A routine's position is its ordinal less firstOrdinal: ordinal 73 gives index 13, drawAmblest.
  // Reordering entries changes which application gets which emblem. One entry too many fails to
  // compile, but one too few leaves a null pointer at the end.
  static constexpr Routine routines[lastOrdinal - firstOrdinal + 1] = {
      drawMendrel, drawNorvik,  drawPardane, drawQuarnel,  drawRusmere, drawSelvick, drawTrevane, drawWyvel,
      drawUpvarn,  drawValdren, drawWestrin, drawYelbrin,  drawZorrick, drawAmblest, drawBelquin, drawCarvoss,
      drawDelphane, drawElvrand, drawFyrell, drawGilvane,  drawHarbrel, drawIrwend,  drawJovrel,  drawKalvern,
      drawLestrom, drawMordane, drawNimbrel, drawPelwick,  drawQuinvale, drawRaddick, drawSarvel, drawTindrel,
      drawUlmark,  drawVerrin,  drawWexmoor, drawYarvoss,  drawZimbrel, drawArlinde, drawBrevane, drawCorlick,
      drawDravish};
  const int ordinal = identity.ordinal();
  // Has to come before the subscript, since an ordinal outside 60 to 100 would read beyond the
  // table.
  if (ordinal < firstOrdinal || ordinal > lastOrdinal) return false;
  routines[ordinal - firstOrdinal](context, tone);
  return true;
}

}  // namespace tarn
