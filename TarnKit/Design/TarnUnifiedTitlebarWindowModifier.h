#pragma once
// Applied once at the root view of a window: the content runs dark under the title bar and receives the window's
// current titlebar metrics (the unmeasured defaults until the first measurement), while a zero-sized bridge
// behind it — a slot the hosting view fills with the observer view — configures and measures the window. Only a
// real change of the metrics reaches the store, so an unchanged measurement rebuilds nothing.
#include <functional>
#include <memory>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnTitlebarObserverNSView.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMetrics.h"
#include "TarnKit/Design/TarnUnifiedTitlebarMode.h"

namespace platform::shell {
class MainQueue;
}

namespace tarn {

class TarnUnifiedTitlebarWindowModifier : public std::enable_shared_from_this<TarnUnifiedTitlebarWindowModifier> {
 public:
  static constexpr const char* bridgeIdentifier = "tarn.titlebarWindowBridge";

  // The metrics store: what the content reads, and how many times it changed.
  struct Store {
    TarnUnifiedTitlebarMetrics metrics = TarnUnifiedTitlebarMetrics::unmeasured();
    int changeCount = 0;
    // Told after each change (the host rebuilds the tree).
    std::function<void()> onChange;
  };

  static std::shared_ptr<TarnUnifiedTitlebarWindowModifier> make(
      TarnUnifiedTitlebarMode mode, double fullscreenLeading = TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin,
      double trafficLightGap = TarnUnifiedTitlebarMetrics::trafficLightGap,
      std::shared_ptr<platform::shell::MainQueue> mainQueue = nullptr);

  TarnUnifiedTitlebarMode mode() const { return mode_; }
  void setMode(TarnUnifiedTitlebarMode mode) { mode_ = mode; }
  double fullscreenLeading() const { return fullscreenLeading_; }
  double trafficLightGap() const { return trafficLightGap_; }
  Store& store() { return store_; }
  const TarnUnifiedTitlebarMetrics& metrics() const { return store_.metrics; }

  // The bridge's view, not attached yet (it attaches when it enters a window).
  std::unique_ptr<TarnTitlebarObserverNSView> makeBridgeView();
  // Sets the four fields again, then attaches to the view's current window.
  void updateBridgeView(TarnTitlebarObserverNSView& view);
  // Assigns only metrics that differ from the store's.
  void receive(const TarnUnifiedTitlebarMetrics& metrics);

  // The content built with the current metrics, dark, over the bridge's slot.
  platform::ui::View body(const std::function<platform::ui::View(const TarnUnifiedTitlebarMetrics&)>& content) const;

 private:
  TarnUnifiedTitlebarWindowModifier() = default;
  void configure(TarnTitlebarObserverNSView& view);

  TarnUnifiedTitlebarMode mode_ = TarnUnifiedTitlebarMode::unifiedHeader;
  double fullscreenLeading_ = TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin;
  double trafficLightGap_ = TarnUnifiedTitlebarMetrics::trafficLightGap;
  std::shared_ptr<platform::shell::MainQueue> mainQueue_;
  Store store_;
};

}  // namespace tarn
