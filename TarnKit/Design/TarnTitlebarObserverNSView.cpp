/*
 * Follows one window at a time. Entering a window leads to `attach`, which configures it,
 * registers for its notifications and measures it, then queues a second measurement and a focus
 * check. Notifications do no work themselves: they queue a step, which looks the observed window
 * up again when it runs. The last reported metrics outlive a change of window, so the callback
 * hears only differences.
 */
#include "TarnKit/Design/TarnTitlebarObserverNSView.h"

#include "Platform/Shell/MainQueue.h"
#include "Platform/Shell/NativeViewKind.h"
#include "Platform/Shell/Window.h"
#include "TarnKit/Design/TarnInitialFocusSinkNSView.h"
#include "TarnKit/Design/TarnUnifiedTitlebar.h"

namespace tarn {

using platform::shell::Window;

TarnTitlebarObserverNSView::TarnTitlebarObserverNSView(std::shared_ptr<platform::shell::MainQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)), handle_(std::make_shared<Handle>(Handle{this})) {
  // A null queue is replaced here because `observe` and `attach` dereference it without a check.
  if (!mainQueue_) mainQueue_ = std::make_shared<platform::shell::MainQueue>(nullptr);
}

TarnTitlebarObserverNSView::~TarnTitlebarObserverNSView() {
  // Queued tasks reach the view only through this handle, so once it is cleared a task still
  // waiting does nothing.
  handle_->view = nullptr;
  clearObservers();
}

std::function<void()> TarnTitlebarObserverNSView::onView(void (*step)(TarnTitlebarObserverNSView&)) const {
  return [weak = std::weak_ptr<Handle>(handle_), step] {
    const auto handle = weak.lock();
    if (handle && handle->view) step(*handle->view);
  };
}

// The step is a plain function pointer, so it can capture nothing and gets the view only when it
// runs.
void TarnTitlebarObserverNSView::observe(Window* window, std::string_view name,
                                         void (*step)(TarnTitlebarObserverNSView&)) {
  // Delivered synchronously to the poster; the reaction itself waits for the main queue.
  const std::shared_ptr<platform::shell::MainQueue> queue = mainQueue_;
  std::function<void()> task = onView(step);
  observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      std::string(name), [window, queue, task](const platform::Notification& notification) {
        const auto* sender = notification.objectAs<Window*>();
        // The notification centre is shared by all windows, hence the sender check. The captured
        // window pointer is only compared, never dereferenced, so it may outlive its window.
        if (sender && *sender == window) queue->async(task);
      }));
}

Window* TarnTitlebarObserverNSView::observedWindow() const {
  // The raw pointer is given out only while the window's lifetime token is alive.
  return observedLifetime_.expired() ? nullptr : observedWindow_;
}

void TarnTitlebarObserverNSView::attach(Window* window) {
  Window* const observed = observedWindow();
  if (!window) {
    if (observed) {
      clearObservers();
      observedWindow_ = nullptr;
      observedLifetime_.reset();
      hasClearedInitialFocus_ = false;
    } else {
      reportCurrentMetrics();
    }
    return;
  }
  if (window == observed) {
    reportCurrentMetrics();
    return;
  }
  // Also drops registrations left from a destroyed window, for which `observed` is already null.
  clearObservers();
  observedWindow_ = window;
  observedLifetime_ = window->lifetime();
  // The new window gets its own focus check, whatever happened in the previous one.
  hasClearedInitialFocus_ = false;
  tarnConfigureUnifiedTitlebar(*window, mode);
  const auto remeasure = [](TarnTitlebarObserverNSView& view) { view.reportCurrentMetrics(); };
  for (std::string_view name :
       {Window::willEnterFullScreenNotification, Window::didEnterFullScreenNotification,
        Window::willExitFullScreenNotification, Window::didExitFullScreenNotification, Window::didResizeNotification})
    observe(window, name, remeasure);
  observe(window, Window::didBecomeKeyNotification,
          [](TarnTitlebarObserverNSView& view) { view.clearSpuriousInitialFocusIfNeeded(); });
  // A window that is closed and later shown again gets its focus check anew.
  observe(window, Window::willCloseNotification,
          [](TarnTitlebarObserverNSView& view) { view.hasClearedInitialFocus_ = false; });
  reportCurrentMetrics();
  // Once the window has settled its initial first responder.
  mainQueue_->async(onView([](TarnTitlebarObserverNSView& view) {
    view.reportCurrentMetrics();
    view.clearSpuriousInitialFocusIfNeeded();
  }));
}

void TarnTitlebarObserverNSView::reportCurrentMetrics() {
  Window* const window = observedWindow();
  if (!window) return;
  const TarnUnifiedTitlebarMetrics metrics = tarnMeasureTitlebarMetrics(*window, fullscreenLeading, trafficLightGap);
  if (lastReported_ && *lastReported_ == metrics) return;
  // Stored before the callback runs, so a callback that leads back here with the same metrics
  // stops at the comparison above.
  lastReported_ = metrics;
  if (onMetricsChange) onMetricsChange(metrics);
}

void TarnTitlebarObserverNSView::clearObservers() {
  for (const auto token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
}

void TarnTitlebarObserverNSView::clearSpuriousInitialFocusIfNeeded() {
  Window* const window = observedWindow();
  // A window that is not key yet leaves the flag unset, so the later key notification can still do
  // the work.
  if (hasClearedInitialFocus_ || !window || !window->isKeyWindow()) return;
  // Set before the outcome is known: a missing content view or a user already typing uses up the
  // attempt too.
  hasClearedInitialFocus_ = true;
  TarnInitialFocusSinkNSView* sink = tarnInstallInitialFocusSinkIfNeeded(*window);
  if (!sink) return;
  platform::shell::Responder* current = window->firstResponder();
  // When the window itself is the first responder no view has the focus, and the sink takes it
  // directly.
  if (current && current != window) {
    if (const auto* view = dynamic_cast<const platform::shell::NativeView*>(current)) {
      // The user is typing.
      if (view->kind() == platform::shell::NativeViewKind::textView ||
          view->kind() == platform::shell::NativeViewKind::textField)
        return;
    }
    if (current == sink) return;
  }
  window->makeFirstResponder(sink);
}

void TarnTitlebarObserverNSView::viewDidMoveToWindow() {
  NativeView::viewDidMoveToWindow();
  // Outside a window this passes null, which detaches.
  attach(window());
}

}  // namespace tarn
