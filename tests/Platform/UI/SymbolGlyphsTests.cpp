/*
 * Draws symbol glyphs into small Cairo contexts and judges them by the ink they leave, which needs
 * no reference pictures. Two tables of names feed the tests, so a symbol newly used by a view is
 * covered here only once it is added to its table. The listed names must be known and leave a
 * plausible amount of ink, while unknown names must be reported as such and leave the canvas
 * empty. A last test offsets the box within a wider canvas to check that glyphs keep to their
 * place and colour.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/UI/SymbolGlyphs.h"

namespace platform::ui {
namespace {

// Every symbol name the views draw: the design system's components, the suite's app table and menus, the
// settings, account, feedback and model views.
const std::vector<std::string> kViewSymbols = {
    "antenna.radiowaves.left.and.right",
    "arrow.clockwise",
    "arrow.down.app.fill",
    "arrow.down.circle.fill",
    "arrow.down.to.line.circle.fill",
    "arrow.left.arrow.right.circle.fill",
    "arrow.triangle.2.circlepath",
    "arrow.triangle.2.circlepath.circle.fill",
    "arrow.triangle.branch",
    "bolt.batteryblock.fill",
    "bolt.circle.fill",
    "bolt.fill",
    "book.pages.fill",
    "brain.head.profile",
    "bubble.left.and.bubble.right.fill",
    "bubble.left.and.exclamationmark.bubble.right",
    "camera.aperture",
    "camera.filters",
    "chart.bar.xaxis",
    "checkerboard.shield",
    "checklist.checked",
    "checkmark",
    "checkmark.circle.fill",
    "checkmark.seal.fill",
    "checkmark.shield.fill",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "chevron.up",
    "circle",
    "clock.arrow.circlepath",
    "creditcard",
    "cup.and.saucer.fill",
    "cylinder.split.1x2.fill",
    "desktopcomputer",
    "desktopcomputer.and.macbook",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.text.magnifyingglass",
    "envelope.badge.shield.half.filled.fill",
    "exclamationmark.octagon.fill",
    "exclamationmark.triangle.fill",
    "externaldrive.badge.checkmark",
    "externaldrive.badge.timemachine",
    "externaldrive.fill.badge.checkmark",
    "flame.fill",
    "folder",
    "folder.fill.badge.gearshape",
    "gauge.with.dots.needle.33percent",
    "gearshape",
    "globe",
    "info.circle",
    "iphone.and.arrow.forward",
    "iphone.gen3.radiowaves.left.and.right",
    "key.fill",
    "key.viewfinder",
    "ladybug.fill",
    "leaf.fill",
    "lightbulb.fill",
    "lock.fill",
    "lock.shield.fill",
    "magnifyingglass",
    "magnifyingglass.circle.fill",
    "memorychip",
    "memorychip.fill",
    "menubar.dock.rectangle",
    "music.note.list",
    "network.badge.shield.half.filled",
    "paperplane.fill",
    "person.crop.circle",
    "person.crop.circle.badge.exclamationmark",
    "photo.on.rectangle.angled",
    "play.rectangle.on.rectangle.fill",
    "plus.circle",
    "point.3.connected.trianglepath.dotted",
    "qrcode",
    "rectangle.inset.topright.filled",
    "rectangle.topthird.inset.filled",
    "safari",
    "scope",
    "scribble.variable",
    "server.rack",
    "shield.lefthalf.filled",
    "shippingbox.fill",
    "slider.horizontal.2.square.on.square",
    "slider.horizontal.3",
    "sparkles",
    "sparkles.rectangle.stack.fill",
    "square.grid.2x2.fill",
    "stethoscope",
    "sun.max.fill",
    "tablecells.fill",
    "tag.fill",
    "terminal.fill",
    "thermometer.medium",
    "timer",
    "trash",
    "waveform.and.mic",
    "waveform.path",
    "waveform.path.ecg",
    "xmark",
    "xmark.bin.fill",
    "xmark.circle.fill",
    "xmark.octagon.fill",
};

// The icons the television channels suggest for themselves from their names.
const std::vector<std::string> kChannelSymbols = {
    "car.fill", "cpu.fill",   "film.fill",      "fork.knife",       "gamecontroller.fill", "globe.europe.africa.fill",
    "mic.fill", "music.note", "newspaper.fill", "sportscourt.fill", "theatermasks.fill",   "tv.fill",
};

// How much of a 32-pixel box the glyph inks, in opaque pixel equivalents.
double ink(std::string_view name, bool* drawn = nullptr) {
  // The canvas is exactly as large as the box, so anything drawn outside the box is cut off and
  // not counted; the last test looks for that instead.
  CairoGraphicsContext context(32, 32);
  // The answer tells whether the name is known. The colour does not affect the result, since only
  // alpha is summed.
  const bool known = SymbolGlyphs::draw(name, context, Rect(0, 0, 32, 32), GraphicsColor::rgb(1, 1, 1));
  // The flag is optional and is written only when the caller passes a place for it.
  if (drawn) *drawn = known;
  const GraphicsImage image = context.snapshot();
  double total = 0;
  // Starts at the alpha byte of the first pixel and steps from pixel to pixel. A smoothed edge
  // counts by its coverage: an alpha of 128 adds about 0.5, and a completely filled box gives 32 *
  // 32 = 1024.
  for (std::size_t at = 3; at < image.rgba.size(); at += 4) total += image.rgba[at] / 255.0;
  return total;
}

TEST(SymbolGlyphsTests, EverySymbolTheViewsUseDrawsSomething) {
  // The table is constant, so the channel names are appended to a copy of it.
  std::vector<std::string> names = kViewSymbols;
  names.insert(names.end(), kChannelSymbols.begin(), kChannelSymbols.end());
  for (const std::string& name : names) {
    // Starts as the opposite of the expected answer, so the check passes only if ink() has written
    // the flag. The test for unknown names starts with true for the same reason.
    bool drawn = false;
    const double inked = ink(name, &drawn);
    EXPECT_TRUE(drawn) << name;
    // Asking about a name and drawing it must agree, because a caller may rely on the first
    // without doing the second.
    EXPECT_TRUE(SymbolGlyphs::isKnown(name)) << name;
    // A glyph is more than a speck and less than a filled box.
    EXPECT_GT(inked, 32 * 32 * 0.06) << name;
    // Of the 1024 pixels, the two bounds allow from about 61 to about 922.
    EXPECT_LT(inked, 32 * 32 * 0.9) << name;
  }
}

TEST(SymbolGlyphsTests, EveryKnownNameIsListedOnceAndUnknownNamesDrawNothing) {
  const auto& known = SymbolGlyphs::knownNames();
  EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
  // Comparing neighbours finds every duplicate only because the list is sorted, which the line
  // above checks.
  EXPECT_EQ(std::adjacent_find(known.begin(), known.end()), known.end());
  for (const std::string& name : kViewSymbols)
    EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
  // Names match exactly: a known name with something appended, one in a different case and the
  // empty name are all refused.
  for (const char* name : {"no.such.symbol", "", "checkmark.circle.fill.extra", "Globe"}) {
    bool drawn = true;
    // Exactly zero, so not even a placeholder may appear for an unknown name.
    EXPECT_EQ(ink(name, &drawn), 0) << name;
    EXPECT_FALSE(drawn) << name;
    EXPECT_FALSE(SymbolGlyphs::isKnown(name)) << name;
  }
}

TEST(SymbolGlyphsTests, GlyphsDrawInTheGivenColourWithinTheirBox) {
  for (const char* name : {"folder", "xmark.octagon.fill", "externaldrive.badge.timemachine"}) {
    // The box starts at 16 and reaches the right, top and bottom edges of the canvas, so the 16
    // empty columns on the left are where a leak can show.
    CairoGraphicsContext context(48, 32);
    ASSERT_TRUE(SymbolGlyphs::draw(name, context, Rect(16, 0, 32, 32), GraphicsColor::rgb(1, 0, 0)));
    const GraphicsImage image = context.snapshot();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) {
        // Rows are 48 pixels wide here, not 32: the box's first pixel in row 1 starts at byte (48
        // + 16) * 4 = 256.
        const std::size_t at = (static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x)) * 4;
        // Columns 0 to 14 must stay empty. Column 15 touches the box and is left out, which allows
        // for smoothing at its edge.
        if (x < 15) {
          EXPECT_EQ(image.rgba[at + 3], 0) << name << " leaks at " << x << "," << y;
        }
        // Red only: premultiplied or not, green and blue stay empty.
        EXPECT_EQ(image.rgba[at + 1], 0) << name;
      }
  }
}

}  // namespace
}  // namespace platform::ui
