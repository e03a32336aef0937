#pragma once
// A message bus of the test's own (dbus-daemon with the session configuration), stopped when the object goes,
// and connections to it that own a service's name and send its signals, as the desktop's services do. Without
// dbus-daemon the address stays empty: the test skips.
#include <gio/gio.h>

#include <string>

namespace platform::shell::gtk {

class PrivateBus {
 public:
  PrivateBus() {
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address", nullptr};
    daemon_ = g_subprocess_newv(
        argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), nullptr);
    if (!daemon_) return;
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
    gsize length = 0;
    if (char* line = g_data_input_stream_read_line(lines, &length, nullptr, nullptr)) {
      address_ = line;
      g_free(line);
    }
    g_object_unref(lines);
  }
  ~PrivateBus() {
    if (!daemon_) return;
    g_subprocess_force_exit(daemon_);
    g_subprocess_wait(daemon_, nullptr, nullptr);
    g_object_unref(daemon_);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

  // A connection of its own to the bus, owning the name when one is given; none when either fails.
  GDBusConnection* connect(const char* name = nullptr) const {
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(address_.c_str(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, nullptr);
    if (!connection || !name) return connection;
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    guint32 result = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    if (result != 1) {  // the primary owner
      g_object_unref(connection);
      return nullptr;
    }
    return connection;
  }

  // Sends a signal with one boolean argument, as a service does.
  static void emit(GDBusConnection* connection, const char* path, const char* interface, const char* member,
                   bool value) {
    g_dbus_connection_emit_signal(connection, nullptr, path, interface, member, g_variant_new("(b)", value), nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }

 private:
  GSubprocess* daemon_ = nullptr;
  std::string address_;
};

}  // namespace platform::shell::gtk
