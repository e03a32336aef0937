/*
 * Links the observer view to the content. The view measures the window and calls `receive`, which
 * updates the store and tells the host, and the next `body` builds the content from the new
 * metrics.
 */
#include "TarnKit/Design/TarnUnifiedTitlebarWindowModifier.h"

#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/MainQueue.h"

namespace tarn {

using namespace platform::ui;

std::shared_ptr<TarnUnifiedTitlebarWindowModifier> TarnUnifiedTitlebarWindowModifier::make(
    TarnUnifiedTitlebarMode mode, double fullscreenLeading, double trafficLightGap,
    std::shared_ptr<platform::shell::MainQueue> mainQueue) {
  // The constructor is private, so instances come from here under shared ownership, which
  // `weak_from_this` in `configure` relies on.
  std::shared_ptr<TarnUnifiedTitlebarWindowModifier> modifier(new TarnUnifiedTitlebarWindowModifier());
  modifier->mode_ = mode;
  modifier->fullscreenLeading_ = fullscreenLeading;
  modifier->trafficLightGap_ = trafficLightGap;
  modifier->mainQueue_ = mainQueue ? std::move(mainQueue) : std::make_shared<platform::shell::MainQueue>(nullptr);
  return modifier;
}

void TarnUnifiedTitlebarWindowModifier::configure(TarnTitlebarObserverNSView& view) {
  view.mode = mode_;
  view.fullscreenLeading = fullscreenLeading_;
  view.trafficLightGap = trafficLightGap_;
  // Held weakly, so the view does not keep the modifier alive and a late report is dropped.
  view.onMetricsChange = [weak = weak_from_this()](const TarnUnifiedTitlebarMetrics& metrics) {
    if (auto self = weak.lock()) self->receive(metrics);
  };
}

std::unique_ptr<TarnTitlebarObserverNSView> TarnUnifiedTitlebarWindowModifier::makeBridgeView() {
  auto view = std::make_unique<TarnTitlebarObserverNSView>(mainQueue_);
  configure(*view);
  return view;
}

void TarnUnifiedTitlebarWindowModifier::updateBridgeView(TarnTitlebarObserverNSView& view) {
  // Must come before attaching, which measures with these fields and may report through the new
  // callback at once.
  configure(view);
  view.attach(view.window());
}

void TarnUnifiedTitlebarWindowModifier::receive(const TarnUnifiedTitlebarMetrics& metrics) {
  if (metrics == store_.metrics) return;
  // Stored before `onChange`, so a tree rebuilt from inside it reads the new metrics.
  store_.metrics = metrics;
  ++store_.changeCount;
  if (store_.onChange) store_.onChange();
}

View TarnUnifiedTitlebarWindowModifier::body(
    const std::function<View(const TarnUnifiedTitlebarMetrics&)>& content) const {
  // The slot takes no room and no clicks; it exists so that the observer view can enter the
  // window.
  const View bridge =
      platform::shell::HostingView::nativeViewSlot(bridgeIdentifier).frame(0, 0).allowsHitTesting(false);
  return content(store_.metrics).lightColorScheme(false).background(bridge);
}

}  // namespace tarn
