// Machines and their parts: memory chips, drives and storage, servers, screens and phones, radio waves,
// batteries and window layouts.
#include <cmath>

#include "Platform/UI/SymbolGlyphKit.h"

namespace platform::ui::SymbolGlyphs {

using namespace kit;

namespace {

// The pins end at 0.2 and 0.8, exactly on the edge of the filled body. The outlined body is inset
// to 0.22, but half of its 0.07 line reaches out to 0.185, so the pins touch it as well.
void chip(GraphicsContext& g, bool filled) {
  for (double x : {0.3, 0.43, 0.57, 0.7}) {
    polyline(g, {{x, 0.06}, {x, 0.2}}, 0.06);
    polyline(g, {{x, 0.8}, {x, 0.94}}, 0.06);
  }
  for (double y : {0.36, 0.5, 0.64}) {
    polyline(g, {{0.06, y}, {0.2, y}}, 0.06);
    polyline(g, {{0.8, y}, {0.94, y}}, 0.06);
  }
  if (filled) {
    fillRoundRect(g, Rect(0.2, 0.2, 0.6, 0.6), 0.08);
    erase(g, [&] { fillRoundRect(g, Rect(0.36, 0.36, 0.28, 0.28), 0.04); });
  } else {
    strokeRoundRect(g, Rect(0.22, 0.22, 0.56, 0.56), 0.08, 0.07);
    fillRoundRect(g, Rect(0.38, 0.38, 0.24, 0.24), 0.04);
  }
}

// The lamp sits 0.14 from the right edge whatever the rectangle's size. It is erased from a solid
// drive but painted on an outlined one, where there is no fill to cut into.
void drive(GraphicsContext& g, Rect r, bool filled) {
  if (filled) {
    fillRoundRect(g, r, 0.1);
    erase(g, [&] { fillCircle(g, {r.maxX() - 0.14, r.midY()}, 0.05); });
  } else {
    strokeRoundRect(g, r, 0.1, 0.07);
    fillCircle(g, {r.maxX() - 0.14, r.midY()}, 0.05);
  }
}

void waves(GraphicsContext& g, Point c, double width) {
  for (double r : {0.2, 0.34}) {
    // Angles have to rise along an arc, so the left one passes through pi, while the right one
    // starts at a negative angle to pass through 0.
    arc(g, c, r, kPi * 0.75, kPi * 1.25, width);
    arc(g, c, r, -kPi * 0.25, kPi * 0.25, width);
  }
}

// Half of the line falls inside the rectangle, so the free area runs from 0.095 to 0.905 across
// and 0.175 to 0.825 down. The panels filled by the window glyphs stay within it.
void window(GraphicsContext& g) { strokeRoundRect(g, Rect(0.06, 0.14, 0.88, 0.72), 0.1, 0.07); }

}  // namespace

void addDeviceGlyphs(GlyphTable& t) {
  t["memorychip"] = [](GraphicsContext& g) { chip(g, false); };
  t["memorychip.fill"] = [](GraphicsContext& g) { chip(g, true); };
  t["externaldrive.badge.timemachine"] = [](GraphicsContext& g) {
    drive(g, Rect(0.04, 0.2, 0.8, 0.4), false);
    // The badge comes after the drive because it first clears a circle out of what is already
    // painted. For 0.52 that circle is centred on 0.74 with radius about 0.32.
    badge(
        g,
        [](GraphicsContext& g) {
          // A clock with an arrow running back round it.
          arc(g, {0.5, 0.5}, 0.38, -kPi * 0.6, kPi * 1.15, 0.12);
          arrowHead(g, {0.2, 0.22}, -kPi * 0.15, 0.3);
          polyline(g, {{0.5, 0.3}, {0.5, 0.52}, {0.66, 0.62}}, 0.12);
        },
        0.52);
  };
  t["externaldrive.badge.checkmark"] = [](GraphicsContext& g) {
    drive(g, Rect(0.04, 0.2, 0.8, 0.4), false);
    // The tick is scaled twice, by 0.56 in the disc and by 0.48 in the badge, so a width of 0.22
    // ends up as about 0.06 of the whole glyph.
    badge(
        g, [](GraphicsContext& g) { inFilledCircle(g, [](GraphicsContext& g) { checkmarkStroke(g, 0.22); }); }, 0.48);
  };
  t["externaldrive.fill.badge.checkmark"] = [](GraphicsContext& g) {
    drive(g, Rect(0.04, 0.2, 0.8, 0.4), true);
    badge(
        g, [](GraphicsContext& g) { inFilledCircle(g, [](GraphicsContext& g) { checkmarkStroke(g, 0.22); }); }, 0.48);
  };
  t["cylinder.split.1x2.fill"] = [](GraphicsContext& g) {
    g.beginPath();
    g.addEllipse(Rect(0.14, 0.04, 0.72, 0.24));
    g.fillPath();
    // The body is filled separately from the lid and starts at 0.2, above the lid's lower edge at
    // 0.28, so the two overlap without a seam.
    g.beginPath();
    g.moveTo({0.14, 0.2});
    g.lineTo({0.14, 0.84});
    g.curveTo({0.14, 1.0}, {0.86, 1.0}, {0.86, 0.84});
    g.lineTo({0.86, 0.2});
    g.closePath();
    g.fillPath();
    // Two erased curves split the solid shape into a lid and two parts. Each sags by three
    // quarters of its control points' drop of 0.12, so the first goes from 0.24 at the sides to
    // 0.33 in the middle.
    erase(g, [&] {
      g.beginPath();
      g.moveTo({0.14, 0.24});
      g.curveTo({0.14, 0.36}, {0.86, 0.36}, {0.86, 0.24});
      g.setLineWidth(0.05);
      g.strokePath();
      g.beginPath();
      g.moveTo({0.14, 0.56});
      g.curveTo({0.14, 0.68}, {0.86, 0.68}, {0.86, 0.56});
      g.setLineWidth(0.05);
      g.strokePath();
    });
  };
  t["server.rack"] = [](GraphicsContext& g) {
    // The units are 0.32 apart and 0.24 high. Their 0.065 outlines use up most of the 0.08 between
    // them and leave a gap of about 0.015.
    for (double y : {0.06, 0.38, 0.7}) {
      strokeRoundRect(g, Rect(0.06, y, 0.88, 0.24), 0.06, 0.065);
      fillCircle(g, {0.2, y + 0.12}, 0.04);
      fillCircle(g, {0.32, y + 0.12}, 0.04);
      polyline(g, {{0.56, y + 0.12}, {0.82, y + 0.12}}, 0.05);
    }
  };
  t["terminal.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.04, 0.12, 0.92, 0.76), 0.12);
    erase(g, [&] {
      polyline(g, {{0.2, 0.34}, {0.36, 0.48}, {0.2, 0.62}}, 0.08);
      polyline(g, {{0.44, 0.66}, {0.66, 0.66}}, 0.08);
    });
  };
  t["desktopcomputer.and.macbook"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.04, 0.06, 0.66, 0.5), 0.06, 0.065);
    polyline(g, {{0.37, 0.56}, {0.37, 0.7}}, 0.07);
    polyline(g, {{0.24, 0.72}, {0.44, 0.72}}, 0.07);
    // Clears room for the laptop, including the corner of the display behind it. This has to
    // happen after the display is drawn and before the laptop is.
    erase(g, [&] { fillRoundRect(g, Rect(0.46, 0.36, 0.54, 0.62), 0.04); });
    strokeRoundRect(g, Rect(0.54, 0.44, 0.36, 0.32), 0.04, 0.06);
    polyline(g, {{0.48, 0.86}, {0.96, 0.86}}, 0.07);
  };
  t["desktopcomputer"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.06, 0.1, 0.88, 0.6), 0.07, 0.07);
    polyline(g, {{0.5, 0.7}, {0.5, 0.86}}, 0.08);
    polyline(g, {{0.3, 0.9}, {0.7, 0.9}}, 0.08);
  };
  t["iphone.gen3.radiowaves.left.and.right"] = [](GraphicsContext& g) {
    strokeRoundRect(g, Rect(0.36, 0.14, 0.28, 0.72), 0.07, 0.065);
    fillCircle(g, {0.5, 0.76}, 0.035);
    for (double r : {0.3, 0.44}) {
      // As in waves(), the angles rise through pi on the left and through 0 on the right. The
      // smaller radius of 0.3 clears the phone's side, about 0.17 from the centre.
      arc(g, {0.5, 0.5}, r, kPi * 0.78, kPi * 1.22, 0.06);
      arc(g, {0.5, 0.5}, r, -kPi * 0.22, kPi * 0.22, 0.06);
    }
  };
  t["antenna.radiowaves.left.and.right"] = [](GraphicsContext& g) {
    fillCircle(g, {0.5, 0.4}, 0.08);
    polyline(g, {{0.5, 0.44}, {0.5, 0.94}}, 0.08);
    waves(g, {0.5, 0.4}, 0.075);
  };
  t["network.badge.shield.half.filled"] = [](GraphicsContext& g) {
    // Three linked nodes, a shield badge over the lower right.
    polyline(g, {{0.36, 0.16}, {0.36, 0.5}, {0.12, 0.74}}, 0.065);
    polyline(g, {{0.36, 0.5}, {0.62, 0.66}}, 0.065);
    // The nodes cover the ends and the bend of the links. The badge follows last, so its gap cuts
    // through links and nodes alike.
    fillCircle(g, {0.36, 0.16}, 0.11);
    fillCircle(g, {0.12, 0.74}, 0.1);
    fillCircle(g, {0.36, 0.5}, 0.08);
    badge(
        g, [](GraphicsContext& g) { halfShield(g); }, 0.46);
  };
  t["bolt.batteryblock.fill"] = [](GraphicsContext& g) {
    fillRoundRect(g, Rect(0.06, 0.2, 0.8, 0.6), 0.1);
    fillRoundRect(g, Rect(0.86, 0.4, 0.08, 0.2), 0.03);
    erase(g, [&] {
      // within() saves and restores the state inside the erase, so the bolt is still drawn in
      // destinationOut. The 0.32 by 0.48 box makes the bolt narrower than it is tall.
      within(g, Rect(0.3, 0.26, 0.32, 0.48), [](GraphicsContext& g) {
        boltPath(g);
        g.fillPath();
      });
    });
  };
  t["rectangle.inset.topright.filled"] = [](GraphicsContext& g) {
    window(g);
    fillRoundRect(g, Rect(0.54, 0.26, 0.28, 0.2), 0.04);
  };
  t["rectangle.topthird.inset.filled"] = [](GraphicsContext& g) {
    window(g);
    fillRoundRect(g, Rect(0.18, 0.26, 0.64, 0.16), 0.04);
  };
  t["menubar.dock.rectangle"] = [](GraphicsContext& g) {
    window(g);
    polyline(g, {{0.1, 0.28}, {0.9, 0.28}}, 0.06);
    // The dock's bar ends at 0.76, clear of the window's bottom line, which begins at 0.825.
    fillRoundRect(g, Rect(0.28, 0.66, 0.44, 0.1), 0.04);
  };
}

}  // namespace platform::ui::SymbolGlyphs
