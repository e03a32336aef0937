/*
 * Opens a sheet window or a popover over a presenting widget, keeps it at its content's size and
 * takes it down again. The constructor builds a session, then a widget over it, measures the
 * content and only then makes the surface. Later rebuilds of the content come back through the
 * rebuilt handler, which measures again and, if the change began here, has the presenter rebuild
 * too. Requests to close go through spec_.dismiss, while the surface itself goes only in the
 * destructor, whose order mirrors the construction.
 */
#include "Platform/ShellGtk/GtkPresentation.h"

#include <gtk/gtk.h>

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "Platform/ShellGtk/GtkPresentationController.h"
#include "Platform/ShellGtk/GtkSignal.h"
#include "Platform/ShellGtk/GtkViewWidget.h"
#include "Platform/UI/ViewLayout.h"

namespace platform::shell::gtk {

namespace {

// A presentation never grows past this part of its monitor: a sheet must leave its window's title in sight.
constexpr double kMonitorShare = 0.9;

// Leading becomes GTK_POS_RIGHT in a right-to-left layout and GTK_POS_LEFT otherwise. Bottom
// leaves the switch, so the last return also serves a value outside the enum.
GtkPositionType positionOf(ui::Presentation::Edge edge, ui::LayoutDirection direction) {
  const bool rightToLeft = direction == ui::LayoutDirection::rightToLeft;
  switch (edge) {
    case ui::Presentation::Edge::top:
      return GTK_POS_TOP;
    case ui::Presentation::Edge::leading:
      return rightToLeft ? GTK_POS_RIGHT : GTK_POS_LEFT;
    case ui::Presentation::Edge::trailing:
      return rightToLeft ? GTK_POS_LEFT : GTK_POS_RIGHT;
    case ui::Presentation::Edge::bottom:
      break;
  }
  return GTK_POS_BOTTOM;
}

// Rounds outwards so the whole frame is covered: from 10.4 to 20.2 gives x 10 and width 21 - 10 =
// 11. An empty frame still gets one pixel each way, so there is something to point at.
GdkRectangle rectangleOf(Rect frame) {
  const int x = int(std::floor(frame.minX())), y = int(std::floor(frame.minY()));
  return {x, y, std::max(1, int(std::ceil(frame.maxX())) - x), std::max(1, int(std::ceil(frame.maxY())) - y)};
}

// The monitor the widget is on, or none before its window is shown.
std::optional<GdkRectangle> monitorOf(GtkWidget* widget) {
  GtkNative* native = gtk_widget_get_native(widget);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gtk_widget_get_display(widget), surface);
  if (!monitor) return std::nullopt;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  return geometry;
}

// The popover's frame and arrow in the colour under the content, so that the content seems to fill the popover
// (the theme's light frame would ring the suite's dark surfaces). One style sheet per colour, for the display.
void groundPopover(GtkWidget* popover, GraphicsColor color) {
  // Channels are clamped before scaling, so each fits two hex digits in the class name: 1.0, 0.5
  // and 0 become 255, 128 and 0, and the name ends in ff8000.
  const auto channel = [](double value) { return int(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
  const int red = channel(color.red), green = channel(color.green), blue = channel(color.blue);
  char name[32];
  std::snprintf(name, sizeof name, "strevio-ground-%02x%02x%02x", red, green, blue);
  static std::set<std::string> styled;
  // insert() reports true only for a colour not seen before, so opening popovers again and again
  // does not pile up providers on the display.
  if (styled.insert(name).second) {
    char css[256];
    std::snprintf(css, sizeof css, "popover.%s > contents, popover.%s > arrow { background-color: rgb(%d,%d,%d); }",
                  name, name, red, green, blue);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1);
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(popover), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display holds its own reference, so the style sheet stays in force after this one is
    // released.
    g_object_unref(provider);
  }
  gtk_widget_add_css_class(popover, name);
}

}  // namespace

GtkPresentation::GtkPresentation(GtkViewWidget& presenter, Spec spec) : presenter_(presenter), spec_(std::move(spec)) {
  const ui::ViewInteractionSession& from = presenter_.session();
  // The session borrows the presenter's measurer, pasteboard and scheduler, so text measures alike
  // in both.
  session_ = std::make_unique<ui::ViewInteractionSession>(from.measurer(), from.pasteboard(), from.scheduler());
  // Reads spec_.content at each build rather than capturing the builder, so one replaced by
  // update() is used from the next rebuild on. No builder, or a null node, gives an empty view.
  session_->setContent([this] {
    const ui::ViewNodePtr node = spec_.content ? spec_.content() : nullptr;
    return node ? ui::View(node) : ui::View();
  });
  widget_ = std::make_unique<GtkViewWidget>(*session_);
  widget_->setBackground(presenter_.background());
  // Escape the content has no use for closes it, as it closes a dialog or a popover anywhere on the desktop.
  widget_->setUnhandledKeyHandler([this](const std::string& key, ui::KeyModifiers) {
    if (key != "escape") return false;
    spec_.dismiss();
    return true;
  });
  // The presenter is told only of rebuilds that began here. Passing on one the presenter caused
  // would make the two rebuild each other without end.
  widget_->presentations().setRebuiltHandler([this](bool own) {
    resize();
    if (own) presenter_.contentChanged();
  });
  // size_ starts at zero and a measured side is at least 1, so this first call always sets the
  // size request. There is no surface yet, so nothing is placed.
  resize();
  GtkWidget* area = widget_->widget();

  if (spec_.kind == ui::Presentation::Kind::sheet) {
    surface_ = gtk_window_new();
    GtkWindow* sheet = GTK_WINDOW(surface_);
    if (GtkRoot* root = gtk_widget_get_root(presenter_.widget()); root && GTK_IS_WINDOW(root)) {
      gtk_window_set_transient_for(sheet, GTK_WINDOW(root));
      if (const char* title = gtk_window_get_title(GTK_WINDOW(root))) gtk_window_set_title(sheet, title);
    }
    gtk_window_set_modal(sheet, TRUE);
    gtk_window_set_decorated(sheet, FALSE);
    gtk_window_set_resizable(sheet, FALSE);
    gtk_window_set_child(sheet, area);
    g_signal_connect(surface_, "close-request", callback([](GtkWindow*, gpointer data) -> gboolean {
                       // The model decides: the flag goes false, and the controller closes the window.
                       static_cast<GtkPresentation*>(data)->spec_.dismiss();
                       return TRUE;
                     }),
                     this);
    // Some window managers place a new window themselves: placed again once mapped.
    g_signal_connect(surface_, "map",
                     callback([](GtkWidget*, gpointer data) { static_cast<GtkPresentation*>(data)->placeSheet(); }),
                     this);
    // Realizing creates the surface that placeSheet() moves, so the sheet has a position before it
    // is first shown.
    gtk_widget_realize(surface_);
    placeSheet();
    gtk_window_present(sheet);
    placeSheet();
  } else {
    surface_ = gtk_popover_new();
    GtkPopover* popover = GTK_POPOVER(surface_);
    // A popover given its parent this way must be unparented by hand, which the destructor does.
    gtk_widget_set_parent(surface_, presenter_.widget());
    gtk_popover_set_child(popover, area);
    gtk_popover_set_autohide(popover, TRUE);
    // Comes before the popup, so the popover first appears in the content's colour.
    groundPopover(surface_, presenter_.background());
    gtk_popover_set_position(popover, positionOf(spec_.edge, spec_.direction));
    const GdkRectangle anchor = rectangleOf(spec_.anchor);
    gtk_popover_set_pointing_to(popover, &anchor);
    // By the time this arrives GTK has already hidden the popover; dismiss brings the model's flag
    // into line.
    g_signal_connect(surface_, "closed",
                     callback([](GtkPopover*, gpointer data) { static_cast<GtkPresentation*>(data)->spec_.dismiss(); }),
                     this);
    gtk_popover_popup(popover);
  }
  gtk_widget_grab_focus(area);
}

GtkPresentation::~GtkPresentation() {
  // Must come first: popping the popover down below emits "closed", which would otherwise call
  // dismiss and clear the model's flag although only the surface is going.
  g_signal_handlers_disconnect_by_data(surface_, this);
  // What this content presents closes first, while the widget it points from is still in place.
  widget_->presentations().closeAll();
  widget_->presentations().setRebuiltHandler(nullptr);
  if (spec_.kind == ui::Presentation::Kind::sheet) {
    // The content is taken out of the surface before widget_ is destroyed, and the surface goes
    // last, so neither is left holding the other.
    gtk_window_set_child(GTK_WINDOW(surface_), nullptr);
    widget_.reset();
    gtk_window_destroy(GTK_WINDOW(surface_));
  } else {
    gtk_popover_popdown(GTK_POPOVER(surface_));
    gtk_popover_set_child(GTK_POPOVER(surface_), nullptr);
    widget_.reset();
    gtk_widget_unparent(surface_);
  }
  // The widget refers to this session, so it goes only after the widget.
  session_.reset();
}

// The new builder is stored before presenterRebuilt(), so the rebuild that call asks for uses it.
// A popover is pointed again only when the anchor moved; a sheet ignores the anchor.
void GtkPresentation::update(Rect anchor, std::function<ui::ViewNodePtr()> content, bool rebuilt) {
  spec_.content = std::move(content);
  if (spec_.kind == ui::Presentation::Kind::popover && anchor != spec_.anchor) {
    const GdkRectangle rectangle = rectangleOf(anchor);
    gtk_popover_set_pointing_to(GTK_POPOVER(surface_), &rectangle);
  }
  spec_.anchor = anchor;
  if (rebuilt) widget_->presentations().presenterRebuilt();
}

void GtkPresentation::resize() {
  const ui::ViewNodePtr content = spec_.content ? spec_.content() : nullptr;
  // Measures a freshly built copy of the content, apart from the session's own tree, so the
  // builder runs here as well as in the session.
  Size ideal = content ? ui::ViewLayout(session_->measurer()).sizeThatFits(ui::View(content), ui::ProposedSize::ideal())
                       : Size{0, 0};
  // These bounds hold while the monitor is unknown.
  double maxWidth = 4096, maxHeight = 4096;
  if (const auto monitor = monitorOf(presenter_.widget())) {
    maxWidth = monitor->width * kMonitorShare;
    maxHeight = monitor->height * kMonitorShare;
  }
  // Rounds up so that content is not cut by a fraction, and gives an unbounded length the most
  // allowed. On a 1920 by 1080 monitor the bounds are 1728 and 972, so 300.2 by 2000 becomes 301
  // by 972.
  const auto clamp = [](double length, double most) {
    return std::isfinite(length) ? std::clamp(std::ceil(length), 1.0, most) : most;
  };
  ideal = {clamp(ideal.width, maxWidth), clamp(ideal.height, maxHeight)};
  if (ideal.width == size_.width && ideal.height == size_.height) return;
  size_ = ideal;
  if (widget_) {
    gtk_widget_set_size_request(widget_->widget(), int(size_.width), int(size_.height));
    // A sheet is centred by its width, so a new size needs a new position.
    if (surface_ && spec_.kind == ui::Presentation::Kind::sheet) placeSheet();
  }
}

// Moves the sheet's X window directly, as GTK 4 has no call for placing a toplevel. Returns
// without moving anything off X11 or while either surface is missing.
void GtkPresentation::placeSheet() {
  GdkDisplay* display = gtk_widget_get_display(surface_);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  GtkWidget* area = presenter_.widget();
  GtkNative* native = gtk_widget_get_native(area);
  GdkSurface* parent = native ? gtk_native_get_surface(native) : nullptr;
  GdkSurface* sheet = gtk_native_get_surface(GTK_NATIVE(surface_));
  if (!parent || !sheet || !GDK_IS_X11_SURFACE(parent) || !GDK_IS_X11_SURFACE(sheet)) return;
  double wx = 0, wy = 0, sx = 0, sy = 0;
  // The widget's origin is found within its native widget, then shifted by the offset between that
  // widget and its surface, since X knows only the surface's window. Xlib then turns the sum into
  // root coordinates.
  gtk_widget_translate_coordinates(area, GTK_WIDGET(native), 0, 0, &wx, &wy);
  gtk_native_get_surface_transform(native, &sx, &sy);
  ::Display* x = gdk_x11_display_get_xdisplay(display);
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(x, gdk_x11_surface_get_xid(parent), DefaultRootWindow(x), int(std::lround(wx + sx)),
                        int(std::lround(wy + sy)), &rootX, &rootY, &child);
  // At the top of the presenting widget, centred on it.
  const int left = rootX + int(std::lround((gtk_widget_get_width(area) - size_.width) / 2));
  XMoveWindow(x, gdk_x11_surface_get_xid(sheet), left, rootY);
  // Xlib buffers requests; flushing sends the move now rather than with some later request.
  XFlush(x);
}

}  // namespace platform::shell::gtk
