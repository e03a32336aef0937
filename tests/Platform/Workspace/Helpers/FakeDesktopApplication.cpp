// A stand-in for a sibling application on the session bus: a GApplication with the identifier given
// as its argument. It prints "ready <bus address>" once it owns its name, then "activated" for every
// activation request it gets, and quits when its standard input closes (or after a minute).
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>

namespace {

int activations = 0;

void onActivate(GApplication*, gpointer) {
  // The primary instance activates itself once when it starts.
  if (activations++ == 0) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("ready %s\n", address != nullptr ? address : "");
  } else {
    std::printf("activated\n");
  }
  std::fflush(stdout);
}

gboolean onInputClosed(gint, GIOCondition, gpointer application) {
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_REMOVE;
}

gboolean onTimeout(gpointer application) {
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !g_application_id_is_valid(argv[1])) return 2;
  GApplication* application = g_application_new(argv[1], G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application, "activate", G_CALLBACK(onActivate), nullptr);
  g_application_hold(application);
  g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR | G_IO_IN), onInputClosed, application);
  g_timeout_add_seconds(60, onTimeout, application);
  char* arguments[] = {argv[0], nullptr};
  const int status = g_application_run(application, 1, arguments);
  g_object_unref(application);
  return status;
}
