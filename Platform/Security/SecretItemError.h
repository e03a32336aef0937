#pragma once
// A keychain operation that failed, with the keychain's status code (OSStatus-style) so that callers can
// keep its meaning. The message names the cause and never a secret.
#include <stdexcept>
#include <string>

namespace platform {

class SecretItemError : public std::runtime_error {
 public:
  static constexpr int ioError = -36;
  static constexpr int invalidParameter = -50;
  static constexpr int userCanceled = -128;
  static constexpr int notAvailable = -25291;
  static constexpr int interactionNotAllowed = -25308;
  static constexpr int decodeError = -26275;

  SecretItemError(int status, std::string message) : std::runtime_error(std::move(message)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace platform
