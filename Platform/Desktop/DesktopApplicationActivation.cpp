/*
 * Asks a running application over the D-Bus session bus to come forward. activate() checks the
 * identifier and that a bus is there, opens a private connection, makes one blocking call and
 * reports whether a reply came. The release structs let unique_ptr free the GLib objects on each
 * way out.
 */
#include "Platform/Desktop/DesktopApplicationActivation.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace platform::DesktopApplicationActivation {
namespace {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFreeRelease {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
struct VariantRelease {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};

// Only a bus that is there already: GIO would otherwise try to start one for the call (X11 autolaunch).
bool sessionBusIsKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Without an address in the environment, the usual socket "bus" in the runtime folder is tried;
  // a relative folder is refused.
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

// Bus names may contain "-" but object paths may not, hence the underscore.
std::string objectPath(const std::string& applicationId) {
  std::string path = "/";
  for (const char c : applicationId) path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
  return path;
}

bool isUsableApplicationId(const std::string& applicationId) {
  return g_application_id_is_valid(applicationId.c_str()) == TRUE;
}

bool activate(const std::string& applicationId, std::chrono::milliseconds timeout) {
  if (!isUsableApplicationId(applicationId) || !sessionBusIsKnown()) return false;
  std::unique_ptr<gchar, GFreeRelease> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!address) return false;
  // A connection of its own, closed after the call: the process-wide one would keep whatever bus it
  // found first.
  std::unique_ptr<GDBusConnection, GObjectRelease> connection(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  if (!connection) return false;
  GVariantBuilder platformData;
  // The platform data is sent as an empty dictionary. g_variant_new() consumes the builder, so it
  // needs no clearing.
  g_variant_builder_init(&platformData, G_VARIANT_TYPE("a{sv}"));
  GError* raw = nullptr;
  const std::string path = objectPath(applicationId);
  // No auto-start: only a running application is asked.
  std::unique_ptr<GVariant, VariantRelease> reply(
      g_dbus_connection_call_sync(connection.get(), applicationId.c_str(), path.c_str(), "org.freedesktop.Application",
                                  "Activate", g_variant_new("(a{sv})", &platformData), nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(timeout.count()), nullptr, &raw));
  // Takes ownership of the error so that it is freed; after a success it is null and the deleter
  // does not run.
  std::unique_ptr<GError, GErrorRelease> error(raw);
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  // GIO returns null for an error or a timeout, so the reply's contents do not matter.
  return reply != nullptr;
}

}  // namespace platform::DesktopApplicationActivation
