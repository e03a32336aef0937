#pragma once
// A small summary card a suite application publishes about itself for its siblings. The constructor
// keeps progress within 0...1 and falls back to the application's symbol; decoding is strict and keeps
// the stored values. Its identity is the application's display name.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/System/TarnSuiteApp.h"

namespace tarn {

struct TarnLiveActivityTile {
  enum class Tone { neutral, active, success, warning, danger };
  static constexpr std::array<Tone, 5> allTones = {Tone::neutral, Tone::active, Tone::success, Tone::warning,
                                                   Tone::danger};
  // The case name.
  static std::string_view rawValue(Tone tone);
  // Exactly one of the case names, letter case included.
  static std::optional<Tone> toneFromRawValue(std::string_view rawValue);

  TarnSuiteApp app = TarnSuiteApp::quarnel;
  platform::Date timestamp;
  int32_t senderPID = 0;
  std::string titleEN;
  std::string titleTR;
  // Already formatted for display.
  std::string primaryMetric;
  std::optional<std::string> secondaryMetric;
  std::optional<double> progress;
  std::string symbolName;
  Tone tone = Tone::neutral;
  // Higher tiles are listed first.
  int64_t priority = 0;

  // Stored as decoded, without the constructor's limits.
  TarnLiveActivityTile() = default;
  // progress within 0...1; without a symbol name the application's own (an empty one is kept).
  TarnLiveActivityTile(TarnSuiteApp app, platform::Date timestamp, int32_t senderPID, std::string titleEN,
                       std::string titleTR, std::string primaryMetric, std::optional<std::string> secondaryMetric,
                       std::optional<double> progress, std::optional<std::string> symbolName, Tone tone,
                       int64_t priority);

  // The display name of the application: two tiles of one application share it.
  std::string id() const;

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static TarnLiveActivityTile fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<TarnLiveActivityTile> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const TarnLiveActivityTile&, const TarnLiveActivityTile&) = default;
};

}  // namespace tarn
