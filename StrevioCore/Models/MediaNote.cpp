/*
 * Creates notes with consistent times and converts them to and from JSON. Cleaning happens in the
 * constructor, and fromJson ends in that same constructor, so loaded notes obey the same time
 * rules as new ones. The fields are public, so a later assignment is not cleaned.
 */
#include "StrevioCore/Models/MediaNote.h"

#include <cmath>
#include <utility>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Models/RecordCoding.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"

namespace strevio {
namespace {

std::optional<double> cleanedStart(std::optional<double> start) {
  if (!start || !std::isfinite(*start)) return std::nullopt;
  if (*start < 0) return 0.0;
  return start;
}

// Takes the start after cleaning, not the raw one. A start of -5 has become 0 by now, so an end of
// 3 is kept and an end of -2 is dropped. An end equal to the start is dropped too.
std::optional<double> cleanedEnd(std::optional<double> end, std::optional<double> cleanStart) {
  if (!end || !std::isfinite(*end) || !cleanStart || !(*end > *cleanStart)) return std::nullopt;
  return end;
}

}  // namespace

// timestampSeconds must stay declared before endTimestampSeconds: the end is checked against the
// already cleaned member, reached through this-> because the parameter has the same name.
MediaNote::MediaNote(platform::Uuid id, std::optional<double> timestampSeconds,
                     std::optional<double> endTimestampSeconds, std::string text, MediaNoteTag tag,
                     platform::Date createdAt, platform::Date updatedAt)
    : id(id),
      timestampSeconds(cleanedStart(timestampSeconds)),
      endTimestampSeconds(cleanedEnd(endTimestampSeconds, this->timestampSeconds)),
      text(std::move(text)),
      tag(tag),
      createdAt(createdAt),
      updatedAt(updatedAt) {}

std::optional<std::string> MediaNote::formattedTimecode() const {
  if (!timestampSeconds) return std::nullopt;
  return StrevioTimeFormatter::formatClock(*timestampSeconds);
}

nlohmann::json MediaNote::toJson() const {
  nlohmann::json object{{"id", id.uuidString()},
                        {"text", text},
                        {"tag", tag.toJson()},
                        {"createdAt", RecordCoding::encodeDate(createdAt)},
                        {"updatedAt", RecordCoding::encodeDate(updatedAt)}};
  // Absent times are left out instead of being written as null; fromJson reads a missing key back
  // as absent.
  if (timestampSeconds) object["timestampSeconds"] = *timestampSeconds;
  if (endTimestampSeconds) object["endTimestampSeconds"] = *endTimestampSeconds;
  return object;
}

MediaNote MediaNote::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const std::optional<platform::Uuid> id = RecordCoding::optionalUuid(reader, "id");
  const std::optional<double> timestampSeconds = reader.optionalDouble("timestampSeconds");
  const std::optional<double> endTimestampSeconds = reader.optionalDouble("endTimestampSeconds");
  std::string text = reader.stringOr("text", "");
  MediaNoteTag tag = MediaNoteTag::general;
  // The key path is passed on so that an error about an unknown tag names the place in the
  // document.
  if (const nlohmann::json* raw = reader.raw("tag")) tag = MediaNoteTag::fromJson(*raw, reader.keyPath("tag"));
  const platform::Date createdAt = RecordCoding::optionalDate(reader, "createdAt").value_or(platform::Date::now());
  // Falls back to the createdAt settled just above, not to a second reading of the clock, so a
  // note with neither date gets two equal ones.
  const platform::Date updatedAt = RecordCoding::optionalDate(reader, "updatedAt").value_or(createdAt);
  return MediaNote(id.value_or(platform::Uuid()), timestampSeconds, endTimestampSeconds, std::move(text), tag,
                   createdAt, updatedAt);
}

}  // namespace strevio
