/*
 * Turns raw button edges into clearances, with a separate fallback for each missing value. With no
 * buttons and the standard gaps the result is 93, 26, 23 and 37, the last being 23 + 14.
 */
#include "TarnKit/Design/TarnUnifiedTitlebarMetrics.h"

#include <cmath>

namespace tarn {

TarnUnifiedTitlebarMetrics TarnUnifiedTitlebarMetrics::calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                                 double trafficLightBottomY, bool isFullScreen,
                                                                 double fullscreenLeading, double gap,
                                                                 double sidebarVerticalGap) {
  if (isFullScreen) return {fullscreenLeading, fallbackCenterY, 0, fullscreenLeading, true};
  // A NaN fails every comparison below and so takes the fallback, like a missing button.
  const double leading = trafficLightMaxX > 0 ? std::ceil(trafficLightMaxX + gap) : fallbackLeadingClearance;
  const double center = trafficLightCenterY > 0 ? trafficLightCenterY : fallbackCenterY;
  const double bottom = trafficLightBottomY > 0 ? trafficLightBottomY : fallbackBottomY;
  return {leading, center, bottom, std::ceil(bottom + sidebarVerticalGap), false};
}

}  // namespace tarn
