#pragma once
// Low power as Linux reports it: the ACPI platform profile (normally /sys/firmware/acpi/platform_profile) reads
// "low-power". A missing or unreadable file means no low power mode. Each question reads the file afresh. The
// kernel posts no notification a process can wait on without a thread, so refresh() reads it and notifies the
// observers when the state changed since the last refresh; the owner calls it when it wants them told.
#include <string>

#include "Platform/UI/LowPowerProvider.h"

namespace platform::ui {

class PlatformProfileLowPowerProvider : public LowPowerProvider {
 public:
  explicit PlatformProfileLowPowerProvider(std::string path = "/sys/firmware/acpi/platform_profile");

  bool isLowPowerEnabled() const override { return read(); }
  ObserverToken addObserver(std::function<void()> handler) override { return observers_.add(std::move(handler)); }
  void removeObserver(ObserverToken token) override { observers_.remove(token); }

  void refresh();
  // The profile names a low power mode: "low-power", with surrounding white space ignored.
  static bool isLowPowerProfile(const std::string& contents);

 private:
  bool read() const;
  std::string path_;
  bool enabled_ = false;
  ObserverList<> observers_;
};

}  // namespace platform::ui
