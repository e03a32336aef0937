#pragma once
// A loopback listener that could not be opened, bound or put to listening; carries the system's error.
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {

class LoopbackListenerError : public std::runtime_error {
 public:
  LoopbackListenerError(std::string step, std::error_code error);
  // "open", "bind" or "listen".
  const std::string& step() const { return step_; }
  const std::error_code& error() const { return error_; }

 private:
  std::string step_;
  std::error_code error_;
};

}  // namespace platform
