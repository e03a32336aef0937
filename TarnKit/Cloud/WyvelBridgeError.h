#pragma once
// A failure of the agent browser bridge: the domain "WyvelBridge", a code (401 no token, 400 bad
// endpoint path, 502 no HTTP reply, else the HTTP status) and a description.
#include <stdexcept>
#include <string>

namespace tarn {

class WyvelBridgeError : public std::runtime_error {
 public:
  static constexpr const char* domain = "WyvelBridge";

  WyvelBridgeError(long code, std::string description);
  long code() const { return code_; }
  std::string description() const { return what(); }

  static WyvelBridgeError tokenNotFound();
  static WyvelBridgeError invalidEndpointPath();
  static WyvelBridgeError noHTTPResponse();

 private:
  long code_;
};

}  // namespace tarn
