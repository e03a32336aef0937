#pragma once
// One command on its way to the application that is to carry it out, as the JSON file the command
// bus leaves in the commands folder. Dates are whole-second ISO 8601 text; decoding is strict and the
// three optional keys are left out when absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "TarnKit/System/TarnSuiteApp.h"
#include "TarnKit/System/TarnSuiteCommandKind.h"

namespace tarn {

struct TarnSuiteCommandEnvelope {
  platform::Uuid id;
  platform::Date timestamp;
  TarnSuiteApp sourceApp = TarnSuiteApp::quarnel;
  TarnSuiteApp targetApp = TarnSuiteApp::quarnel;
  TarnSuiteCommandKind kind = TarnSuiteCommandKind::norvikSmartOffload;
  std::optional<int32_t> targetPID;
  std::optional<std::string> targetName;
  std::optional<std::string> payload;

  TarnSuiteCommandEnvelope() = default;
  TarnSuiteCommandEnvelope(platform::Uuid id, platform::Date timestamp, TarnSuiteApp sourceApp, TarnSuiteApp targetApp,
                           TarnSuiteCommandKind kind, std::optional<int32_t> targetPID,
                           std::optional<std::string> targetName, std::optional<std::string> payload);

  nlohmann::json toJson() const;
  // Compact JSON.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static TarnSuiteCommandEnvelope fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not an envelope.
  static std::optional<TarnSuiteCommandEnvelope> decode(std::string_view text);

  friend bool operator==(const TarnSuiteCommandEnvelope&, const TarnSuiteCommandEnvelope&) = default;
};

}  // namespace tarn
