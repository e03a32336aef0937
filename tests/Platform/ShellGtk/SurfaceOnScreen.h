#pragma once
// Where GTK widgets are on the X server, whatever surface shows them (a window or a popover), for the desktop tests
// that look at presented content.
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cmath>

#include "Platform/Foundation/Point.h"

namespace platform::shell::gtk {

// The X window of a window's or popover's surface; none before it is realized.
inline ::Window surfaceXid(GtkWidget* native) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(native));
  return surface ? gdk_x11_surface_get_xid(surface) : 0;
}

// Where a point of the widget (its points, top-left origin) is on the screen.
inline Point onScreenOf(::Display* display, GtkWidget* widget, Point inWidget) {
  GtkNative* native = gtk_widget_get_native(widget);
  double wx = 0, wy = 0, sx = 0, sy = 0;
  gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), inWidget.x, inWidget.y, &wx, &wy);
  gtk_native_get_surface_transform(native, &sx, &sy);
  int rx = 0, ry = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, surfaceXid(GTK_WIDGET(native)), DefaultRootWindow(display), int(std::lround(wx + sx)),
                        int(std::lround(wy + sy)), &rx, &ry, &child);
  return {double(rx), double(ry)};
}

inline bool isViewable(::Display* display, ::Window window) {
  XWindowAttributes attributes{};
  return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace platform::shell::gtk
