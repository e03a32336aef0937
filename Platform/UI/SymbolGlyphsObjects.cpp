// Things on a desk: documents, folders and bins, books and lists, pictures, boxes, speech bubbles, charts,
// sliders and waveforms.
#include <cmath>

#include "Platform/UI/SymbolGlyphKit.h"

namespace platform::ui::SymbolGlyphs {

using namespace kit;

namespace {

// Builds the outline and leaves it to the caller to stroke or fill. Most points scale with the
// rectangle, but the tab's left corner is a fixed 0.06 below the top. For Rect(0.06, 0.16, 0.88,
// 0.7) the tab's top ends at x 0.38 and slopes down to about (0.46, 0.26).
void folderPath(GraphicsContext& g, Rect r) {
  g.beginPath();
  g.moveTo({r.minX(), r.minY() + 0.06});
  g.lineTo({r.minX() + r.width() * 0.36, r.minY()});
  g.lineTo({r.minX() + r.width() * 0.46, r.minY() + r.height() * 0.14});
  g.lineTo({r.maxX(), r.minY() + r.height() * 0.14});
  g.lineTo({r.maxX(), r.maxY()});
  g.lineTo({r.minX(), r.maxY()});
  g.closePath();
}

void bin(GraphicsContext& g, bool filled) {
  polyline(g, {{0.1, 0.2}, {0.9, 0.2}}, 0.08);
  polyline(g, {{0.36, 0.2}, {0.38, 0.08}, {0.62, 0.08}, {0.64, 0.2}}, 0.07);
  if (filled) {
    // The filled body goes down to 0.94, the outlined one to 0.92, because a stroke adds half its
    // width outside the points.
    fillPolygon(g, {{0.18, 0.28}, {0.82, 0.28}, {0.76, 0.94}, {0.24, 0.94}});
  } else {
    strokePolygon(g, {{0.18, 0.28}, {0.82, 0.28}, {0.76, 0.92}, {0.24, 0.92}}, 0.075);
    for (double x : {0.38, 0.5, 0.62}) polyline(g, {{x, 0.4}, {x, 0.8}}, 0.055);
  }
}

// Fills a rounded box with a tail at one lower corner. The tail's offsets are fixed, not scaled,
// and it hangs 0.14 below the box, so the caller must leave that room: a box ending at 0.82 needs
// space to 0.96.
void bubble(GraphicsContext& g, Rect r, bool tailLeft) {
  g.beginPath();
  g.addRoundedRect(r, r.height() * 0.36);
  if (tailLeft) {
    g.moveTo({r.minX() + 0.1, r.maxY() - 0.06});
    g.lineTo({r.minX() + 0.06, r.maxY() + 0.14});
    g.lineTo({r.minX() + 0.26, r.maxY() - 0.04});
  } else {
    g.moveTo({r.maxX() - 0.1, r.maxY() - 0.06});
    g.lineTo({r.maxX() - 0.06, r.maxY() + 0.14});
    g.lineTo({r.maxX() - 0.26, r.maxY() - 0.04});
  }
  g.fillPath();
}

void slider(GraphicsContext& g, double y, double knob, double width) {
  polyline(g, {{0.08, y}, {0.92, y}}, width);
  // Clears the track where the knob goes, so the line doesn't show through the open ring. At width
  // 0.075 the ring's outer edge is at 0.1225, leaving a very thin gap inside the 0.13 cut.
  erase(g, [&] { fillCircle(g, {knob, y}, 0.13); });
  ring(g, {knob, y}, 0.085, width);
}

void wave(GraphicsContext& g, std::initializer_list<double> heights, Rect r, double width) {
  // Bars outnumber the gaps between them by one, so the first bar stands on the left edge and the
  // last on the right. Ten bars over 0.84 are about 0.093 apart. Pass at least two heights, as the
  // divisor is the count less one.
  const double step = r.width() / static_cast<double>(heights.size() - 1);
  double x = r.minX();
  for (double h : heights) {
    // A height is a share of the rectangle's height, centred on its middle: 1 fills it, and 0.5 in
    // a height of 0.88 gives a bar 0.44 long.
    polyline(g, {{x, r.midY() - h * r.height() / 2}, {x, r.midY() + h * r.height() / 2}}, width);
    x += step;
  }
}

// The two lines stand for the cards behind, growing from 0.6 to 0.76 wide towards the full card of
// 0.92 in front.
void stackedCards(GraphicsContext& g) {
  polyline(g, {{0.2, 0.08}, {0.8, 0.08}}, 0.07);
  polyline(g, {{0.12, 0.2}, {0.88, 0.2}}, 0.07);
  fillRoundRect(g, Rect(0.04, 0.3, 0.92, 0.64), 0.1);
}

}  // namespace

// Adds the remaining entries. Where one sheet or panel lies on another, the pattern is to draw the
// back one, erase an area slightly larger than the front one, then draw the front. Changing the
// front rectangle therefore means changing the erased one with it.
void addObjectGlyphs(GlyphTable& t) {
  t["doc.on.doc"] = [](GraphicsContext& g) {
    // The sheet behind shows only its edges left of and above the front one.
    polyline(g, {{0.26, 0.72}, {0.1, 0.72}, {0.1, 0.04}, {0.48, 0.04}, {0.64, 0.2}, {0.64, 0.22}}, 0.075);
    docOutline(g, Rect(0.36, 0.28, 0.54, 0.68), false);
  };
  t["doc.on.clipboard"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.08, 0.12, 0.6, 0.8), 0.08, 0.075);
    fillRoundRect(g, Rect(0.24, 0.04, 0.28, 0.14), 0.05);
    // Without this cut the board's lines would show through the front sheet, which is just an
    // outline.
    erase(g, [&] { fillRoundRect(g, Rect(0.36, 0.3, 0.62, 0.7), 0.08); });
    docOutline(g, Rect(0.42, 0.34, 0.5, 0.6), false);
  };
  t["doc.text.magnifyingglass"] = [](GraphicsContext& g) {
    docOutline(g, Rect(0.12, 0.04, 0.62, 0.86), false);
    for (double y : {0.3, 0.44}) polyline(g, {{0.26, y}, {0.58, y}}, 0.055);
    erase(g, [&] { fillCircle(g, {0.64, 0.68}, 0.26); });
    ring(g, {0.62, 0.66}, 0.15, 0.075);
    // The handle begins where the ring crosses the diagonal: 0.62 + 0.15 * 0.707 is about 0.73.
    polyline(g, {{0.73, 0.77}, {0.9, 0.94}}, 0.1);
  };
  t["folder"] = [](GraphicsContext& g) {
    folderPath(g, Rect(0.06, 0.16, 0.88, 0.7));
    g.setLineWidth(0.075);
    g.setLineJoin(GraphicsContext::LineJoin::round);
    g.strokePath();
    polyline(g, {{0.06, 0.34}, {0.94, 0.34}}, 0.06);
  };
  t["folder.fill.badge.gearshape"] = [](GraphicsContext& g) {
    // The folder ends at x 0.84 and y 0.74, smaller than in the plain glyph, to make room for the
    // badge.
    folderPath(g, Rect(0.04, 0.12, 0.8, 0.62));
    g.fillPath();
    badge(
        g,
        [](GraphicsContext& g) {
          gear(g, {0.5, 0.5}, 0.46, true);
        },
        0.48);
  };
  t["trash"] = [](GraphicsContext& g) { bin(g, false); };
  t["xmark.bin.fill"] = [](GraphicsContext& g) {
    // A bin box with a lid, and a cross cut out of its front.
    fillRoundRect(g, Rect(0.06, 0.12, 0.88, 0.2), 0.05);
    fillPolygon(g, {{0.12, 0.38}, {0.88, 0.38}, {0.84, 0.92}, {0.16, 0.92}});
    erase(g, [&] { within(g, Rect(0.34, 0.46, 0.32, 0.38), [](GraphicsContext& g) { xmarkStroke(g, 0.26); }); });
  };
  t["book.pages.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.14, 0.04, 0.72, 0.78), 0.08);
    erase(g, [&] {
      polyline(g, {{0.28, 0.04}, {0.28, 0.82}}, 0.05);
      for (double y : {0.26, 0.4}) polyline(g, {{0.42, y}, {0.74, y}}, 0.06);
    });
    polyline(g, {{0.18, 0.9}, {0.82, 0.9}}, 0.07);
  };
  t["checklist.checked"] = [](GraphicsContext& g) {
    for (double y : {0.2, 0.5, 0.8}) {
      // The box is centred on the row's y, so the tick lines up with its line; for y = 0.2 it
      // spans 0.07 to 0.33.
      within(g, Rect(0.02, y - 0.13, 0.26, 0.26), [](GraphicsContext& g) { checkmarkStroke(g, 0.24); });
      polyline(g, {{0.4, y}, {0.94, y}}, 0.085);
    }
  };
  t["music.note.list"] = [](GraphicsContext& g) {
    for (double y : {0.14, 0.32, 0.5}) polyline(g, {{0.06, y}, {0.5, y}}, 0.07);
    // The last line is shorter, so it stays clear of the note's head, which starts at x 0.56.
    polyline(g, {{0.06, 0.68}, {0.34, 0.68}}, 0.07);
    polyline(g, {{0.82, 0.76}, {0.82, 0.12}, {0.94, 0.2}}, 0.075);
    g.beginPath();
    g.addEllipse(Rect(0.56, 0.68, 0.28, 0.2));
    g.fillPath();
  };
  t["photo.on.rectangle.angled"] = [](GraphicsContext& g) {
    g.saveState();
    // Moving the origin to the centre and back makes the picture turn about (0.5, 0.5) rather than
    // the top left corner. The turn is 0.2 radians, about 11 degrees, and the saved state keeps it
    // from the upright picture in front.
    g.translate(0.5, 0.5);
    g.rotate(-0.2);
    g.translate(-0.5, -0.5);
    strokeRoundRect(g, Rect(0.1, 0.14, 0.66, 0.52), 0.06, 0.065);
    g.restoreState();
    erase(g, [&] { fillRoundRect(g, Rect(0.2, 0.34, 0.8, 0.64), 0.08); });
    strokeRoundRect(g, Rect(0.26, 0.38, 0.68, 0.54), 0.06, 0.065);
    fillPolygon(g, {{0.32, 0.86}, {0.5, 0.62}, {0.62, 0.76}, {0.7, 0.68}, {0.88, 0.86}});
    fillCircle(g, {0.76, 0.52}, 0.05);
  };
  t["play.rectangle.on.rectangle.fill"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.06, 0.1, 0.7, 0.56), 0.08, 0.065);
    erase(g, [&] { fillRoundRect(g, Rect(0.16, 0.24, 0.84, 0.7), 0.1); });
    fillRoundRect(g, Rect(0.24, 0.32, 0.72, 0.56), 0.08);
    // The play triangle is cut after the front panel is filled, or the fill would hide it.
    erase(g, [&] { fillPolygon(g, {{0.5, 0.46}, {0.72, 0.6}, {0.5, 0.74}}); });
  };
  t["sparkles.rectangle.stack.fill"] = [](GraphicsContext& g) {
    stackedCards(g);
    erase(g, [&] {
      within(g, Rect(0.3, 0.38, 0.4, 0.48), [](GraphicsContext& g) {
        g.beginPath();
        // The same four-pointed shape as the sparkle among the marks, with each curve's control
        // point at the centre. That helper is private to its own file, so the path is written out
        // here.
        g.moveTo({0.5, 0});
        g.quadTo({0.5, 0.5}, {1, 0.5});
        g.quadTo({0.5, 0.5}, {0.5, 1});
        g.quadTo({0.5, 0.5}, {0, 0.5});
        g.quadTo({0.5, 0.5}, {0.5, 0});
        g.closePath();
        g.fillPath();
      });
    });
  };
  t["shippingbox.fill"] = [](GraphicsContext& g) {
    // An isometric box: top face, two sides; a tape line across the top.
    fillPolygon(g, {{0.5, 0.04}, {0.94, 0.24}, {0.5, 0.44}, {0.06, 0.24}});
    fillPolygon(g, {{0.06, 0.3}, {0.46, 0.5}, {0.46, 0.96}, {0.06, 0.76}});
    fillPolygon(g, {{0.94, 0.3}, {0.54, 0.5}, {0.54, 0.96}, {0.94, 0.76}});
    // The tape runs between the midpoints of two opposite edges of the top face: (0.28, 0.14) lies
    // halfway from (0.06, 0.24) to (0.5, 0.04).
    erase(g, [&] { polyline(g, {{0.28, 0.14}, {0.72, 0.34}}, 0.07); });
  };
  t["bubble.left.and.bubble.right.fill"] = [](GraphicsContext& g) {
    bubble(g, Rect(0.02, 0.08, 0.62, 0.44), true);
    // The cut leaves a margin of 0.06 round the right bubble's box. The left bubble's tail is near
    // x 0.08, outside the cut, and stays whole.
    erase(g, [&] { fillRoundRect(g, Rect(0.3, 0.32, 0.7, 0.56), 0.22); });
    bubble(g, Rect(0.36, 0.38, 0.6, 0.44), false);
  };
  t["bubble.left.and.exclamationmark.bubble.right"] = [](GraphicsContext& g) {
    bubble(g, Rect(0.02, 0.1, 0.58, 0.44), true);
    erase(g, [&] { fillRoundRect(g, Rect(0.32, 0.34, 0.68, 0.56), 0.22); });
    bubble(g, Rect(0.38, 0.4, 0.6, 0.44), false);
    erase(g, [&] { within(g, Rect(0.62, 0.46, 0.12, 0.32), [](GraphicsContext& g) { exclamation(g); }); });
  };
  t["chart.bar.xaxis"] = [](GraphicsContext& g) {
    polyline(g, {{0.06, 0.92}, {0.94, 0.92}}, 0.07);
    // The bars all end at y 0.82, as with 0.5 + 0.32 here, and stand 0.1 above the axis. A new
    // height needs its top changed by the same amount.
    fillRoundRect(g, Rect(0.14, 0.5, 0.18, 0.32), 0.04);
    fillRoundRect(g, Rect(0.41, 0.12, 0.18, 0.7), 0.04);
    fillRoundRect(g, Rect(0.68, 0.34, 0.18, 0.48), 0.04);
  };
  t["slider.horizontal.3"] = [](GraphicsContext& g) {
    slider(g, 0.2, 0.7, 0.075);
    slider(g, 0.5, 0.32, 0.075);
    slider(g, 0.8, 0.6, 0.075);
  };
  t["slider.horizontal.2.square.on.square"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.04, 0.04, 0.62, 0.62), 0.1, 0.065);
    erase(g, [&] { fillRoundRect(g, Rect(0.22, 0.22, 0.78, 0.78), 0.12); });
    strokeRoundRect(g, Rect(0.3, 0.3, 0.64, 0.64), 0.1, 0.065);
    // The sliders are drawn into a box inside the front square's frame, with a heavier line than
    // in the plain slider glyph. They come after the erase, which would otherwise wipe them out.
    within(g, Rect(0.36, 0.38, 0.52, 0.48), [](GraphicsContext& g) {
      slider(g, 0.26, 0.66, 0.11);
      slider(g, 0.74, 0.34, 0.11);
    });
  };
  t["waveform.path"] = [](GraphicsContext& g) {
    wave(g, {0.2, 0.5, 0.9, 0.4, 0.7, 1.0, 0.55, 0.3, 0.6, 0.2}, Rect(0.08, 0.06, 0.84, 0.88), 0.065);
  };
  t["waveform.path.ecg"] = [](GraphicsContext& g) {
    polyline(
        g,
        {{0.04, 0.56}, {0.28, 0.56}, {0.36, 0.4}, {0.46, 0.86}, {0.58, 0.12}, {0.68, 0.66}, {0.74, 0.56}, {0.96, 0.56}},
        0.075);
  };
  t["waveform.and.mic"] = [](GraphicsContext& g) {
    // Six bars over 0.42 stand 0.084 apart, the last at x 0.46, left of the microphone's cradle,
    // which begins at 0.56.
    wave(g, {0.3, 0.7, 1.0, 0.5, 0.8, 0.35}, Rect(0.04, 0.16, 0.42, 0.6), 0.065);
    fillRoundRect(g, Rect(0.64, 0.08, 0.2, 0.46), 0.1);
    arc(g, {0.74, 0.4}, 0.18, 0, kPi, 0.06);
    polyline(g, {{0.74, 0.58}, {0.74, 0.78}}, 0.06);
    polyline(g, {{0.62, 0.8}, {0.86, 0.8}}, 0.06);
  };
  t["envelope.badge.shield.half.filled.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.02, 0.14, 0.78, 0.56), 0.08);
    // The flap's point is at x 0.41, the middle of the envelope: 0.02 + 0.78 / 2.
    erase(g, [&] { polyline(g, {{0.08, 0.2}, {0.41, 0.46}, {0.74, 0.2}}, 0.06); });
    // Drawn last, so the badge goes on top of the finished envelope, which is kept to the upper
    // left to leave it space.
    badge(
        g, [](GraphicsContext& g) { halfShield(g); }, 0.46);
  };
}

}  // namespace platform::ui::SymbolGlyphs
