// Checks that every media and system and network emblem keeps the drawing conventions: it draws, it
// stays inside the art bounds, it draws no text or images, its strokes are 1.4 to 11 wide, and it
// leaves the context's state as it found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EmblemProbe.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnEmblemArtworkMedia.h"
#include "TarnKit/Design/Emblems/TarnEmblemArtworkSystemNet.h"

namespace tarn {
namespace {

using platform::GraphicsColor;
using platform::RecordingGraphicsContext;

// One tone from each of three factories, since an emblem may take other drawing steps, strokes or
// halos in another tone. Both tests run every emblem through all of them.
std::vector<TarnEmblemTone> tones() {
  return {TarnEmblemTone::whiteGlass(),
          TarnEmblemTone::flatLight(GraphicsColor::rgb(0.16, 0.27, 0.55), GraphicsColor::rgb(0.95, 0.45, 0.18)),
          TarnEmblemTone::silkPlatinum(GraphicsColor::rgb(0.62, 0.78, 1.0), GraphicsColor::rgb(0.22, 0.28, 0.45),
                                       GraphicsColor::rgb(0.55, 0.85, 1.0), GraphicsColor::rgb(0.12, 0.38, 0.78))};
}

// The media family is asked first, and the system and network family only if it returns false. The
// result is false when neither knows the identity, which the first test treats as a failure.
bool drawMember(TarnAppIdentity identity, platform::GraphicsContext& context, const TarnEmblemTone& tone) {
  return TarnEmblemArtworkMedia::draw(identity, context, tone) ||
         TarnEmblemArtworkSystemNet::draw(identity, context, tone);
}

// The parameter is the ordinal of the identity to draw.
class TarnEmblemArtworkConventions : public ::testing::TestWithParam<int> {};

// Draws into a context that records its calls as text, then reads the list back in order. Each
// entry starts with the name of the operation, so the checks compare prefixes.
TEST_P(TarnEmblemArtworkConventions, DrawsBalancedWithoutTextImagesOrOddStrokes) {
  const TarnAppIdentity identity = *TarnAppIdentity::fromOrdinal(GetParam());
  for (const TarnEmblemTone& tone : tones()) {
    RecordingGraphicsContext context;
    // A shift that is not zero shows up an emblem that resets the transform instead of restoring
    // it: the offsets must still be 3 and 4 afterwards.
    context.translate(3, 4);
    ASSERT_TRUE(drawMember(identity, context, tone));
    EXPECT_EQ(context.stateDepth(), 0u);
    EXPECT_EQ(context.layerDepth(), 0u);
    EXPECT_EQ(context.currentTransform().tx, 3);
    EXPECT_EQ(context.currentTransform().ty, 4);
    // Counted again from the list because the final depth alone would miss a restore that comes
    // before its save.
    int depth = 0;
    bool paintedOutsideASave = false;
    for (const std::string& op : context.operations()) {
      if (op == "saveState") ++depth;
      if (op == "restoreState") --depth;
      EXPECT_GE(depth, 0);
      for (const char* forbidden : {"drawText", "measureText", "drawImage", "fillAll"}) {
        EXPECT_NE(op.rfind(forbidden, 0), 0u) << op;
      }
      const bool changesState = op.rfind("set", 0) == 0 || op.rfind("clip", 0) == 0 ||
                                op.rfind("rotate", 0) == 0 || op.rfind("scale", 0) == 0 ||
                                op.rfind("concat", 0) == 0;
      // A change at depth 0 would leak into whatever the caller draws next. Translations are not
      // among the prefixes, as the test makes one itself at depth 0; a leftover shift is caught by
      // the offsets checked above.
      if (changesState && depth == 0) paintedOutsideASave = true;
      if (op.rfind("setLineWidth ", 0) == 0) {
        // Skips the 13 characters of the name and its space to reach the number.
        const double width = std::strtod(op.c_str() + 13, nullptr);
        EXPECT_GE(width, 1.4) << op;
        EXPECT_LE(width, 11) << op;
      }
      if (op.rfind("setLineCap", 0) == 0) {
        EXPECT_EQ(op, "setLineCap round");
      }
      if (op.rfind("setLineJoin", 0) == 0) {
        EXPECT_EQ(op, "setLineJoin round");
      }
    }
    EXPECT_FALSE(paintedOutsideASave);
  }
}

TEST_P(TarnEmblemArtworkConventions, StaysInsideTheArtBounds) {
  const TarnAppIdentity identity = *TarnAppIdentity::fromOrdinal(GetParam());
  for (const TarnEmblemTone& tone : tones()) {
    // The probe runs the drawing inside its constructor, so the captured references are used only
    // while they are alive.
    const testing::EmblemProbe probe([&](platform::GraphicsContext& c) { drawMember(identity, c, tone); });
    const platform::GraphicsImage& image = probe.image();
    // 14 to 86 on both axes, strokes and halos included; a quarter unit of antialiasing allowed.
    const int low = static_cast<int>(13.75 * testing::EmblemProbe::kScale);
    // At 4 pixels per unit the limits are pixels 55 and 345, the upper one excluded. That is one
    // pixel beyond the art bounds, 56 to 344, on each side.
    const int high = static_cast<int>(86.25 * testing::EmblemProbe::kScale);
    std::size_t painted = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint8_t alpha = image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
        // Even the faintest trace counts as painted, so the soft edge of a halo must keep within
        // the limits too.
        if (alpha == 0) continue;
        ++painted;
        const bool inside = static_cast<int>(x) >= low && static_cast<int>(x) < high && static_cast<int>(y) >= low &&
                            static_cast<int>(y) < high;
        ASSERT_TRUE(inside) << "pixel " << x << ", " << y;
      }
    }
    // An empty bitmap would pass the bounds check, so some real artwork is required: 1000 pixels
    // are 62.5 square units of the 100 by 100 design.
    EXPECT_GT(painted, 1000u);
  }
}

// The end of the range is excluded, so this covers ordinals 38 to 100, which is 63 emblems. Each
// of these must be drawn by one of the two families, and each ordinal must exist, as the tests
// dereference the lookup unchecked.
INSTANTIATE_TEST_SUITE_P(MediaAndSystemNet, TarnEmblemArtworkConventions, ::testing::Range(38, 101));

}  // namespace
}  // namespace tarn
