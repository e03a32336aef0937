#pragma once
// A Secret Service of the test's own: a private session bus (dbus-daemon) with gnome-keyring-daemon's
// secrets component, its login keyring unlocked with a test password, in a temporary folder. Started once
// per test process and stopped when the process ends; DBUS_SESSION_BUS_ADDRESS points at it from then on,
// so nothing reaches the desktop session of whoever runs the tests.
#include <string>

namespace strevio::test {

class PrivateSecretService {
 public:
  // The running service; see skipReason().
  static PrivateSecretService& shared();

  // Why there is no service (a program missing, a start that failed); empty when it runs.
  const std::string& skipReason() const { return skipReason_; }
  const std::string& busAddress() const { return address_; }
  // The keyring's login collection locked and unlocked again, as the desktop would.
  bool lockLogin() const;
  bool unlockLogin() const;
  // Stops or continues the keyring daemon, as a hung desktop service would behave.
  void pauseKeyring(bool paused) const;

  ~PrivateSecretService();

 private:
  PrivateSecretService();
  void start();
  std::string root_;
  std::string address_;
  std::string skipReason_;
  int busPid_ = -1;
  int keyringPid_ = -1;
};

}  // namespace strevio::test

// The first statement of a test that needs the service.
#define STREVIO_REQUIRE_SECRET_SERVICE()                                                      \
  do {                                                                                        \
    const auto& strevioService = ::strevio::test::PrivateSecretService::shared();             \
    if (!strevioService.skipReason().empty()) GTEST_SKIP() << strevioService.skipReason();    \
  } while (false)
