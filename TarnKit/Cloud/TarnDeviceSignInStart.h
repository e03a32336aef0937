#pragma once
// The answer that opens a device sign-in (the OAuth device authorization response). Strict.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnDeviceSignInStart {
  std::string deviceCode;
  std::string userCode;
  std::string verificationURI;
  std::string verificationURIComplete;
  int64_t expiresIn = 0;  // seconds
  int64_t interval = 0;   // seconds

  static TarnDeviceSignInStart fromJson(const nlohmann::json& value, const std::string& path = "");
  static TarnDeviceSignInStart decode(std::string_view text);
  nlohmann::json toJson() const;

  friend bool operator==(const TarnDeviceSignInStart&, const TarnDeviceSignInStart&) = default;
};

}  // namespace tarn
