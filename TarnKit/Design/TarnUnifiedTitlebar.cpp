/*
 * Applies the kit's settings to a window and reads the button positions back from it. Nothing is
 * remembered here: a repeated call recognises the toolbar by its identifier and the sink by its
 * type, and keeps both. Measuring collects the raw button edges, with zero standing for none
 * found, and leaves fallbacks and clearances to `TarnUnifiedTitlebarMetrics::calculate`.
 */
#include "TarnKit/Design/TarnUnifiedTitlebar.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/ScreenProvider.h"
#include "Platform/Shell/Toolbar.h"
#include "Platform/Shell/Window.h"
#include "TarnKit/Design/TarnDesktopWindowSizing.h"
#include "TarnKit/Design/TarnInitialFocusSinkNSView.h"

namespace tarn {

using platform::shell::Window;

void tarnConfigureUnifiedTitlebar(Window& window, TarnUnifiedTitlebarMode mode,
                                  platform::shell::HostingView* hostingView) {
  if (hostingView) {
    hostingView->setSafeAreaRegions(0);
    hostingView->setSizingOptions(0);
  }
  // The flag is added to the existing mask, so the window keeps its other style bits.
  window.setStyleMask(window.styleMask() | platform::shell::WindowStyle::fullSizeContentView);
  window.setTitleVisibility(Window::TitleVisibility::hidden);
  window.setTitlebarAppearsTransparent(true);
  window.setTitlebarSeparatorStyle(Window::TitlebarSeparatorStyle::none);
  if (!window.appearanceName()) window.setAppearanceName(std::string(tarnDarkAquaAppearanceName));

  const auto& current = window.toolbar();
  // The identifier tells the kit's toolbar from an application's, which a sidebar must leave in
  // place.
  const bool hasKitToolbar = current && current->identifier() == tarnUnifiedToolbarIdentifier;
  if (mode == TarnUnifiedTitlebarMode::unifiedHeader) {
    if (!hasKitToolbar) {
      auto toolbar = std::make_shared<platform::shell::Toolbar>(std::string(tarnUnifiedToolbarIdentifier));
      toolbar->setAllowsUserCustomization(false);
      toolbar->setAutosavesConfiguration(false);
      toolbar->setDisplayMode(platform::shell::Toolbar::DisplayMode::iconOnly);
      window.setToolbar(std::move(toolbar));
    }
    // Set even when the toolbar was already there, so a repeated call restores the style.
    window.setToolbarStyle(Window::ToolbarStyle::unified);
  } else if (hasKitToolbar) {
    window.setToolbar(nullptr);
  }
  tarnInstallInitialFocusSinkIfNeeded(window);
}

TarnInitialFocusSinkNSView* tarnInstallInitialFocusSinkIfNeeded(Window& window) {
  platform::shell::NativeView* content = window.contentView();
  if (!content) return nullptr;
  TarnInitialFocusSinkNSView* sink = nullptr;
  for (const auto& subview : content->subviews()) {
    // The cast gives null for other views, so `sink` is still null after a loop without a match.
    sink = dynamic_cast<TarnInitialFocusSinkNSView*>(subview.get());
    if (sink) break;
  }
  if (!sink) {
    // The content view owns the new sink; the pointer returned is only borrowed.
    sink =
        static_cast<TarnInitialFocusSinkNSView*>(content->addSubview(std::make_unique<TarnInitialFocusSinkNSView>()));
  }
  // An initial first responder chosen by the application is kept.
  if (!window.initialFirstResponder()) window.setInitialFirstResponder(sink);
  return sink;
}

platform::Size tarnApplyDesktopMinimumSize(Window& window, double preferredMinWidth, double preferredMinHeight,
                                           bool expandCurrentFrameIfSmaller) {
  std::optional<platform::shell::Screen> screen = window.screen();
  if (!screen) screen = platform::shell::ScreenProvider::shared()->mainScreen();
  const platform::Size visible = screen ? screen->visibleFrame.size : tarnFallbackVisibleScreenSize;
  const platform::Size minimum =
      TarnDesktopWindowSizing::resolveMinimumSize(preferredMinWidth, preferredMinHeight, visible.width, visible.height);
  window.setMinSize(minimum);
  const platform::Rect frame = window.frame();
  // The axes grow separately: a frame of 800 by 900 with a minimum of 1000 by 700 becomes 1000 by
  // 900.
  if (expandCurrentFrameIfSmaller && (frame.width() < minimum.width || frame.height() < minimum.height)) {
    window.setFrame({frame.origin, {std::max(frame.width(), minimum.width), std::max(frame.height(), minimum.height)}});
  }
  return minimum;
}

TarnUnifiedTitlebarMetrics tarnMeasureTitlebarMetrics(const Window& window, double fullscreenLeading, double gap) {
  // In full screen the buttons are not looked at, and the zeros passed for them are ignored.
  if ((window.styleMask() & platform::shell::WindowStyle::fullScreen) != 0) {
    return TarnUnifiedTitlebarMetrics::calculate(0, 0, 0, true, fullscreenLeading, gap,
                                                 TarnUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
  }
  const double height = window.frame().height();
  // These stay zero when no button counts, which makes `calculate` use its fallbacks.
  double maxX = 0, bottom = 0, center = 0;
  for (const auto kind :
       {Window::StandardButton::close, Window::StandardButton::miniaturize, Window::StandardButton::zoom}) {
    const platform::shell::NativeView* button = window.standardWindowButton(kind);
    // A hidden or detached button takes no space over the content.
    if (!button || button->isHidden() || !button->superview()) continue;
    // The superview's own origin is in window coordinates already (its superview's frame, up the chain).
    const platform::Point origin = button->superview()->convertToWindow(button->frame().origin);
    const platform::Rect converted{origin, button->frame().size};
    // Written as a negated comparison so that a NaN size is skipped along with zero and negative
    // ones.
    if (!(converted.width() > 0) || !(converted.height() > 0)) continue;
    maxX = std::max(maxX, converted.maxX());
    // Window coordinates run upward from the bottom, so subtracting from the height gives
    // distances from the top. In a window 800 high, a button 14 high at y 770 has its lower edge
    // at 30 and its upper edge at 16, which puts the centre at 23.
    bottom = std::max(bottom, height - converted.minY());
    // Unlike the two maxima, the centre comes from the last button that counted.
    center = ((height - converted.maxY()) + (height - converted.minY())) / 2;
  }
  return TarnUnifiedTitlebarMetrics::calculate(maxX, center, bottom, false, fullscreenLeading, gap,
                                               TarnUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
}

}  // namespace tarn
