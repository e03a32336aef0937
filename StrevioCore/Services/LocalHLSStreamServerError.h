#pragma once
// Why the loopback server could not start or could not give a session's playlist address.
#include <stdexcept>
#include <string>

namespace strevio {

class LocalHLSStreamServerError : public std::runtime_error {
 public:
  enum class Kind {
    listenerFailed,  // the listener could not be opened on 127.0.0.1
    badURL,          // the session identifier cannot be part of a URL
  };

  static LocalHLSStreamServerError listenerFailed(const std::string& cause);
  static LocalHLSStreamServerError badURL(const std::string& text);

  Kind kind() const { return kind_; }

 private:
  LocalHLSStreamServerError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace strevio
