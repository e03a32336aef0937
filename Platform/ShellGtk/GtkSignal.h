#pragma once
// A GLib signal handler from a lambda without captures: the G_CALLBACK macro cannot take a lambda with commas in it.
// For the GTK sources of this area only (it needs GLib's headers).
#include <glib-object.h>

namespace platform::shell::gtk {

template <typename Lambda>
GCallback callback(Lambda lambda) {
  return reinterpret_cast<GCallback>(+lambda);
}

}  // namespace platform::shell::gtk
