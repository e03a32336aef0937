/*
 * Keeps a window's state and passes its changes on to the delegate, the default notification
 * centre and the current WindowHost, those of them that apply and exist. New state is stored
 * before the delegate or the host is told, so both can read it back from the window. Key status is
 * routed through the application when there is one, with becomeKey and resignKey as the hooks that
 * set the flag. Visibility, miniaturising and covering combine into occlusion, which is compared
 * before and after a change. Mouse presses, drags and releases are tied together by mouseTarget_.
 */
#include "Platform/Shell/Window.h"

#include <functional>

#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/WindowDelegate.h"
#include "Platform/Shell/WindowHost.h"

namespace platform::shell {

namespace {

// Counted up by each construction and never handed back, so a destroyed window's number is not
// reused.
int nextWindowNumber = 1;

// Full-size content takes in the title bar's area, so such a window adds no height even though it
// is titled.
bool hasTitleBar(WindowStyleMask mask) {
  return (mask & WindowStyle::titled) != 0 && (mask & WindowStyle::fullSizeContentView) == 0;
}

// Visits a view before its subviews, depth first; a null root visits nothing.
void eachView(NativeView* view, const std::function<void(NativeView&)>& visit) {
  if (!view) return;
  visit(*view);
  for (const auto& child : view->subviews()) eachView(child.get(), visit);
}

}  // namespace

Window::Window()
    : Window(Rect{}, WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable | WindowStyle::resizable,
             WindowBacking::buffered, false) {}

// The frame is worked out from the styleMask parameter, because frame_ is declared before
// styleMask_ and is therefore initialised first.
Window::Window(Rect contentRect, WindowStyleMask styleMask, WindowBacking backing, bool defer)
    : application_(Application::shared()),
      windowNumber_(nextWindowNumber++),
      frame_(frameRectForContentRect(contentRect, styleMask)),
      styleMask_(styleMask),
      backing_(backing),
      deferred_(defer) {
  if ((styleMask & WindowStyle::titled) != 0) {
    frameView_ = std::make_unique<NativeView>();
    // The order must stay close, miniaturize, zoom: standardWindowButton uses the enum value as
    // the index among these subviews.
    for (int index = 0; index < 3; ++index)
      frameView_->addSubview(std::make_unique<NativeView>(NativeViewKind::button));
    layoutStandardButtons();
  }
  if (application_) application_->registerWindow(this);
}

Window::~Window() {
  // The host hears first, while the views and the registration still stand; the members are
  // destroyed only after this body.
  if (WindowHost* host = WindowHost::current()) host->windowDestroyed(*this);
  if (application_) application_->unregisterWindow(this);
}

// Only the height grows. The origin is the lower-left corner, so titled content of 400 x 300 gets
// a frame of 400 x 328 at the same origin.
Rect Window::frameRectForContentRect(Rect content, WindowStyleMask mask) {
  if (hasTitleBar(mask)) content.size.height += titleBarHeight;
  return content;
}

Rect Window::contentRectForFrameRect(Rect frame, WindowStyleMask mask) {
  if (hasTitleBar(mask)) frame.size.height -= titleBarHeight;
  return frame;
}

void Window::setFrame(Rect frame) {
  // Both comparisons need the old frame, so they come before the assignment. A pure move tells the
  // delegate and the host but posts no notification.
  const bool moved = frame.origin != frame_.origin, resized = frame.size != frame_.size;
  frame_ = frame;
  // Buttons and content are laid out before anyone is told, so a listener that measures them on a
  // resize reads the new places.
  if (resized) layoutStandardButtons();
  if (contentView_ && resized) contentView_->setFrame({0, 0, contentRect().width(), contentRect().height()});
  if (moved && delegate_) delegate_->windowDidMove(*this);
  if (resized && delegate_) delegate_->windowDidResize(*this);
  if (resized) post(didResizeNotification);
  if (WindowHost* host = WindowHost::current(); host && (moved || resized)) host->windowFrameChanged(*this);
}

void Window::setStyleMask(WindowStyleMask mask) {
  if (mask == styleMask_) return;
  styleMask_ = mask;
  if (WindowHost* host = WindowHost::current()) host->windowStyleChanged(*this);
}

void Window::setLevel(WindowLevel level) {
  if (level == level_) return;
  level_ = level;
  if (WindowHost* host = WindowHost::current()) host->windowLevelChanged(*this);
}

void Window::setTitle(std::string title) {
  if (title == title_) return;
  title_ = std::move(title);
  if (WindowHost* host = WindowHost::current()) host->windowTitleChanged(*this);
}

void Window::setFrameOrigin(Point origin) { setFrame({origin, frame_.size}); }

void Window::setContentSize(Size size) { setFrame(frameRectForContentRect({frame_.origin, size}, styleMask_)); }

NativeView* Window::setContentView(std::unique_ptr<NativeView> view) {
  // The target may lie in the view tree that the assignment below destroys.
  mouseTarget_ = nullptr;
  if (contentView_) contentView_->setHostWindow(nullptr);
  contentView_ = std::move(view);
  if (contentView_) {
    contentView_->setFrame({0, 0, contentRect().width(), contentRect().height()});
    contentView_->setHostWindow(this);
    contentView_->setNextResponder(this);
  }
  if (WindowHost* host = WindowHost::current()) host->windowContentChanged(*this);
  return contentView_.get();
}

void Window::makeFirstResponder(Responder* responder) { firstResponder_ = responder ? responder : this; }

void Window::orderFront() {
  const bool wasOccluded = isOccluded();
  visible_ = true;
  if (miniaturized_) deminiaturize();
  changeOcclusion(wasOccluded);
  if (WindowHost* host = WindowHost::current()) host->windowShown(*this);
}

void Window::orderOut(const std::any&) {
  const bool wasOccluded = isOccluded();
  // Hidden first, so that whoever is told of the lost key status sees the window gone already.
  visible_ = false;
  if (isKey_) {
    // When the application holds this window as key, the change goes through it, so that its key
    // window does not go on naming a hidden one; otherwise the window resigns by itself.
    if (application_ && application_->keyWindow() == this) {
      application_->changeKeyWindow(nullptr);
    } else {
      resignKey();
    }
  }
  if (isMain_) resignMain();
  changeOcclusion(wasOccluded);
  if (WindowHost* host = WindowHost::current()) host->windowOrderedOut(*this);
}

void Window::makeKeyAndOrderFront() {
  orderFront();
  makeKeyWindow();
  if (canBecomeMain()) makeMainWindow();
}

bool Window::canBecomeKey() const { return (styleMask_ & (WindowStyle::titled | WindowStyle::resizable)) != 0; }

// A window that is already key returns at once, so its delegate and observers are not told twice.
void Window::makeKeyWindow() {
  if (isKey_ || !canBecomeKey()) return;
  if (application_) {
    application_->changeKeyWindow(this);
  } else {
    becomeKey();
  }
}

// An override has to call this base, or isKeyWindow stays false and neither the delegate nor the
// observers learn of the change.
void Window::becomeKey() {
  isKey_ = true;
  if (delegate_) delegate_->windowDidBecomeKey(*this);
  post(didBecomeKeyNotification);
  if (WindowHost* host = WindowHost::current()) host->windowBecameKey(*this);
}

void Window::resignKey() {
  isKey_ = false;
  if (delegate_) delegate_->windowDidResignKey(*this);
}

bool Window::canBecomeMain() const { return (styleMask_ & WindowStyle::titled) != 0 && canBecomeKey(); }

void Window::makeMainWindow() {
  if (isMain_ || !canBecomeMain()) return;
  // The earlier main window resigns before this one takes the role, so the loss is told before the
  // gain. Without an application no other window is asked.
  if (application_)
    for (Window* other : application_->windows())
      if (other != this && other->isMainWindow()) other->resignMain();
  becomeMain();
}

void Window::becomeMain() {
  isMain_ = true;
  if (delegate_) delegate_->windowDidBecomeMain(*this);
}

void Window::resignMain() {
  isMain_ = false;
  if (delegate_) delegate_->windowDidResignMain(*this);
}

void Window::miniaturize() {
  if (miniaturized_) return;
  const bool wasOccluded = isOccluded();
  // Set before key status is given up, so that whoever hears of the loss already finds isVisible
  // false. Main status is kept here, unlike in orderOut.
  miniaturized_ = true;
  if (isKey_) {
    if (application_ && application_->keyWindow() == this) {
      application_->changeKeyWindow(nullptr);
    } else {
      resignKey();
    }
  }
  if (delegate_) delegate_->windowDidMiniaturize(*this);
  changeOcclusion(wasOccluded);
  if (WindowHost* host = WindowHost::current()) host->windowMiniaturized(*this);
}

void Window::deminiaturize() {
  if (!miniaturized_) return;
  const bool wasOccluded = isOccluded();
  miniaturized_ = false;
  // A window that was ordered out while miniaturised therefore comes back on screen too.
  visible_ = true;
  if (delegate_) delegate_->windowDidDeminiaturize(*this);
  changeOcclusion(wasOccluded);
  if (WindowHost* host = WindowHost::current()) host->windowShown(*this);
}

void Window::setCovered(bool covered) {
  const bool wasOccluded = isOccluded();
  covered_ = covered;
  changeOcclusion(wasOccluded);
}

// The caller saves isOccluded before touching any flag and passes it in. Covering a window that is
// already ordered out changes nothing, since it was occluded before and still is, so the delegate
// hears nothing.
void Window::changeOcclusion(bool wasOccluded) {
  if (wasOccluded != isOccluded() && delegate_) delegate_->windowDidChangeOcclusionState(*this);
}

void Window::cancelOperation(const std::any&) {}

void Window::sendEvent(const Event& event) {
  switch (event.type()) {
    case EventType::leftMouseDown: {
      // Cleared first, so a press that hits no view or is held back leaves no target and its drags
      // and release go nowhere.
      mouseTarget_ = nullptr;
      NativeView* hit = contentView_ ? contentView_->hitTest(event.locationInWindow()) : nullptr;
      const bool wasKey = isKey_;
      if (!wasKey) makeKeyWindow();
      // Only the click that made the window key is held back; a window that cannot become key gets its clicks.
      const bool madeKey = !wasKey && isKey_;
      if (!hit || (madeKey && !hit->acceptsFirstMouse(&event))) return;
      // Stored before the call, so that a handler which replaces the content view can have it
      // cleared by setContentView.
      mouseTarget_ = hit;
      hit->mouseDown(event);
      return;
    }
    case EventType::leftMouseDragged:
      if (mouseTarget_) mouseTarget_->mouseDragged(event);
      return;
    case EventType::leftMouseUp: {
      NativeView* target = mouseTarget_;
      // Cleared before the call, because the handler may replace the content; nothing of the
      // window is touched after it returns.
      mouseTarget_ = nullptr;
      if (target) target->mouseUp(event);
      return;
    }
    case EventType::mouseMoved:
      if (NativeView* hit = contentView_ ? contentView_->hitTest(event.locationInWindow()) : nullptr)
        hit->mouseMoved(event);
      return;
    case EventType::keyDown:
      // The first responder (a field's hosting view) takes the key first.
      if (firstResponder_ && firstResponder_ != this && firstResponder_->keyDown(event)) return;
      if (event.key() == "escape") cancelOperation(std::any(this));
      return;
    default:
      return;
  }
}

void Window::resetCursorRects() {
  eachView(contentView_.get(), [](NativeView& view) {
    view.discardCursorRects();
    view.resetCursorRects();
  });
}

NativeView* Window::standardWindowButton(StandardButton button) const {
  if (!frameView_) return nullptr;
  return frameView_->subviews()[static_cast<std::size_t>(button)].get();
}

void Window::layoutStandardButtons() {
  if (!frameView_) return;
  frameView_->setFrame({0, 0, frame_.width(), frame_.height()});
  // Kept at the top-left corner whatever the height: y counts up from the bottom.
  const double y = frame_.height() - standardButtonTopInset - standardButtonHeight;
  // In a frame 300 high, y is 300 - 16 - 16 = 268, and x runs through 14, 34 and 54.
  double x = standardButtonLeading;
  for (std::size_t index = 0; index < frameView_->subviews().size(); ++index) {
    NativeView& button = *frameView_->subviews()[index];
    if (buttonPlaces_) {
      const std::optional<Rect>& place = (*buttonPlaces_)[index];
      button.setHidden(!place);
      // Turns a rectangle measured down from the top into y-up coordinates: in a frame 300 high, a
      // top of 10 and a height of 16 give y 274.
      if (place) button.setFrame({{place->minX(), frame_.height() - place->minY() - place->height()}, place->size});
      continue;
    }
    button.setFrame({x, y, standardButtonWidth, standardButtonHeight});
    x += standardButtonSpacing;
  }
}

void Window::setStandardButtonPlaces(std::optional<StandardButtonPlaces> places) {
  if (places == buttonPlaces_) return;
  buttonPlaces_ = std::move(places);
  // The standard layout does not touch the hidden flag, so buttons hidden by the earlier places
  // must be shown again here.
  if (!buttonPlaces_ && frameView_)
    for (const auto& button : frameView_->subviews()) button->setHidden(false);
  layoutStandardButtons();
  post(didResizeNotification);
}

// Only the flag flips here; the frame stays as it is until setFrame is called.
void Window::performZoom() {
  zoomed_ = !zoomed_;
  if (WindowHost* host = WindowHost::current()) host->windowZoomChanged(*this);
}

void Window::performDrag(const Event&) {
  ++dragCount_;
  if (WindowHost* host = WindowHost::current()) host->windowDragRequested(*this);
}

void Window::toggleFullScreen() {
  // Decided once, before the bit changes, so that the did notification matches the will one. The
  // bit is written directly rather than through setStyleMask, so the host gets
  // windowFullScreenChanged and not windowStyleChanged.
  const bool entering = (styleMask_ & WindowStyle::fullScreen) == 0;
  post(entering ? willEnterFullScreenNotification : willExitFullScreenNotification);
  styleMask_ = entering ? (styleMask_ | WindowStyle::fullScreen) : (styleMask_ & ~WindowStyle::fullScreen);
  if (WindowHost* host = WindowHost::current()) host->windowFullScreenChanged(*this);
  post(entering ? didEnterFullScreenNotification : didExitFullScreenNotification);
}

// Observers are told while the window is still in its old state. Closing does not destroy it, so
// it can be ordered front again, and a subclass's orderOut runs because that method is virtual.
void Window::close() {
  post(willCloseNotification);
  orderOut(std::any(this));
}

void Window::post(std::string_view notification) {
  // The object holds a Window* even when the window is a subclass, so an observer must take it out
  // as exactly that type, not as a Panel*.
  NotificationCenter::defaultCenter().post(notification, std::any(this));
}

}  // namespace platform::shell
