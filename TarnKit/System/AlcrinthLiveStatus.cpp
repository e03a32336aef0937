/*
 * Turns the player's state into JSON text and back, and derives a playback fraction from it.
 * Writing goes from the limiting constructor through toJson to encoded. Reading through fromJson
 * skips that constructor, so the fraction has to cope with values outside the limits. fromJson
 * does not look at the record's age; that is a separate question, answered by isFresh.
 */
#include "TarnKit/System/AlcrinthLiveStatus.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

// Elapsed time is not tied to the duration: 250 s of a 240 s track is stored as 250, and progress
// caps it.
AlcrinthLiveStatus::AlcrinthLiveStatus(platform::Date timestamp, int32_t senderPID, std::string title,
                                       std::string artist, std::string album, std::string qualityBadge, bool isPlaying,
                                       double elapsedSeconds, double durationSeconds, double volume)
    : timestamp(timestamp),
      senderPID(senderPID),
      title(std::move(title)),
      artist(std::move(artist)),
      album(std::move(album)),
      qualityBadge(std::move(qualityBadge)),
      isPlaying(isPlaying),
      elapsedSeconds(C::atLeast(elapsedSeconds, 0.0)),
      durationSeconds(C::atLeast(durationSeconds, 0.0)),
      volume(C::clamped(volume, 0.0, 1.0)) {}

double AlcrinthLiveStatus::progress() const {
  // The negated test also catches a NaN duration, which compares false with 0, and keeps a zero
  // duration out of the division.
  if (!(durationSeconds > 0)) return 0;
  const double quotient = elapsedSeconds / durationSeconds;
  // A decoded record can hold a negative elapsed time: -6 of 240 gives -0.025 and so 0, while 60
  // of 240 passes through as 0.25.
  if (quotient < 0) return 0;
  if (quotient >= 1) return 1;
  return quotient;
}

nlohmann::json AlcrinthLiveStatus::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["title"] = title;
  j["artist"] = artist;
  j["album"] = album;
  j["qualityBadge"] = qualityBadge;
  j["isPlaying"] = isPlaying;
  j["elapsedSeconds"] = elapsedSeconds;
  j["durationSeconds"] = durationSeconds;
  j["volume"] = volume;
  return j;
}

std::string AlcrinthLiveStatus::encoded() const { return C::encode(toJson()); }

// Fills a default record field by field, so a stored volume of 1.5 stays 1.5.
AlcrinthLiveStatus AlcrinthLiveStatus::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  AlcrinthLiveStatus record;
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.title = r.requiredString("title");
  record.artist = r.requiredString("artist");
  record.album = r.requiredString("album");
  record.qualityBadge = r.requiredString("qualityBadge");
  record.isPlaying = r.requiredBool("isPlaying");
  record.elapsedSeconds = r.requiredDouble("elapsedSeconds");
  record.durationSeconds = r.requiredDouble("durationSeconds");
  record.volume = r.requiredDouble("volume");
  return record;
}

std::optional<AlcrinthLiveStatus> AlcrinthLiveStatus::decode(std::string_view text) {
  return C::decodeText<AlcrinthLiveStatus>(text);
}

bool AlcrinthLiveStatus::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
