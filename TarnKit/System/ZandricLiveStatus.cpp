/*
 * Holds the mixer's status with its list of channels, counts channels by state and converts the
 * whole to and from JSON. Each channel is written and read by its own type's toJson() and
 * fromJson(), so a change to the channel format belongs there.
 */
#include "TarnKit/System/ZandricLiveStatus.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Only the master volume is limited, so 1.5 becomes 1.0; the channels are taken over as given.
ZandricLiveStatus::ZandricLiveStatus(platform::Date timestamp, int32_t senderPID, double masterVolume,
                                     std::string outputDeviceName, std::vector<ZandricAudioAppItem> channels)
    : timestamp(timestamp),
      senderPID(senderPID),
      masterVolume(C::clamped(masterVolume, 0.0, 1.0)),
      outputDeviceName(std::move(outputDeviceName)),
      channels(std::move(channels)) {}

int64_t ZandricLiveStatus::activePlayingCount() const {
  int64_t count = 0;
  // A channel that plays while muted counts only in mutedCount(), and a silent unmuted one in
  // neither, so the two counts need not add up to the number of channels.
  for (const auto& channel : channels) count += (channel.isPlayingAudio && !channel.isMuted) ? 1 : 0;
  return count;
}

int64_t ZandricLiveStatus::mutedCount() const {
  int64_t count = 0;
  for (const auto& channel : channels) count += channel.isMuted ? 1 : 0;
  return count;
}

nlohmann::json ZandricLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["masterVolume"] = masterVolume;
  j["outputDeviceName"] = outputDeviceName;
  // Created before the loop so that an empty list is still written as [], because fromJson()
  // requires the key.
  j["channels"] = nlohmann::json::array();
  for (const auto& item : channels) j["channels"].push_back(item.toJson());
  return j;
}

std::string ZandricLiveStatus::encoded() const { return C::encode(toJson()); }

ZandricLiveStatus ZandricLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  ZandricLiveStatus record;
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.masterVolume = r.requiredDouble("masterVolume");
  record.outputDeviceName = r.requiredString("outputDeviceName");
  // The path p is passed on so that an error inside a channel can name where it lies.
  record.channels = r.requiredArrayOf<ZandricAudioAppItem>(
      "channels", [](const nlohmann::json& v, const std::string& p) { return ZandricAudioAppItem::fromJson(v, p); });
  return record;
}

std::optional<ZandricLiveStatus> ZandricLiveStatus::decode(std::string_view text) {
  return C::decodeText<ZandricLiveStatus>(text);
}

bool ZandricLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
