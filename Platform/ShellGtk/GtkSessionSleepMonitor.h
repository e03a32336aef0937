#pragma once
// Tells when the displays go dark and come back, from the session over D-Bus: the screensaver's ActiveChanged
// signal (org.freedesktop.ScreenSaver and org.gnome.ScreenSaver on the session bus) and the login manager's
// PrepareForSleep (org.freedesktop.login1 on the system bus). The displays count as asleep while the
// screensaver is active or the machine is going to sleep; observers hear each change of that. Only the named
// services are listened to, so another program on the bus cannot put the views to sleep by sending the same
// signal. A bus that cannot be reached is left out; the others still count. Signals arrive on the GLib main loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ObserverList.h"
#include "Platform/UI/ScreenSleepProvider.h"

typedef struct _GDBusConnection GDBusConnection;

namespace platform::shell::gtk {

class GtkSessionSleepMonitor final : public ui::ScreenSleepProvider {
 public:
  struct Buses {
    // D-Bus addresses; none: the session's (from the environment, or the user's runtime folder) and the
    // system's own.
    std::optional<std::string> session;
    std::optional<std::string> system;
  };
  explicit GtkSessionSleepMonitor(Buses buses = {});
  ~GtkSessionSleepMonitor() override;
  GtkSessionSleepMonitor(const GtkSessionSleepMonitor&) = delete;
  GtkSessionSleepMonitor& operator=(const GtkSessionSleepMonitor&) = delete;

  ui::ObserverToken addObserver(std::function<void(bool asleep)> handler) override {
    return observers_.add(std::move(handler));
  }
  void removeObserver(ui::ObserverToken token) override { observers_.remove(token); }

  bool isAsleep() const { return screensaverActive_ || preparingForSleep_; }
  // Whether each bus was reached.
  bool listensToSession() const { return session_ != nullptr; }
  bool listensToSystem() const { return system_ != nullptr; }

 private:
  static GDBusConnection* connect(const std::optional<std::string>& address, bool system);
  void subscribe(GDBusConnection* connection, const char* sender, const char* interface, const char* member,
                 const char* path);
  void set(bool& flag, bool value);
  GDBusConnection* session_ = nullptr;
  GDBusConnection* system_ = nullptr;
  struct Subscription {
    GDBusConnection* connection;
    unsigned id;
  };
  std::vector<Subscription> subscriptions_;
  bool screensaverActive_ = false;
  bool preparingForSleep_ = false;
  ui::ObserverList<bool> observers_;
};

}  // namespace platform::shell::gtk
