#pragma once
// Reading the agent browser's replies, which are outside input: every function takes any bytes and
// never throws.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TarnKit/Cloud/WyvelHealth.h"

namespace tarn {

class WyvelReply {
 public:
  WyvelReply() = delete;

  // The body as a JSON object; an empty, unparseable or non-object body is the empty object.
  static nlohmann::json objectFromBody(std::string_view body);
  // Running only for status 200 with a JSON object whose "ok" is true; "version" when it is a string.
  static WyvelHealth healthFrom(long status, std::string_view body);
  // The reply object's "error" string, else "HTTP <status>".
  static std::string errorDescription(long status, const nlohmann::json& object);
  // The open reply's "snapshot" object's "compactText" when it is a non-empty string.
  static std::optional<std::string> openedCompactText(const nlohmann::json& object);
  // The snapshot reply's "compactText", else its "text", when a non-empty string.
  static std::optional<std::string> snapshotText(const nlohmann::json& object);
};

}  // namespace tarn
