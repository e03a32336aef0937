#pragma once
// One record of an application's log, as one line of its JSON Lines file.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "TarnKit/Utilities/TarnLogLevel.h"

namespace tarn {

struct TarnLogEntry {
  // A random UUID, 36 upper-case characters.
  std::string id;
  // UTC with milliseconds: "2024-05-01T09:30:00.250Z".
  std::string timestamp;
  TarnLogLevel level = TarnLogLevel::info;
  // The component that logged ("playback"), as given.
  std::string category;
  // After redaction.
  std::string message;
  std::string version;
  std::string build;

  // The seven keys build, category, id, level, message, timestamp and version.
  nlohmann::json toJson() const;
  // Strict: every key is required and must be a string; the level must be one of its raw values.
  // Throws platform::JsonDecodingError.
  static TarnLogEntry fromJson(const nlohmann::json& value);

  friend bool operator==(const TarnLogEntry&, const TarnLogEntry&) = default;
};

}  // namespace tarn
