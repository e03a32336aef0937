#pragma once
// Finding what a view menu's popover shows on the X server: its items by title, and where they are on the screen,
// for tests that click them as a person would.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Rect.h"
#include "tests/Platform/ShellGtk/SurfaceOnScreen.h"

namespace platform::shell::gtk {

// The popover's item (a model button) that shows the title, none when it shows none.
inline GtkWidget* popoverItem(GtkWidget* popover, const std::string& title) {
  std::function<GtkWidget*(GtkWidget*)> search = [&](GtkWidget* widget) -> GtkWidget* {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "text") && !GTK_IS_EDITABLE(widget)) {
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

// Where a shown widget is on the screen; none while it is not shown.
inline std::optional<Rect> screenFrame(::Display* display, GtkWidget* widget) {
  if (!widget || !gtk_widget_get_mapped(widget)) return std::nullopt;
  const Point origin = onScreenOf(display, widget, {0, 0});
  return Rect{origin.x, origin.y, double(gtk_widget_get_width(widget)), double(gtk_widget_get_height(widget))};
}

}  // namespace platform::shell::gtk
