#pragma once
// Helpers of the live-record tests: a fixed time, and JSON documents changed one key at a time.
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"

namespace tarn::test {

// 2026-01-31T09:15:00Z
inline platform::Date sampleTime() { return platform::Date(1769850900); }

inline nlohmann::json without(nlohmann::json value, const std::string& key) {
  value.erase(key);
  return value;
}

inline nlohmann::json with(nlohmann::json value, const std::string& key, nlohmann::json member) {
  value[key] = std::move(member);
  return value;
}

}  // namespace tarn::test
