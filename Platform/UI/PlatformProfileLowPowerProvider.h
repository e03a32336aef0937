#pragma once
// Low power as Linux reports it: the ACPI platform profile (normally /sys/firmware/acpi/platform_profile) reads
// "low-power". A missing or unreadable file means no low power mode. Each question reads the file afresh. The
// kernel posts no notification a process can wait on without a thread, so refresh() reads it and notifies the
// observers when the state changed since the last refresh. Given a scheduler, the provider refreshes itself on it
// every interval while anyone observes it, so a change of the power profile reaches the observers.
#include <memory>
#include <string>

#include "Platform/UI/DelayedScheduler.h"
#include "Platform/UI/LowPowerProvider.h"

namespace platform::ui {

class PlatformProfileLowPowerProvider : public LowPowerProvider {
 public:
  static constexpr double defaultInterval = 5;

  explicit PlatformProfileLowPowerProvider(std::string path = "/sys/firmware/acpi/platform_profile",
                                           std::shared_ptr<DelayedScheduler> scheduler = nullptr,
                                           double interval = defaultInterval);

  bool isLowPowerEnabled() const override { return read(state_->path); }
  ObserverToken addObserver(std::function<void()> handler) override;
  void removeObserver(ObserverToken token) override { state_->observers.remove(token); }

  void refresh() { refresh(*state_); }
  // The profile names a low power mode: "low-power", with surrounding white space ignored.
  static bool isLowPowerProfile(const std::string& contents);

 private:
  // Shared with the scheduled refreshes, which hold it weakly: they end with the provider.
  struct State {
    std::string path;
    bool enabled = false;
    bool watching = false;
    ObserverList<> observers;
  };
  static bool read(const std::string& path);
  static void refresh(State& state);
  void watch();

  std::shared_ptr<State> state_;
  std::shared_ptr<DelayedScheduler> scheduler_;
  double interval_;
};

}  // namespace platform::ui
