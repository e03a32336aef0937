#pragma once
// A window: a responder holding a first responder and a content view, known to the shared application while
// it lives. Frames are in the y-up screen coordinates spanning all screens (the origin is the lower-left
// corner). Only the application's key window receives key events and starts the responder chain of menu
// actions; the main window is the one whose document the menus act on, and only windows that can become main
// take that role from another.
//
// The platform's event handling is `Window::sendEvent`: a left mouse-down goes to the content view hit at its
// location (making the window key first when it can; the click that made it key reaches the view only when
// the view accepts the first mouse), the drags and the release after it go to that same view, a move goes to the
// view under the pointer, a key goes to the first responder and, when no responder takes it, the Escape key runs
// `cancelOperation`. Subclasses override the hooks and call the base for the platform's behaviour.
#include <any>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Shell/Responder.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/WindowBacking.h"
#include "Platform/Shell/WindowCollectionBehavior.h"
#include "Platform/Shell/WindowLevel.h"
#include "Platform/Shell/WindowStyleMask.h"

namespace platform::shell {

class Application;
class Event;
class NativeView;
class WindowDelegate;

class Toolbar;

class Window : public Responder {
 public:
  // The height a title bar adds above the content of a titled window whose content does not take the full size.
  static constexpr double titleBarHeight = 28;

  enum class TitleVisibility { visible, hidden };
  enum class TitlebarSeparatorStyle { automatic, none, line, shadow };
  enum class ToolbarStyle { automatic, expanded, preference, unified, unifiedCompact };
  enum class StandardButton { close, miniaturize, zoom };

  // Posted on the default notification centre with the window (a `Window*`) as the object.
  static constexpr std::string_view willEnterFullScreenNotification = "NSWindowWillEnterFullScreenNotification";
  static constexpr std::string_view didEnterFullScreenNotification = "NSWindowDidEnterFullScreenNotification";
  static constexpr std::string_view willExitFullScreenNotification = "NSWindowWillExitFullScreenNotification";
  static constexpr std::string_view didExitFullScreenNotification = "NSWindowDidExitFullScreenNotification";
  static constexpr std::string_view didResizeNotification = "NSWindowDidResizeNotification";
  static constexpr std::string_view didBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
  static constexpr std::string_view willCloseNotification = "NSWindowWillCloseNotification";

  // The standard buttons of a titled window: 14 x 16 points, their tops 16 points below the frame's top, the
  // close button from x 14, the others 20 points apart, so the zoom button ends at x 68.
  static constexpr double standardButtonWidth = 14;
  static constexpr double standardButtonHeight = 16;
  static constexpr double standardButtonTopInset = 16;
  static constexpr double standardButtonLeading = 14;
  static constexpr double standardButtonSpacing = 20;

  // A titled, closable, miniaturisable and resizable window with an empty frame at the screen origin.
  Window();
  // The frame is made from the content rectangle for the style; the backing and the deferral are kept as
  // given. Registers with the shared application, when there is one.
  Window(Rect contentRect, WindowStyleMask styleMask, WindowBacking backing, bool defer);
  ~Window() override;

  // Unique among the windows of the process, from 1 on.
  int windowNumber() const { return windowNumber_; }

  static Rect frameRectForContentRect(Rect contentRect, WindowStyleMask styleMask);
  static Rect contentRectForFrameRect(Rect frameRect, WindowStyleMask styleMask);

  const Rect& frame() const { return frame_; }
  void setFrame(Rect frame);
  void setFrameOrigin(Point origin);
  Rect contentRect() const { return contentRectForFrameRect(frame_, styleMask_); }
  // Keeps the frame's origin (the lower-left corner) and sizes the frame around content of that size.
  void setContentSize(Size size);

  WindowStyleMask styleMask() const { return styleMask_; }
  void setStyleMask(WindowStyleMask mask);
  WindowLevel level() const { return level_; }
  void setLevel(WindowLevel level);
  // The title the desktop shows for the window (in its title bar, the task list).
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  WindowCollectionBehavior collectionBehavior() const { return collectionBehavior_; }
  void setCollectionBehavior(WindowCollectionBehavior behavior) { collectionBehavior_ = behavior; }
  WindowBacking backing() const { return backing_; }
  bool isDeferred() const { return deferred_; }

  GraphicsColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(GraphicsColor color) { backgroundColor_ = color; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool hasShadow() const { return hasShadow_; }
  void setHasShadow(bool shadow) { hasShadow_ = shadow; }
  bool isMovable() const { return movable_; }
  void setMovable(bool movable) { movable_ = movable; }
  virtual bool isMovableByWindowBackground() const { return movableByBackground_; }
  virtual void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
  bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
  void setHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }

  // The content view fills the content rectangle; setting one replaces (and destroys) the earlier one.
  NativeView* contentView() const { return contentView_.get(); }
  NativeView* setContentView(std::unique_ptr<NativeView> view);

  Responder* firstResponder() const { return firstResponder_; }
  // Makes the responder (or none) the first responder; the window itself when given none.
  void makeFirstResponder(Responder* responder);

  WindowDelegate* delegate() const { return delegate_; }
  void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

  // Ordering: a visible window is on screen (in front when ordered front); ordering out hides it and gives up
  // key and main status, telling the delegate.
  bool isVisible() const { return visible_ && !miniaturized_; }
  void orderFront();
  virtual void orderOut(const std::any& sender);
  // Orders the window front, makes it key and, when it can, main.
  void makeKeyAndOrderFront();

  bool isKeyWindow() const { return isKey_; }
  // Windows with a title bar or a resize bar can become key.
  virtual bool canBecomeKey() const;
  // Makes this the key window when it can become key: the earlier key window resigns first.
  void makeKeyWindow();
  // Key status changes: the overridable hooks, called by the application as the key window changes. The
  // defaults set the flag and tell the delegate.
  virtual void becomeKey();
  virtual void resignKey();

  bool isMainWindow() const { return isMain_; }
  // Titled windows that can become key can become main.
  virtual bool canBecomeMain() const;
  // Makes this the main window when it can become main: the earlier main window resigns first.
  void makeMainWindow();
  virtual void becomeMain();
  virtual void resignMain();

  // Miniaturising takes the window off screen into the dock (it gives up key status); deminiaturising brings
  // it back.
  bool isMiniaturized() const { return miniaturized_; }
  void miniaturize();
  void deminiaturize();

  // Occluded: no part of the window can be seen (ordered out, miniaturised, or covered as the display reports).
  bool isOccluded() const { return !isVisible() || covered_; }
  // The display's report that other windows cover this one whole, or no longer do.
  void setCovered(bool covered);

  // The cancel operation (Escape); the platform's default does nothing.
  virtual void cancelOperation(const std::any& sender);
  // Dispatches an event as the platform does (see above).
  virtual void sendEvent(const Event& event);

  // Discards the cursor rectangles of every view of the content and lets each add its own again.
  void resetCursorRects();

  // The title bar's look.
  TitleVisibility titleVisibility() const { return titleVisibility_; }
  void setTitleVisibility(TitleVisibility visibility) { titleVisibility_ = visibility; }
  bool titlebarAppearsTransparent() const { return titlebarAppearsTransparent_; }
  void setTitlebarAppearsTransparent(bool transparent) { titlebarAppearsTransparent_ = transparent; }
  TitlebarSeparatorStyle titlebarSeparatorStyle() const { return titlebarSeparatorStyle_; }
  void setTitlebarSeparatorStyle(TitlebarSeparatorStyle style) { titlebarSeparatorStyle_ = style; }
  // The named appearance set on the window itself; none when it follows the application's.
  const std::optional<std::string>& appearanceName() const { return appearanceName_; }
  void setAppearanceName(std::optional<std::string> name) { appearanceName_ = std::move(name); }
  const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
  void setToolbar(std::shared_ptr<Toolbar> toolbar) { toolbar_ = std::move(toolbar); }
  ToolbarStyle toolbarStyle() const { return toolbarStyle_; }
  void setToolbarStyle(ToolbarStyle style) { toolbarStyle_ = style; }

  // The responder the window makes first when it is first shown; none until someone sets one (held weakly).
  Responder* initialFirstResponder() const { return initialFirstResponder_; }
  void setInitialFirstResponder(Responder* responder) { initialFirstResponder_ = responder; }

  // The standard button of that kind, none for a window without a title bar. The buttons live in the window's
  // frame view (their superview), whose coordinates are the window's.
  NativeView* standardWindowButton(StandardButton button) const;
  // Where the display shows the standard buttons, as rectangles from the window's top-left corner (y down), in the
  // order close, miniaturise, zoom; none for a button it does not show (that button is hidden). The standard
  // places hold until a display tells, and again when it takes its places back. A change is told as a resize is,
  // so what measures the buttons on a resize measures them again.
  using StandardButtonPlaces = std::array<std::optional<Rect>, 3>;
  void setStandardButtonPlaces(std::optional<StandardButtonPlaces> places);
  const std::optional<StandardButtonPlaces>& standardButtonPlaces() const { return buttonPlaces_; }

  // The screen the window is on; none until the display tells (then the main screen stands in).
  const std::optional<Screen>& screen() const { return screen_; }
  void setScreen(std::optional<Screen> screen) { screen_ = std::move(screen); }
  Size minSize() const { return minSize_; }
  void setMinSize(Size size) { minSize_ = size; }

  // The title bar's double-click actions and the window drag that a mouse-down starts.
  void performZoom();
  bool isZoomed() const { return zoomed_; }
  void performMiniaturize() { miniaturize(); }
  void performDrag(const Event& event);
  int dragCount() const { return dragCount_; }
  // Enters or leaves full screen, posting the will and did notifications around the change of the style bit.
  void toggleFullScreen();
  // Posts the will-close notification, then orders the window out.
  void close();
  // Expires when the window is destroyed: how an observer holds the window weakly.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

 private:
  void post(std::string_view notification);
  void layoutStandardButtons();

  void changeOcclusion(bool wasOccluded);
  Application* application_ = nullptr;
  int windowNumber_ = 0;
  Rect frame_;
  std::string title_;
  WindowStyleMask styleMask_;
  WindowBacking backing_ = WindowBacking::buffered;
  bool deferred_ = false;
  WindowLevel level_ = WindowLevels::normal;
  WindowCollectionBehavior collectionBehavior_ = WindowCollection::none;
  GraphicsColor backgroundColor_ = GraphicsColor::rgb(0.93, 0.93, 0.93, 1);
  bool opaque_ = true;
  bool hasShadow_ = true;
  bool movable_ = true;
  bool movableByBackground_ = false;
  bool hidesOnDeactivate_ = false;
  std::unique_ptr<NativeView> contentView_;
  Responder* firstResponder_ = this;
  WindowDelegate* delegate_ = nullptr;
  bool visible_ = false;
  bool isKey_ = false;
  bool isMain_ = false;
  bool miniaturized_ = false;
  bool covered_ = false;
  NativeView* mouseTarget_ = nullptr;
  TitleVisibility titleVisibility_ = TitleVisibility::visible;
  bool titlebarAppearsTransparent_ = false;
  TitlebarSeparatorStyle titlebarSeparatorStyle_ = TitlebarSeparatorStyle::automatic;
  std::optional<std::string> appearanceName_;
  std::shared_ptr<Toolbar> toolbar_;
  ToolbarStyle toolbarStyle_ = ToolbarStyle::automatic;
  Responder* initialFirstResponder_ = nullptr;
  std::unique_ptr<NativeView> frameView_;
  std::optional<Screen> screen_;
  Size minSize_;
  bool zoomed_ = false;
  int dragCount_ = 0;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
  std::optional<StandardButtonPlaces> buttonPlaces_;
};

}  // namespace platform::shell
