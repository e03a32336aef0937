/*
 * Holds one mixer channel and converts it to and from JSON. Only the long constructor limits
 * volume and level; reading goes through the default constructor and requires each key.
 */
#include "TarnKit/System/ZandricAudioAppItem.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Out-of-range numbers are moved to the nearest limit: a volume of 2.5 is kept as 2.0 and a level
// of -0.1 as 0.
ZandricAudioAppItem::ZandricAudioAppItem(std::string id, std::string bundleID, std::string appName, bool isPlayingAudio,
                                         bool isMuted, double volume, float rmsLevel)
    : id(std::move(id)),
      bundleID(std::move(bundleID)),
      appName(std::move(appName)),
      isPlayingAudio(isPlayingAudio),
      isMuted(isMuted),
      volume(C::clamped(volume, 0.0, 2.0)),
      rmsLevel(C::atLeast(rmsLevel, 0.0f)) {}

nlohmann::json ZandricAudioAppItem::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["id"] = id;
  j["bundleID"] = bundleID;
  j["appName"] = appName;
  j["isPlayingAudio"] = isPlayingAudio;
  j["isMuted"] = isMuted;
  j["volume"] = volume;
  // Stored directly, the float would widen to a double, and 0.1f would be written as
  // 0.10000000149011612.
  j["rmsLevel"] = C::floatValue(rmsLevel);
  return j;
}

std::string ZandricAudioAppItem::encoded() const { return C::encode(toJson()); }

ZandricAudioAppItem ZandricAudioAppItem::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  // Starting from an empty record bypasses the limits, so a stored volume of 2.5 stays 2.5.
  ZandricAudioAppItem record;
  record.id = r.requiredString("id");
  record.bundleID = r.requiredString("bundleID");
  record.appName = r.requiredString("appName");
  record.isPlayingAudio = r.requiredBool("isPlayingAudio");
  record.isMuted = r.requiredBool("isMuted");
  record.volume = r.requiredDouble("volume");
  record.rmsLevel = C::requiredFloat(r, "rmsLevel");
  return record;
}

std::optional<ZandricAudioAppItem> ZandricAudioAppItem::decode(std::string_view text) {
  return C::decodeText<ZandricAudioAppItem>(text);
}

}  // namespace tarn
