/*
 * Checks the two decisions behind a quick preview panel: where it sits on the screen and what a
 * key press does. The frame tests pass a video size, a screen and an audio flag and compare whole
 * rectangles, so sizing, rounding and centring are tested together. The key tests pass a key code,
 * modifier flags and typed characters and compare the resulting action. Both work on plain values,
 * with no window or event needed.
 */
#include "StrevioCore/Engine/FinderQuickPreviewPolicy.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace strevio {
namespace {

using platform::Rect;
using platform::Size;
namespace Policy = FinderQuickPreviewPolicy;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Rows with an unusable screen expect the same frames as this one, so the replacement screen has
// to act like 1440 x 900 at the origin.
constexpr Rect laptop{0, 0, 1440, 900};

std::string text(const Rect& r) {
  return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.width()) +
         ", " + std::to_string(r.height()) + ")";
}

TEST(FinderQuickPreviewPolicy, PanelFrames) {
  struct Row {
    const char* name;
    Size video;
    Rect screen;
    bool audioOnly;
    Rect frame;
  };
  // Video is scaled to fit the limits, rounded and centred. 1920 x 1080 held to 1065 wide is
  // 599.06 high, so 599; x is (1440 - 1065) / 2 = 187.5, rounded to 188. Enlarging takes the
  // smaller ratio to the 480 x 270 minimum: 320 x 240 gives 1.5 and 1.125, so 360 x 270. 400 x 100
  // grows by 1.2 to 480 x 120 and is then raised to 220, which gives up the aspect ratio. On a 300
  // x 300 screen the panel may be wider than the screen, hence x = (300 - 360) / 2 = -30.
  const Row rows[] = {
      {"wide video is held to the limits 1065 x 684", {1920, 1080}, laptop, false, {188, 151, 1065, 599}},
      {"small video enlarged by 1.125", {320, 240}, laptop, false, {540, 315, 360, 270}},
      {"portrait video held to the height limit", {1080, 1920}, laptop, false, {528, 108, 385, 684}},
      {"no usable size: the 16:9 default", {0, 0}, laptop, false, {290, 208, 860, 484}},
      {"a side of 1 is no usable size", {1, 1080}, laptop, false, {290, 208, 860, 484}},
      {"an infinite side is no usable size", {inf, 1080}, laptop, false, {290, 208, 860, 484}},
      {"a NaN side is no usable size", {1920, nan}, laptop, false, {290, 208, 860, 484}},
      {"audio only", {1920, 1080}, laptop, true, {460, 352, 520, 196}},
      {"a screen of 100 x 100 is replaced", {1920, 1080}, {0, 0, 100, 100}, false, {188, 151, 1065, 599}},
      {"a screen 200 wide is replaced", {0, 0}, {50, 50, 200, 900}, true, {460, 352, 520, 196}},
      {"centred on an offset screen", {1920, 1080}, {100, 50, 1440, 900}, false, {288, 201, 1065, 599}},
      {"enlarged to the minimum width, then raised to the floor height of 220", {400, 100}, laptop, false,
       {480, 340, 480, 220}},
      {"small screen: limits 360 x 240, default fitted", {0, 0}, {0, 0, 300, 300}, false, {-30, 49, 360, 203}},
      {"small screen: audio", {0, 0}, {0, 0, 300, 300}, true, {-30, 52, 360, 196}},
      {"short screen: the default held to the height", {0, 0}, {0, 0, 1440, 500}, false, {382, 60, 676, 380}},
      {"small screen: video lower bounds are the limits", {200, 100}, {0, 0, 300, 300}, false, {-30, 40, 360, 220}},
  };
  for (const Row& row : rows) {
    const Rect frame = Policy::computePanelFrame(row.video, row.screen, row.audioOnly);
    EXPECT_EQ(frame, row.frame) << row.name << ": " << text(frame);
  }
}

TEST(FinderQuickPreviewPolicy, AScreenFrameThatIsNotFiniteIsReplaced) {
  const Rect expected{188, 151, 1065, 599};
  // One bad member is enough to discard the whole screen frame, the origin included; otherwise a
  // NaN or infinity would carry through the centring into the panel's position.
  for (const Rect screen : {Rect{inf, 0, 1440, 900}, Rect{0, nan, 1440, 900}, Rect{0, 0, inf, 900},
                            Rect{0, 0, 1440, inf}, Rect{0, 0, nan, nan}}) {
    EXPECT_EQ(Policy::computePanelFrame({1920, 1080}, screen, false), expected) << text(screen);
  }
}

TEST(FinderQuickPreviewPolicy, ConstantsKeepThePlatformsNumbers) {
  EXPECT_EQ(Policy::minimumVideoSize, (Size{480, 270}));
  EXPECT_EQ(Policy::defaultVideoSize, (Size{860, 484}));
  EXPECT_EQ(Policy::defaultAudioSize, (Size{520, 196}));
  // Paired by index with expected below, so both arrays need the same order and the eight entries
  // that the loop reads.
  const std::uint16_t codes[] = {Policy::keyCodeSpace,     Policy::keyCodeEscape,     Policy::keyCodeReturn,
                                 Policy::keyCodeKeypadEnter, Policy::keyCodeLeftArrow, Policy::keyCodeRightArrow,
                                 Policy::keyCodeDownArrow, Policy::keyCodeUpArrow};
  const std::uint16_t expected[] = {49, 53, 36, 76, 123, 124, 125, 126};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(codes[i], expected[i]);
}

TEST(FinderQuickPreviewPolicy, KeyActions) {
  using Action = QuickPreviewKeyAction;
  constexpr std::uint16_t letterKey = 40;  // a key code without an action of its own
  struct Row {
    std::uint16_t keyCode;
    bool modifier;
    bool shift;
    std::optional<std::string_view> characters;
    bool spaceCloses;
    Action action;
  };
  // The order of the checks matters. The modifier flag comes first and passes even Escape through;
  // Shift is a separate flag that turns a 5 second seek into 15 but leaves the volume step at
  // 0.05. Key codes come next, and characters are looked at last. They count in either case but
  // must be exactly one character, so "kk" and " k" pass through. spaceCloses changes what Space
  // does; Escape closes without it.
  const Row rows[] = {
      {36, false, false, std::nullopt, false, Action::openInFullStudio()},
      {76, false, true, std::nullopt, false, Action::openInFullStudio()},
      {49, false, false, " ", false, Action::togglePlayPause()},
      {49, false, false, " ", true, Action::close()},
      {53, false, false, std::nullopt, false, Action::close()},
      {123, false, false, std::nullopt, false, Action::seek(-5)},
      {123, false, true, std::nullopt, false, Action::seek(-15)},
      {124, false, false, std::nullopt, false, Action::seek(5)},
      {124, false, true, std::nullopt, false, Action::seek(15)},
      {125, false, true, std::nullopt, false, Action::stepVolume(-0.05)},
      {126, false, false, std::nullopt, false, Action::stepVolume(0.05)},
      {53, true, false, std::nullopt, true, Action::passThrough()},  // Command with any key
      {36, true, false, "k", false, Action::passThrough()},
      {letterKey, true, false, "k", false, Action::passThrough()},
      {letterKey, false, false, "k", false, Action::togglePlayPause()},
      {letterKey, false, true, "K", false, Action::togglePlayPause()},  // Shift leaves letters alone
      {letterKey, false, false, "j", false, Action::seek(-10)},
      {letterKey, false, true, "L", false, Action::seek(10)},
      {letterKey, false, false, "m", false, Action::toggleMute()},
      {letterKey, false, false, "f", false, Action::openInFullStudio()},
      {letterKey, false, false, "kk", false, Action::passThrough()},
      {letterKey, false, false, "x", false, Action::passThrough()},
      {letterKey, false, false, "", false, Action::passThrough()},
      {letterKey, false, false, std::nullopt, false, Action::passThrough()},
      {letterKey, false, false, " k", false, Action::passThrough()},
      // Letter actions come after the key codes: the arrows win over their characters.
      {123, false, false, "k", false, Action::seek(-5)},
  };
  for (const Row& row : rows) {
    const Action action =
        Policy::resolveKeyAction(row.keyCode, row.modifier, row.shift, row.characters, row.spaceCloses);
    EXPECT_EQ(action, row.action) << row.keyCode << " '" << row.characters.value_or("(none)") << "': "
                                  << action.description();
  }
  // Equality has to cover both the amount and the kind of action, or the table above could pass
  // with a wrong sign or a seek in place of a volume step.
  EXPECT_NE(Action::seek(5), Action::seek(-5));
  EXPECT_NE(Action::seek(5), Action::stepVolume(5));
}

}  // namespace
}  // namespace strevio
