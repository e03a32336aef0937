#pragma once
// How far a window's content keeps clear of the window buttons, in points from the window's top-left corner:
// the leading space a header leaves, the buttons' vertical centre and lower edge, the space a full-height sidebar
// keeps above its first row, and whether the window is in full screen (no buttons over the content).

namespace tarn {

struct TarnUnifiedTitlebarMetrics {
  double leadingClearance = 0;
  double trafficLightCenterY = 0;
  double trafficLightBottomY = 0;
  double sidebarTopClearance = 0;
  bool isFullScreen = false;

  // The standard height of a unified header.
  static constexpr double standardHeight = 52;
  static constexpr double fallbackLeadingClearance = 93;
  static constexpr double fullscreenLeadingMargin = 16;
  static constexpr double trafficLightGap = 14;
  static constexpr double sidebarTrafficLightVerticalGap = 14;
  // Used when no button gives a centre or a lower edge.
  static constexpr double fallbackCenterY = 26;
  static constexpr double fallbackBottomY = 23;

  // From the largest right edge of the buttons, their centre and lower edge (non-positive values take the
  // fallbacks); in full screen (fullscreenLeading, 26, 0, fullscreenLeading, true) whatever the rest says.
  static TarnUnifiedTitlebarMetrics calculate(double trafficLightMaxX, double trafficLightCenterY,
                                              double trafficLightBottomY, bool isFullScreen, double fullscreenLeading,
                                              double gap, double sidebarVerticalGap);

  // What views read before a window has been measured, and without the window modifier: (93, 26, 33, 37, false).
  static TarnUnifiedTitlebarMetrics unmeasured() { return {93, 26, 33, 37, false}; }

  friend bool operator==(const TarnUnifiedTitlebarMetrics&, const TarnUnifiedTitlebarMetrics&) = default;
};

}  // namespace tarn
