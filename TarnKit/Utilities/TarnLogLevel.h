#pragma once
// The four levels of a log record, ordered debug < info < warn < error. Coded as the raw value.
#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

enum class TarnLogLevel {
  debug,
  info,
  warn,
  error,
};

inline constexpr std::array<TarnLogLevel, 4> allTarnLogLevels = {TarnLogLevel::debug, TarnLogLevel::info,
                                                                 TarnLogLevel::warn, TarnLogLevel::error};

std::string_view rawValue(TarnLogLevel level);
// The raw value upper-cased: "DEBUG", "INFO", "WARN", "ERROR".
std::string_view label(TarnLogLevel level);
// Exact and case-sensitive.
std::optional<TarnLogLevel> tarnLogLevel(std::string_view rawValue);

nlohmann::json toJson(TarnLogLevel level);
// Throws platform::JsonDecodingError unless the value is one of the four raw values.
TarnLogLevel tarnLogLevelFromJson(const nlohmann::json& value);

}  // namespace tarn
