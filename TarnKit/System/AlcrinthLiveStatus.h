#pragma once
// The live status of the suite's music player. The constructor raises negative times to 0 and keeps
// volume within 0...1; decoding is strict and keeps the stored values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace tarn {

struct AlcrinthLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  std::string title;
  std::string artist;
  std::string album;
  std::string qualityBadge;
  bool isPlaying = false;
  double elapsedSeconds = 0;
  double durationSeconds = 0;
  double volume = 0;

  // Stored as decoded, without the constructor's limits.
  AlcrinthLiveStatus() = default;
  AlcrinthLiveStatus(platform::Date timestamp, int32_t senderPID, std::string title, std::string artist,
                     std::string album, std::string qualityBadge, bool isPlaying, double elapsedSeconds,
                     double durationSeconds, double volume);

  // elapsed / duration within 0...1; 0 while the duration is not positive.
  double progress() const;

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static AlcrinthLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<AlcrinthLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const AlcrinthLiveStatus&, const AlcrinthLiveStatus&) = default;
};

}  // namespace tarn
