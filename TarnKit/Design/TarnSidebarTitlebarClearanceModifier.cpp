/*
 * Moves sidebar content down by the metrics' clearance plus the caller's extra: 8 over a clearance
 * of 40 pads 48.
 */
#include "TarnKit/Design/TarnSidebarTitlebarClearanceModifier.h"

namespace tarn {

platform::ui::View tarnSidebarTitlebarClearance(const platform::ui::View& content,
                                                const TarnUnifiedTitlebarMetrics& metrics, double extraTop) {
  return content.padding(platform::EdgeInsets{extraTop + metrics.sidebarTopClearance, 0, 0, 0});
}

}  // namespace tarn
