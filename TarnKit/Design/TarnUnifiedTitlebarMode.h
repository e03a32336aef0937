#pragma once
// How a window's content meets its transparent title bar: a header bar across the top beside the window buttons
// (the window carries the kit's empty unified toolbar), or a sidebar that runs up to the top edge and starts
// below the buttons (no kit toolbar).

namespace tarn {

enum class TarnUnifiedTitlebarMode { unifiedHeader, fullHeightSidebar };

}  // namespace tarn
