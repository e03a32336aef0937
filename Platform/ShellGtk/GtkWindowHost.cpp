#include "Platform/ShellGtk/GtkWindowHost.h"

#include <gtk/gtk.h>

#include <gdk/x11/gdkx.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <string>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/CursorStack.h"
#include "Platform/Shell/Event.h"
#include "Platform/Shell/Pointer.h"
#include "Platform/Shell/ScreenList.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/KeyModifierMask.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowLevel.h"
#include "Platform/Shell/WindowStyleMask.h"
#include "Platform/ShellGtk/GtkMenuBar.h"
#include "Platform/ShellGtk/GtkViewWidget.h"
#include "Platform/ShellGtk/GtkWindowButtons.h"
#include "Platform/ShellGtk/GtkSignal.h"

namespace platform::shell::gtk {

struct GtkWindowHost::Entry {
  Window* model = nullptr;
  GtkWidget* window = nullptr;
  // The menu bar (for windows that can be main, once there is a main menu) above the hosting widget.
  GtkWidget* box = nullptr;
  std::unique_ptr<GtkMenuBar> bar;
  std::unique_ptr<GtkViewWidget> view;
  // Set while the host hands a change from the desktop to the model, so the model's notice is not sent back.
  bool fromDesktop = false;
  gulong activeHandler = 0;
  gulong stateHandler = 0;
  GtkWindowHost* host = nullptr;
  // Other windows of the desktop lie over all of it.
  bool obscured = false;
  // Taken off the desktop with the hidden application, to come back when it is unhidden.
  bool hiddenWithApplication = false;
  // Where the host last placed the window (X's top-left of the frame), and until when the window manager may
  // still be on its way there: until then, reports of other places are older than the host's request.
  int placedX = 0, placedY = 0;
  gint64 placingUntil = 0;
  // The model's frame as the host last applied it.
  Rect applied;
  // The desktop's window buttons over the hosting widget (which they hold), for any hosting widget.
  std::unique_ptr<GtkWindowButtons> buttons;
  // The full screen the host last asked the desktop for, until the desktop reports it: reports before then are
  // older than the request and are not handed back to the model.
  std::optional<bool> askedFullScreen;
};

namespace {

bool isX11() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

// The height of the desktop spanning all monitors: the model's screen coordinates run up from its bottom.
double desktopHeight() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 0;
  GListModel* monitors = gdk_display_get_monitors(display);
  int bottom = 0;
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    bottom = std::max(bottom, geometry.y + geometry.height);
    g_object_unref(monitor);
  }
  return bottom;
}

::Window xidOf(GtkWidget* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
}

::Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// Asks the window manager to keep the window above the others (or no longer): the property before the window is
// mapped, the message to the root window after.
void setKeptAbove(GtkWidget* window, bool above) {
  const ::Window xid = xidOf(window);
  if (!xid) return;
  ::Display* display = xDisplay();
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom aboveAtom = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  if (!gtk_widget_get_mapped(window)) {
    if (above) {
      XChangeProperty(display, xid, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&aboveAtom), 1);
    } else {
      XDeleteProperty(display, xid, state);
    }
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = state;
  event.xclient.format = 32;
  event.xclient.data.l[0] = above ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(aboveAtom);
  event.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// Linux's shortcuts take Control where the model's key equivalents take Command.
KeyModifierMask keyMask(ui::KeyModifiers modifiers) {
  KeyModifierMask mask = KeyModifierMask::none;
  if (modifiers & ui::KeyModifier::shift) mask = mask | KeyModifierMask::shift;
  if (modifiers & ui::KeyModifier::control) mask = mask | KeyModifierMask::command;
  if (modifiers & ui::KeyModifier::alt) mask = mask | KeyModifierMask::option;
  if (modifiers & ui::KeyModifier::super) mask = mask | KeyModifierMask::command;
  return mask;
}

EventModifierFlags eventFlags(ui::KeyModifiers modifiers) {
  EventModifierFlags flags = EventModifier::none;
  if (modifiers & ui::KeyModifier::shift) flags |= EventModifier::shift;
  if (modifiers & ui::KeyModifier::control) flags |= EventModifier::control;
  if (modifiers & ui::KeyModifier::alt) flags |= EventModifier::option;
  if (modifiers & ui::KeyModifier::super) flags |= EventModifier::command;
  return flags;
}

// Where a point of the window's content is on the desktop, y up. X11 tells the pointer's true place (the window
// may be moving under it); elsewhere the model's frame stands in.
Point screenPoint(const Window& window, Point inContent) {
  if (isX11()) {
    ::Display* display = xDisplay();
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask))
      return {double(rootX), desktopHeight() - rootY};
  }
  const Rect content = window.contentRect();
  return {content.minX() + inContent.x, content.maxY() - inContent.y};
}

const char* cursorName(Cursor cursor) {
  switch (cursor) {
    case Cursor::iBeam:
      return "text";
    case Cursor::pointingHand:
      return "pointer";
    case Cursor::openHand:
      return "grab";
    case Cursor::closedHand:
      return "grabbing";
    case Cursor::crosshair:
      return "crosshair";
    case Cursor::arrow:
      break;
  }
  return "default";
}

void resignKeyOf(Window& window) {
  if (!window.isKeyWindow()) return;
  Application* application = Application::shared();
  if (application && application->keyWindow() == &window) {
    application->changeKeyWindow(nullptr);
  } else {
    window.resignKey();
  }
}

}  // namespace

GtkWindowHost::GtkWindowHost() : earlier_(WindowHost::install(this)) {
  if (Application* application = Application::shared()) mainMenu_ = application->mainMenu();
  if (GdkDisplay* display = gdk_display_get_default()) {
    monitorsHandler_ = g_signal_connect(gdk_display_get_monitors(display), "items-changed",
                                        callback([](GListModel*, guint, guint, guint, gpointer) { publishScreens(); }),
                                        nullptr);
  }
  publishScreens();
  if (isX11()) {
    // The desktop's windows as they come, go, move and restack, to tell when others cover ours. The server's own
    // visibility report cannot tell: GTK's windows have an alpha channel, which the server redirects off screen
    // under a parent without one, and it reports redirected windows as always seen.
    ::Display* display = xDisplay();
    XWindowAttributes root{};
    if (XGetWindowAttributes(display, DefaultRootWindow(display), &root))
      XSelectInput(display, DefaultRootWindow(display), root.your_event_mask | SubstructureNotifyMask);
    xeventHandler_ = g_signal_connect(gdk_display_get_default(), "xevent",
                                      callback([](GdkX11Display*, gpointer event, gpointer self) -> gboolean {
                                        static_cast<GtkWindowHost*>(self)->handleXEvent(event);
                                        return FALSE;  // GDK handles the event as ever
                                      }),
                                      this);
  }
}

void GtkWindowHost::handleXEvent(const void* data) {
  const auto* event = static_cast<const XEvent*>(data);
  if (event->xany.window == DefaultRootWindow(xDisplay())) {
    // A window of the desktop appeared, went, moved or changed places in the stacking order.
    switch (event->type) {
      case ConfigureNotify:
      case MapNotify:
      case UnmapNotify:
      case CirculateNotify:
      case DestroyNotify:
      case ReparentNotify:
        checkCoverageSoon();
        break;
      default:
        break;
    }
  } else if (event->type == ConfigureNotify) {
    if (Entry* e = entryOf(event->xconfigure.window)) followDesktopMove(*e);
  }
}

void GtkWindowHost::publishScreens() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  const double height = desktopHeight();
  // GDK's rectangles run down from the top of the desktop; the model's screens run up from its bottom.
  const auto flip = [height](const GdkRectangle& r) {
    return Rect{double(r.x), height - r.y - r.height, double(r.width), double(r.height)};
  };
  std::vector<Screen> screens;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    GdkRectangle geometry{}, workarea{};
    gdk_monitor_get_geometry(monitor, &geometry);
    workarea = geometry;
    // Only X11 tells the part free of panels and docks.
    if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &workarea);
    screens.push_back({flip(geometry), flip(workarea)});
    g_object_unref(monitor);
  }
  const std::optional<std::size_t> main = screens.empty() ? std::nullopt : std::optional<std::size_t>(0);
  ScreenList::application()->setScreens(std::move(screens), main);
}

std::optional<Screen> GtkWindowHost::screenOf(GtkWidget* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkDisplay* display = gdk_display_get_default();
  if (!surface || !display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return std::nullopt;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  for (const Screen& screen : ScreenList::application()->screens()) {
    if (screen.frame.width() == geometry.width && screen.frame.height() == geometry.height &&
        screen.frame.minX() == geometry.x)
      return screen;
  }
  return std::nullopt;
}

GtkWindowHost::~GtkWindowHost() {
  WindowHost::install(earlier_);
  if (GdkDisplay* display = gdk_display_get_default(); display && monitorsHandler_)
    g_signal_handler_disconnect(gdk_display_get_monitors(display), monitorsHandler_);
  if (xeventHandler_) g_signal_handler_disconnect(gdk_display_get_default(), xeventHandler_);
  if (coverageCheck_) g_source_remove(coverageCheck_);
  if (screens_) screens_->removeObserver(screensToken_);
  for (auto& [model, entry] : entries_) close(*entry);
}

void GtkWindowHost::close(Entry& e) {
  g_signal_handlers_disconnect_by_data(e.window, &e);
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(e.window))) g_signal_handlers_disconnect_by_data(surface, &e);
  e.buttons.reset();
  e.view.reset();
  e.bar.reset();
  gtk_window_destroy(GTK_WINDOW(e.window));
}

bool GtkWindowHost::canPlaceWindows() { return isX11(); }

GtkWidget* GtkWindowHost::nativeWindow(const Window& window) const {
  const auto found = entries_.find(&window);
  return found == entries_.end() ? nullptr : found->second->window;
}

GtkViewWidget* GtkWindowHost::viewWidget(const Window& window) const {
  const auto found = entries_.find(&window);
  return found == entries_.end() ? nullptr : found->second->view.get();
}

GtkWindowHost::Entry& GtkWindowHost::entry(Window& window) {
  auto& slot = entries_[&window];
  if (slot) return *slot;
  slot = std::make_unique<Entry>();
  Entry& e = *slot;
  e.model = &window;
  e.host = this;
  e.window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(e.window), window.title().c_str());
  const Rect content = window.contentRect();
  gtk_window_set_default_size(GTK_WINDOW(e.window), std::max(1, int(std::lround(content.width()))),
                              std::max(1, int(std::lround(content.height()))));
  e.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_window_set_child(GTK_WINDOW(e.window), e.box);
  applyStyle(e);
  attachContent(e);
  attachMenu(e);
  if (window.styleMask() & WindowStyle::fullScreen) applyFullScreen(e);

  g_signal_connect(e.window, "close-request", callback([](GtkWindow*, gpointer data) -> gboolean {
                     // The model decides: its close orders the window out, and the host hides it.
                     static_cast<Entry*>(data)->model->close();
                     return TRUE;
                   }),
                   &e);
  e.activeHandler = g_signal_connect(
      e.window, "notify::is-active", callback([](GObject* object, GParamSpec*, gpointer data) {
        auto& e = *static_cast<Entry*>(data);
        e.fromDesktop = true;
        if (gtk_window_is_active(GTK_WINDOW(object))) {
          e.model->makeKeyWindow();
        } else {
          resignKeyOf(*e.model);
        }
        e.fromDesktop = false;
      }),
      &e);
  g_signal_connect(e.window, "realize", callback([](GtkWidget* widget, gpointer data) {
                     auto& e = *static_cast<Entry*>(data);
                     GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
                     // The desktop unmaps windows it does not show (another workspace, minimised).
                     g_signal_connect(surface, "notify::mapped", callback([](GObject*, GParamSpec*, gpointer data) {
                                        auto& e = *static_cast<Entry*>(data);
                                        e.host->updateCovered(e);
                                      }),
                                      &e);
                     e.stateHandler = g_signal_connect(
                         surface, "notify::state", callback([](GObject* object, GParamSpec*, gpointer data) {
                           auto& e = *static_cast<Entry*>(data);
                           const GdkToplevelState state = gdk_toplevel_get_state(GDK_TOPLEVEL(object));
                           followDesktopFullScreen(e, state & GDK_TOPLEVEL_STATE_FULLSCREEN);
                           // Maximised or given its size back by the desktop (its own title bar, a shortcut).
                           if (bool(state & GDK_TOPLEVEL_STATE_MAXIMIZED) != e.model->isZoomed()) {
                             e.fromDesktop = true;
                             e.model->performZoom();
                             e.fromDesktop = false;
                           }
                           const bool minimized = state & GDK_TOPLEVEL_STATE_MINIMIZED;
                           if (minimized == e.model->isMiniaturized()) return;
                           e.fromDesktop = true;
                           if (minimized) {
                             e.model->miniaturize();
                           } else {
                             e.model->deminiaturize();
                           }
                           e.fromDesktop = false;
                         }),
                         &e);
                   }),
                   &e);
  return e;
}

void GtkWindowHost::applyStyle(Entry& e) {
  const WindowStyleMask mask = e.model->styleMask();
  const bool titled = (mask & WindowStyle::titled) != 0 && (mask & WindowStyle::fullSizeContentView) == 0;
  // A full-size content view draws its own title area (the unified title bar of the views).
  gtk_window_set_decorated(GTK_WINDOW(e.window), titled);
  gtk_window_set_resizable(GTK_WINDOW(e.window), (mask & WindowStyle::resizable) != 0);
  gtk_window_set_deletable(GTK_WINDOW(e.window), (mask & WindowStyle::closable) != 0);
  applyWindowButtons(e);
}

void GtkWindowHost::applyLevel(Entry& e) {
  if (isX11()) setKeptAbove(e.window, e.model->level() > WindowLevels::normal);
}

void GtkWindowHost::applyFrame(Entry& e) {
  e.applied = e.model->frame();
  const Rect content = e.model->contentRect();
  const int width = std::max(1, int(std::lround(content.width())));
  const int height = std::max(1, int(std::lround(content.height())));
  gtk_window_set_default_size(GTK_WINDOW(e.window), width, height);
  if (!isX11()) return;
  const ::Window xid = xidOf(e.window);
  if (!xid) return;
  // The model's origin is the frame's lower-left corner, y up; X's is the top-left, y down.
  const Rect frame = e.model->frame();
  const int x = int(std::lround(frame.minX()));
  const int y = int(std::lround(desktopHeight() - frame.maxY()));
  XMoveWindow(xDisplay(), xid, x, y);
  XFlush(xDisplay());
  e.placedX = x;
  e.placedY = y;
  e.placingUntil = g_get_monotonic_time() + 500 * 1000;
}

void GtkWindowHost::attachContent(Entry& e) {
  // New content gets its buttons measured again (none when it is no hosting view).
  if (e.buttons && e.buttons->isShown()) e.model->setStandardButtonPlaces(std::nullopt);
  e.buttons.reset();
  e.view.reset();
  auto* hosting = dynamic_cast<HostingView*>(e.model->contentView());
  if (!hosting) return;
  e.view = std::make_unique<GtkViewWidget>(hosting->session());
  e.view->setBackground(e.model->backgroundColor());
  e.view->setHostWindow(ui::WindowId(e.model->windowNumber()));
  Window* model = e.model;
  Entry* raw = &e;
  // Pointer events take the model's way: the window's dispatch (which makes it key, holds back a first click,
  // lets a draggable panel move) reaches the hosting view, which feeds the session.
  e.view->setPointerHandler([model](const GtkViewWidget::PointerEvent& event) {
    Pointer::moveTo(screenPoint(*model, event.point));
    EventType type = EventType::mouseMoved;
    switch (event.kind) {
      case GtkViewWidget::PointerEvent::Kind::down:
        type = EventType::leftMouseDown;
        break;
      case GtkViewWidget::PointerEvent::Kind::dragged:
        type = EventType::leftMouseDragged;
        break;
      case GtkViewWidget::PointerEvent::Kind::up:
        type = EventType::leftMouseUp;
        break;
      case GtkViewWidget::PointerEvent::Kind::moved:
        break;
    }
    const auto made = Event::mouseEvent({.type = type,
                                         .locationInWindow = {event.point.x, model->contentRect().height() - event.point.y},
                                         .modifierFlags = eventFlags(event.modifiers),
                                         .timestamp = double(g_get_monotonic_time()) / 1e6,
                                         .windowNumber = model->windowNumber(),
                                         .eventNumber = 0,
                                         .clickCount = event.clickCount,
                                         .pressure = type == EventType::leftMouseUp ? 0.0f : 1.0f});
    if (made) model->sendEvent(*made);
  });
  e.view->setUnhandledKeyHandler([model, hosting](const std::string& key, ui::KeyModifiers modifiers) {
    // A field keeps the keys that follow a click into it.
    if (hosting->session().wantsTextInput()) model->makeFirstResponder(hosting);
    if (key == "escape") {
      model->cancelOperation(std::any(model));
      return true;
    }
    Application* application = Application::shared();
    return application && application->performKeyEquivalent(key, keyMask(modifiers));
  });
  e.view->setResizeHandler([raw](Size size) {
    const Rect content = raw->model->contentRect();
    if (content.width() == size.width && content.height() == size.height) return;
    raw->fromDesktop = true;
    raw->model->setContentSize(size);
    raw->fromDesktop = false;
    // The model keeps its lower-left corner, X the top-left one: the desktop's place, read before the new size
    // was known, is read again with it (full screen and its end move and resize at once).
    if (isX11()) raw->host->followDesktopMove(*raw);
  });
  e.buttons = std::make_unique<GtkWindowButtons>(*e.model, e.view->widget());
  gtk_box_append(GTK_BOX(e.box), e.buttons->widget());
  applyWindowButtons(e);
}

void GtkWindowHost::attachMenu(Entry& e) {
  e.bar.reset();
  if (!mainMenu_ || !e.model->canBecomeMain()) return;
  e.bar = std::make_unique<GtkMenuBar>(mainMenu_);
  gtk_box_prepend(GTK_BOX(e.box), e.bar->widget());
  e.bar->insertActions(e.window);
}

void GtkWindowHost::mainMenuChanged(const std::shared_ptr<Menu>& menu) {
  mainMenu_ = menu;
  for (auto& [model, e] : entries_) attachMenu(*e);
}

GtkMenuBar* GtkWindowHost::menuBar(const Window& window) const {
  const auto found = entries_.find(&window);
  return found == entries_.end() ? nullptr : found->second->bar.get();
}

void GtkWindowHost::windowShown(Window& window) {
  Entry& e = entry(window);
  desktopChanged();
  if (gtk_widget_get_visible(e.window) && !window.isMiniaturized()) return;
  gtk_widget_realize(e.window);
  applyLevel(e);
  applyFrame(e);
  gtk_window_present(GTK_WINDOW(e.window));
  // Placed again once mapped: some window managers place a new window themselves.
  applyFrame(e);
  window.setScreen(screenOf(e.window));
  if (e.view) gtk_widget_grab_focus(e.view->widget());
}

void GtkWindowHost::windowOrderedOut(Window& window) {
  const auto found = entries_.find(&window);
  if (found != entries_.end()) gtk_widget_set_visible(found->second->window, FALSE);
  desktopChanged();
}

void GtkWindowHost::windowMiniaturized(Window& window) {
  desktopChanged();
  const auto found = entries_.find(&window);
  if (found == entries_.end() || found->second->fromDesktop) return;
  gtk_window_minimize(GTK_WINDOW(found->second->window));
}

void GtkWindowHost::windowFrameChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found == entries_.end() || found->second->fromDesktop) return;
  // Only the compositor moves windows on Wayland: a window the model moves while the button is held (a panel
  // dragged by its background) is handed to the compositor's move for the rest of the press.
  const Rect& before = found->second->applied;
  const Rect& now = window.frame();
  if (!isX11() && found->second->view && now.size == before.size && !(now.origin == before.origin))
    found->second->view->beginWindowMove();
  applyFrame(*found->second);
}

void GtkWindowHost::windowBecameKey(Window& window) {
  desktopChanged();
  const auto found = entries_.find(&window);
  if (found == entries_.end() || found->second->fromDesktop) return;
  if (window.isVisible() && !gtk_window_is_active(GTK_WINDOW(found->second->window)))
    gtk_window_present(GTK_WINDOW(found->second->window));
}

void GtkWindowHost::windowTitleChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found != entries_.end()) gtk_window_set_title(GTK_WINDOW(found->second->window), window.title().c_str());
}

void GtkWindowHost::windowLevelChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found != entries_.end()) applyLevel(*found->second);
}

void GtkWindowHost::windowStyleChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found != entries_.end()) applyStyle(*found->second);
}

void GtkWindowHost::windowContentChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found != entries_.end()) attachContent(*found->second);
}

void GtkWindowHost::cursorChanged(const CursorStack& stack) {
  for (auto& [model, e] : entries_)
    if (e->view) gtk_widget_set_cursor_from_name(e->view->widget(), cursorName(stack.current()));
}

void GtkWindowHost::windowDestroyed(Window& window) {
  const auto found = entries_.find(&window);
  if (found == entries_.end()) return;
  close(*found->second);
  entries_.erase(found);
}

}  // namespace platform::shell::gtk

namespace platform::shell::gtk {

void GtkWindowHost::desktopChanged() {
  signals_->changed();
  for (auto& [model, e] : entries_)
    if (e->view) e->view->hostedLayersChanged();
}

void GtkWindowHost::updateCovered(Entry& e) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(e.window));
  const bool covered = e.obscured || !surface || !gdk_surface_get_mapped(surface);
  const bool wasOccluded = e.model->isOccluded();
  e.fromDesktop = true;
  e.model->setCovered(covered);
  e.fromDesktop = false;
  if (e.model->isOccluded() != wasOccluded) desktopChanged();
}

void GtkWindowHost::watchScreenSleep(std::shared_ptr<ui::ScreenSleepProvider> screens) {
  if (screens_) screens_->removeObserver(screensToken_);
  screens_ = std::move(screens);
  if (screens_) screensToken_ = screens_->addObserver([this](bool) { desktopChanged(); });
}

void GtkWindowHost::checkCoverageSoon() {
  if (coverageCheck_) return;
  // Once for a burst of changes (a window dragged across the desktop sends many).
  coverageCheck_ = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* host = static_cast<GtkWindowHost*>(data);
        host->coverageCheck_ = 0;
        host->checkCoverage();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkWindowHost::checkCoverage() {
  // Windows of other programs come and go while the host looks at them: a window gone is no error.
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdkDisplay);
  checkCoverageTrapped();
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

void GtkWindowHost::checkCoverageTrapped() {
  ::Display* display = xDisplay();
  const ::Window rootWindow = DefaultRootWindow(display);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, rootWindow, &root, &parent, &children, &count)) return;
  // The desktop's windows bottom to top, with the part each covers; menus, tooltips and other override-redirect
  // windows pass over others only for a moment and count for nothing.
  struct Shown {
    ::Window window;
    XRectangle area;
  };
  std::vector<Shown> shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, children[i], &a)) continue;
    if (a.map_state != IsViewable || a.c_class != InputOutput || a.override_redirect) continue;
    shown.push_back({children[i],
                     {short(a.x), short(a.y), static_cast<unsigned short>(a.width + 2 * a.border_width),
                      static_cast<unsigned short>(a.height + 2 * a.border_width)}});
  }
  if (children) XFree(children);
  for (auto& [model, e] : entries_) {
    const ::Window xid = xidOf(e->window);
    if (!xid) continue;
    // Its top-level ancestor: the window manager's frame around it, or itself.
    ::Window top = xid;
    for (;;) {
      ::Window r = 0, up = 0, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(display, top, &r, &up, &kids, &n)) break;
      if (kids) XFree(kids);
      if (up == rootWindow || up == 0) break;
      top = up;
    }
    const auto at = std::find_if(shown.begin(), shown.end(), [top](const Shown& s) { return s.window == top; });
    bool obscured = false;
    if (at != shown.end()) {
      int x = 0, y = 0;
      ::Window child = 0;
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, xid, &a) &&
          XTranslateCoordinates(display, xid, rootWindow, 0, 0, &x, &y, &child)) {
        Region left = XCreateRegion();
        XRectangle own{short(x), short(y), static_cast<unsigned short>(a.width), static_cast<unsigned short>(a.height)};
        XUnionRectWithRegion(&own, left, left);
        for (auto above = at + 1; above != shown.end(); ++above) {
          Region over = XCreateRegion();
          XUnionRectWithRegion(&above->area, over, over);
          XSubtractRegion(left, over, left);
          XDestroyRegion(over);
        }
        obscured = XEmptyRegion(left);
        XDestroyRegion(left);
      }
    }
    if (obscured != e->obscured) {
      e->obscured = obscured;
      updateCovered(*e);
    }
  }
}

GtkWindowHost::Entry* GtkWindowHost::entryOf(unsigned long xid) {
  for (auto& [model, e] : entries_)
    if (xidOf(e->window) == xid) return e.get();
  return nullptr;
}

void GtkWindowHost::followDesktopMove(Entry& e) {
  if (!gtk_widget_get_mapped(e.window)) return;
  ::Display* display = xDisplay();
  const ::Window xid = xidOf(e.window);
  int x = 0, y = 0;
  ::Window child = 0;
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdkDisplay);
  const bool placed = XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  if (!placed) return;
  // The host places the window manager's frame where the model's frame says; its decorations lie around the
  // window.
  long left = 0, top = 0;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, xid, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count == 4) {
      left = reinterpret_cast<long*>(data)[0];
      top = reinterpret_cast<long*>(data)[2];
    }
    XFree(data);
  }
  if (g_get_monotonic_time() < e.placingUntil) {
    if (x - left == e.placedX && y - top == e.placedY) e.placingUntil = 0;
    return;
  }
  const Rect frame = e.model->frame();
  const Point origin{double(x - left), desktopHeight() - double(y - top) - frame.height()};
  if (std::abs(origin.x - frame.minX()) < 1 && std::abs(origin.y - frame.minY()) < 1) return;
  e.fromDesktop = true;
  e.model->setFrameOrigin(origin);
  e.fromDesktop = false;
}

void GtkWindowHost::windowDragRequested(Window& window) {
  const auto found = entries_.find(&window);
  if (found != entries_.end() && found->second->view) found->second->view->beginWindowMove();
}

void GtkWindowHost::applicationHiddenChanged(Application& application) {
  for (auto& [model, e] : entries_) {
    if (application.isHidden()) {
      e->hiddenWithApplication = gtk_widget_get_visible(e->window);
      if (e->hiddenWithApplication) gtk_widget_set_visible(e->window, FALSE);
    } else if (e->hiddenWithApplication) {
      e->hiddenWithApplication = false;
      gtk_window_present(GTK_WINDOW(e->window));
    }
  }
  desktopChanged();
}

}  // namespace platform::shell::gtk

namespace platform::shell::gtk {

void GtkWindowHost::applyWindowButtons(Entry& e) {
  if (!e.buttons) return;
  const Window& window = *e.model;
  const WindowStyleMask mask = window.styleMask();
  // Only the desktop's own title bar is gone: a borderless window or panel has no buttons either way.
  e.buttons->setShown((mask & WindowStyle::titled) != 0 && (mask & WindowStyle::fullSizeContentView) != 0 &&
                      (mask & WindowStyle::fullScreen) == 0);
}

GtkWindowButtons* GtkWindowHost::windowButtons(const Window& window) const {
  const auto found = entries_.find(&window);
  if (found == entries_.end() || !found->second->buttons || !found->second->buttons->isShown()) return nullptr;
  return found->second->buttons.get();
}

void GtkWindowHost::windowZoomChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found == entries_.end() || found->second->fromDesktop) return;
  if (window.isZoomed()) {
    gtk_window_maximize(GTK_WINDOW(found->second->window));
  } else {
    gtk_window_unmaximize(GTK_WINDOW(found->second->window));
  }
}

std::optional<std::string> GtkWindowHost::titlebarDoubleClickAction() const {
  return GtkWindowButtons::doubleClickAction();
}

void GtkWindowHost::windowFullScreenChanged(Window& window) {
  const auto found = entries_.find(&window);
  if (found == entries_.end()) return;
  applyWindowButtons(*found->second);
  if (!found->second->fromDesktop) applyFullScreen(*found->second);
}

void GtkWindowHost::applyFullScreen(Entry& e) {
  const bool fullScreen = (e.model->styleMask() & WindowStyle::fullScreen) != 0;
  // A window already as asked reports nothing more to wait for.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(e.window));
  const bool already =
      surface && bool(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_FULLSCREEN) == fullScreen;
  e.askedFullScreen = already ? std::nullopt : std::optional<bool>(fullScreen);
  if (fullScreen) {
    gtk_window_fullscreen(GTK_WINDOW(e.window));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(e.window));
  }
}

void GtkWindowHost::followDesktopFullScreen(Entry& e, bool fullScreen) {
  if (e.askedFullScreen) {
    if (*e.askedFullScreen != fullScreen) return;
    e.askedFullScreen.reset();
  }
  if (fullScreen == ((e.model->styleMask() & WindowStyle::fullScreen) != 0)) return;
  e.fromDesktop = true;
  e.model->toggleFullScreen();
  e.fromDesktop = false;
}

}  // namespace platform::shell::gtk
