#pragma once
// A header bar across the window top: the content starts right of the window buttons (the metrics' leading
// clearance) and keeps the trailing and vertical padding, at least `minHeight` high, over a background colour
// (never hit) under a window-drag area, so the bar's empty parts move the window and follow the double-click
// preference.
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMetrics.h"
#include "TarnKit/Design/TarnWindowDragArea.h"

namespace tarn {

inline constexpr double tarnHeaderBarDefaultTrailingPadding = 16;
inline constexpr double tarnHeaderBarDefaultVerticalPadding = 8;

platform::ui::View tarnUnifiedHeaderBar(const platform::ui::View& content, const TarnUnifiedTitlebarMetrics& metrics,
                                        double minHeight = TarnUnifiedTitlebarMetrics::standardHeight,
                                        double trailingPadding = tarnHeaderBarDefaultTrailingPadding,
                                        double verticalPadding = tarnHeaderBarDefaultVerticalPadding,
                                        platform::GraphicsColor backgroundColor = platform::GraphicsColor::rgb(0, 0, 0,
                                                                                                               0),
                                        const std::string& dragAreaIdentifier = TarnWindowDragArea::defaultIdentifier);

}  // namespace tarn
