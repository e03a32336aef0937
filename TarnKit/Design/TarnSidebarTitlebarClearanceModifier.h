#pragma once
// A full-height sidebar starts below the window buttons: its content inset at the top by `extraTop` and the
// metrics' sidebar clearance.
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMetrics.h"

namespace tarn {

platform::ui::View tarnSidebarTitlebarClearance(const platform::ui::View& content,
                                                const TarnUnifiedTitlebarMetrics& metrics, double extraTop = 0);

}  // namespace tarn
