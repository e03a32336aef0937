#pragma once
// Finding what a view menu's popover shows on the X server: its items by title, and where they are on the screen,
// for tests that click them as a person would.
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"

namespace platform::shell::gtk {

// The popover's item (a model button) that shows the title, none when it shows none.
inline GtkWidget* popoverItem(GtkWidget* popover, const std::string& title) {
  std::function<GtkWidget*(GtkWidget*)> search = [&](GtkWidget* widget) -> GtkWidget* {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "text") && !GTK_IS_LABEL(widget) &&
        !GTK_IS_EDITABLE(widget)) {
      char* text = nullptr;
      g_object_get(widget, "text", &text, nullptr);
      const bool match = text && title == text;
      g_free(text);
      if (match) return widget;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      if (GtkWidget* found = search(child)) return found;
    return nullptr;
  };
  return popover ? search(popover) : nullptr;
}

// The X window of the popover's surface.
inline ::Window popoverWindow(GtkWidget* popover) {
  GdkSurface* surface = popover ? gtk_native_get_surface(GTK_NATIVE(popover)) : nullptr;
  return surface ? gdk_x11_surface_get_xid(surface) : 0;
}

// Where the widget of the popover is on the screen, from the popover's X window; none while it is not shown.
inline std::optional<Rect> onScreenInPopover(::Display* display, GtkWidget* popover, GtkWidget* widget) {
  graphene_rect_t bounds;
  if (!widget || !gtk_widget_get_mapped(widget) || !gtk_widget_compute_bounds(widget, popover, &bounds))
    return std::nullopt;
  double sx = 0, sy = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(popover), &sx, &sy);
  int rx = 0, ry = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, popoverWindow(popover), DefaultRootWindow(display),
                             int(std::lround(bounds.origin.x + sx)), int(std::lround(bounds.origin.y + sy)), &rx, &ry,
                             &child))
    return std::nullopt;
  return Rect{double(rx), double(ry), bounds.size.width, bounds.size.height};
}

}  // namespace platform::shell::gtk
