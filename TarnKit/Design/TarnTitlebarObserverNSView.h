#pragma once
// The invisible view behind a window's root view that keeps the window configured and measured: when it enters
// a window it configures the window for its mode, measures the buttons and listens to the window's full-screen,
// resize, key and close notifications; it reports the metrics only when they changed, and the first time the
// window is key after each attachment (and again after each close) it takes a focus that the system put on a
// control away to the focus sink, while a text field or text view keeps it.
//
// Reactions reach the view through the main queue and hold it weakly: none keeps it alive, and none runs once it
// is gone. The observed window is held weakly: once it is destroyed the view behaves as detached, and its stale
// registrations go at the next attach or when the view goes.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/NativeView.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMetrics.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMode.h"

namespace platform::shell {
class MainQueue;
}

namespace tarn {

class TarnTitlebarObserverNSView : public platform::shell::NativeView {
 public:
  using MetricsCallback = std::function<void(const TarnUnifiedTitlebarMetrics&)>;

  explicit TarnTitlebarObserverNSView(std::shared_ptr<platform::shell::MainQueue> mainQueue);
  ~TarnTitlebarObserverNSView() override;

  TarnUnifiedTitlebarMode mode = TarnUnifiedTitlebarMode::unifiedHeader;
  double fullscreenLeading = TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin;
  double trafficLightGap = TarnUnifiedTitlebarMetrics::trafficLightGap;
  MetricsCallback onMetricsChange;

  // None once the window is destroyed.
  platform::shell::Window* observedWindow() const;
  const std::optional<TarnUnifiedTitlebarMetrics>& lastReported() const { return lastReported_; }
  bool hasClearedInitialFocus() const { return hasClearedInitialFocus_; }
  std::size_t observerCount() const { return observers_.size(); }

  // Detaches (none), re-measures (the same window) or moves to another window.
  void attach(platform::shell::Window* window);
  // Measures the observed window and reports a result that differs from the last one reported.
  void reportCurrentMetrics();
  void clearObservers();
  void clearSpuriousInitialFocusIfNeeded();

  void viewDidMoveToWindow() override;

 private:
  struct Handle {
    TarnTitlebarObserverNSView* view;
  };
  // A task for the main queue that runs the step on this view if it still exists.
  std::function<void()> onView(void (*step)(TarnTitlebarObserverNSView&)) const;
  void observe(platform::shell::Window* window, std::string_view name, void (*step)(TarnTitlebarObserverNSView&));

  std::shared_ptr<platform::shell::MainQueue> mainQueue_;
  std::shared_ptr<Handle> handle_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
  platform::shell::Window* observedWindow_ = nullptr;
  std::weak_ptr<const void> observedLifetime_;
  std::optional<TarnUnifiedTitlebarMetrics> lastReported_;
  bool hasClearedInitialFocus_ = false;
};

}  // namespace tarn
