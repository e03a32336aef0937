#pragma once
// The mark that identifies a suite application in headers and panels: its emblem alone, the emblem locked up
// with the suite mark (suite mark, a thin divider, then the emblem), or the suite mark alone.
//
// The lock-up shows unless the style is the suite mark, or the running application is asked for and is not a
// suite application; then `showSuiteMark` decides when it is set, and otherwise a size of 18 or more. The row
// keeps its ideal width, so a narrow container cannot squeeze it.
#include <functional>
#include <optional>

#include "Platform/Foundation/Size.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/Emblems/TarnAppInformation.h"
#include "TarnKit/Design/TarnBrandMarkStyle.h"

namespace platform {
class GraphicsContext;
}

namespace tarn {

class TarnBrandMark {
 public:
  static constexpr double automaticLockupMinSize = 18;

  // `information` names the running application for the currentApp style (tests pass their own).
  TarnBrandMark(double size, TarnBrandMarkStyle style, std::optional<bool> showSuiteMark,
                std::function<TarnAppInformation()> information = TarnAppInformation::running);

  double size() const { return size_; }
  const TarnBrandMarkStyle& style() const { return style_; }
  std::optional<bool> showSuiteMark() const { return showSuiteMark_; }

  // The side of the suite mark in a lock-up: size × 1.18, rounded up to a whole point.
  static double suiteMarkSize(double size);
  // The lock-up's spacing, at least 5, and divider height, at least 12.
  static double lockupSpacing(double size);
  static double dividerHeight(double size);

  bool rendersSuiteLockup() const;
  platform::ui::View body() const;

  // The suite mark in a square of the side: three pieces filled with a silver gradient and a light band, both
  // spanning the whole square.
  static platform::ui::View suiteMark(double dimension);
  // Draws the suite mark stretched over the size: x scales with the width, y with the height.
  static void drawSuiteMark(platform::GraphicsContext& context, platform::Size size);

 private:
  std::optional<TarnAppIdentity> resolvedIdentity() const;
  bool locksUp(const std::optional<TarnAppIdentity>& identity) const;

  double size_;
  TarnBrandMarkStyle style_;
  std::optional<bool> showSuiteMark_;
  std::function<TarnAppInformation()> information_;
};

}  // namespace tarn
