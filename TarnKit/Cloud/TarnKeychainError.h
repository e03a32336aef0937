#pragma once
// A keychain change that failed, with the keychain's status code (OSStatus-style). Its text names
// the cause and never the secret.
#include <stdexcept>
#include <string>

namespace tarn {

class TarnKeychainError : public std::runtime_error {
 public:
  TarnKeychainError(int status, std::string message) : std::runtime_error(std::move(message)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace tarn
