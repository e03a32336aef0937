/*
 * Listens on D-Bus for the screensaver turning on or off and for the machine about to sleep or
 * waking, and tells observers when the combined state changes. The constructor opens one
 * connection to the session bus and one to the system bus, and subscribes on those it got. Each
 * signal ends in set(), which changes one flag and compares isAsleep() before and after. A bus
 * that cannot be reached only means its signals are not heard.
 */
#include "Platform/ShellGtk/GtkSessionSleepMonitor.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>

namespace platform::shell::gtk {

namespace {

struct Signal {
  const char* sender;
  const char* interface;
  const char* member;
  const char* path;
};

// The same service name is listed with two object paths, as desktops differ in where they put the
// object. Subscribing to a name nobody owns yet is allowed; its signals arrive once a service
// takes it.
constexpr Signal kScreensavers[] = {
    {"org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", "/ScreenSaver"},
    {"org.gnome.ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", "/org/gnome/ScreenSaver"},
};
constexpr Signal kSleep{"org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                        "/org/freedesktop/login1"};

}  // namespace

GtkSessionSleepMonitor::GtkSessionSleepMonitor(Buses buses)
    : session_(connect(buses.session, false)), system_(connect(buses.system, true)) {
  if (session_)
    for (const Signal& s : kScreensavers) subscribe(session_, s.sender, s.interface, s.member, s.path);
  if (system_) subscribe(system_, kSleep.sender, kSleep.interface, kSleep.member, kSleep.path);
}

GtkSessionSleepMonitor::~GtkSessionSleepMonitor() {
  // Unsubscribed before the connections close, as the handler holds a plain pointer to this
  // object. Ids count per connection, so each is kept with its own.
  for (const Subscription& s : subscriptions_) g_dbus_connection_signal_unsubscribe(s.connection, s.id);
  for (GDBusConnection* connection : {session_, system_})
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
}

// A given address comes first. Without one, the system bus is asked of GIO, and the session bus is
// looked for in DBUS_SESSION_BUS_ADDRESS, then under XDG_RUNTIME_DIR. Null means no connection,
// whatever the cause.
GDBusConnection* GtkSessionSleepMonitor::connect(const std::optional<std::string>& address, bool system) {
  // A connection of its own rather than the process's shared one, so the address given is the one used.
  std::string where;
  if (address) {
    where = *address;
  } else if (system) {
    gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!found) return nullptr;
    where = found;
    g_free(found);
  } else if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS"); session && *session) {
    where = session;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    // The session's bus where systemd puts it; never a bus started for the asking (GIO's autolaunch), which
    // would outlive the program.
    const std::string socket = std::string(runtime) + "/bus";
    if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return nullptr;
    // Characters such as a comma have a meaning in a D-Bus address, so the path is escaped. A
    // runtime directory of /run/user/1000 gives unix:path=/run/user/1000/bus.
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    where = std::string("unix:path=") + escaped;
    g_free(escaped);
  }
  if (where.empty()) return nullptr;
  GError* error = nullptr;
  // The message bus flag makes GDBus register with the bus, without which it would not route
  // signals here.
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(where.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  if (error) g_error_free(error);
  // With exit-on-close set, GDBus would end the process when the bus goes away.
  if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

void GtkSessionSleepMonitor::subscribe(GDBusConnection* connection, const char* sender, const char* interface,
                                       const char* member, const char* path) {
  const auto handler = +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                           GVariant* parameters, gpointer data) {
    auto* self = static_cast<GtkSessionSleepMonitor*>(data);
    // Arguments of another shape are ignored, since g_variant_get() needs a value that fits its
    // format string.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean value = FALSE;
    g_variant_get(parameters, "(b)", &value);
    // PrepareForSleep carries true before sleep and false after waking, and goes to its own flag.
    // The screensaver entries all share the other flag, so the latest of their signals counts.
    self->set(std::strcmp(member, kSleep.member) == 0 ? self->preparingForSleep_ : self->screensaverActive_,
              value != FALSE);
  };
  const unsigned id = g_dbus_connection_signal_subscribe(connection, sender, interface, member, path, nullptr,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, handler, this, nullptr);
  subscriptions_.push_back({connection, id});
}

// The state is read before the flag changes, so observers hear only of real turns: if
// ActiveChanged(true) arrives from two paths, the second leaves isAsleep() as it was and nobody is
// told.
void GtkSessionSleepMonitor::set(bool& flag, bool value) {
  const bool before = isAsleep();
  flag = value;
  if (isAsleep() != before) observers_.notify(isAsleep());
}

}  // namespace platform::shell::gtk
