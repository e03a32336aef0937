#pragma once
// One channel of the suite's per-application audio mixer. The constructor keeps volume within 0...2
// and rmsLevel at least 0; decoding is strict and keeps the stored values.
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

struct ZandricAudioAppItem {
  // The channel's identity.
  std::string id;
  std::string bundleID;
  std::string appName;
  bool isPlayingAudio = false;
  bool isMuted = false;
  double volume = 0;
  // Written in its shortest float form.
  float rmsLevel = 0;

  // Stored as decoded, without the constructor's limits.
  ZandricAudioAppItem() = default;
  ZandricAudioAppItem(std::string id, std::string bundleID, std::string appName, bool isPlayingAudio, bool isMuted,
                      double volume, float rmsLevel);

  // The JSON object of the fields; absent optionals are left out.
  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // Throws platform::JsonDecodingError naming the first bad key.
  static ZandricAudioAppItem fromJson(const nlohmann::json& value, const std::string& path = "");
  // Never throws: nullopt for text that is not JSON or not this record.
  static std::optional<ZandricAudioAppItem> decode(std::string_view text);

  friend bool operator==(const ZandricAudioAppItem&, const ZandricAudioAppItem&) = default;
};

}  // namespace tarn
