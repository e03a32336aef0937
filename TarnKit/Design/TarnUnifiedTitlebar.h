#pragma once
// The window half of the kit's chrome: content under a transparent, title-less title bar with the window buttons
// floating over its top-left corner. One call configures a window for a mode; the buttons are measured into
// clearances for the content; the desktop minimum size is applied; an invisible sink takes the first focus.
// Every operation can run again with the same outcome: the configuration lives in the window.
#include <string_view>

#include "Platform/Foundation/Size.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMetrics.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMode.h"

namespace platform::shell {
class HostingView;
class Window;
}  // namespace platform::shell

namespace tarn {

class TarnInitialFocusSinkNSView;

inline constexpr std::string_view tarnUnifiedToolbarIdentifier = "com.veyra.unifiedTitlebar";
inline constexpr std::string_view tarnDarkAquaAppearanceName = "NSAppearanceNameDarkAqua";
// The visible area assumed when the window has no screen and there is no main screen either.
inline constexpr platform::Size tarnFallbackVisibleScreenSize{1440, 900};

// Full-size content, hidden title, transparent title bar without separator, dark appearance unless one is set,
// the kit's toolbar by mode (installed for a header, removed for a sidebar; an application's toolbar is replaced
// only by a header), then the focus sink. With a hosting view, it first gives the root view no safe-area insets
// and takes no window size from the tree.
void tarnConfigureUnifiedTitlebar(platform::shell::Window& window, TarnUnifiedTitlebarMode mode,
                                  platform::shell::HostingView* hostingView = nullptr);

// Finds the sink among the content view's direct subviews or adds one as the last; makes it the initial first
// responder unless the window has one. None without a content view.
TarnInitialFocusSinkNSView* tarnInstallInitialFocusSinkIfNeeded(platform::shell::Window& window);

// Sets the minimum size for the window's screen (else the main screen, else a 1440 x 900 area) and, when asked,
// grows a smaller frame to it in place. Returns the minimum size.
platform::Size tarnApplyDesktopMinimumSize(platform::shell::Window& window, double preferredMinWidth,
                                           double preferredMinHeight, bool expandCurrentFrameIfSmaller);

// The clearances of the window's visible buttons (the sidebar gap is always the standard 14).
TarnUnifiedTitlebarMetrics tarnMeasureTitlebarMetrics(const platform::shell::Window& window, double fullscreenLeading,
                                                      double gap);

}  // namespace tarn
