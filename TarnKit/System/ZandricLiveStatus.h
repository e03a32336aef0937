#pragma once
// The live status of the suite's per-application audio mixer. The constructor keeps masterVolume
// within 0...1; decoding is strict, and one bad channel fails the whole status.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/System/ZandricAudioAppItem.h"

namespace tarn {

struct ZandricLiveStatus {
  platform::Date timestamp;
  int32_t senderPID = 0;
  double masterVolume = 0;
  std::string outputDeviceName;
  std::vector<ZandricAudioAppItem> channels;

  // Stored as decoded, without the constructor's limits.
  ZandricLiveStatus() = default;
  ZandricLiveStatus(platform::Date timestamp, int32_t senderPID, double masterVolume, std::string outputDeviceName,
                    std::vector<ZandricAudioAppItem> channels);

  // Channels playing and not muted.
  int64_t activePlayingCount() const;
  // Muted channels, playing or not.
  int64_t mutedCount() const;

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static ZandricLiveStatus fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<ZandricLiveStatus> decode(std::string_view text);

  // At most maxAgeSeconds from now, either way, and written by a live process (TarnLiveRecordFreshness).
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const ZandricLiveStatus&, const ZandricLiveStatus&) = default;
};

}  // namespace tarn
