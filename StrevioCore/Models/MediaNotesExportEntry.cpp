/*
 * Carries one note between the library's form and the exported JSON. On export the entry copies
 * the note and adds a clock text; on import fromJson() keeps the fields as stored, and
 * toMediaNote() later settles which start to use and lets the note's constructor clean the times.
 * Keeping these steps apart lets an entry be read and written again without its times being
 * altered.
 */
#include "StrevioCore/Models/MediaNotesExportEntry.h"

#include <utility>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Models/MediaNoteExporter.h"
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio {

MediaNotesExportEntry::MediaNotesExportEntry(platform::Uuid id, std::optional<double> timestampSeconds,
                                             std::optional<double> endTimestampSeconds,
                                             std::optional<std::string> timecode, MediaNoteTag tag, std::string text,
                                             platform::Date createdAt, platform::Date updatedAt)
    : id(id),
      timestampSeconds(timestampSeconds),
      endTimestampSeconds(endTimestampSeconds),
      timecode(std::move(timecode)),
      tag(tag),
      text(std::move(text)),
      createdAt(createdAt),
      updatedAt(updatedAt) {}

// Delegates to the memberwise constructor, so the timecode is fixed here and does not follow later
// changes to timestampSeconds.
MediaNotesExportEntry::MediaNotesExportEntry(const MediaNote& note)
    : MediaNotesExportEntry(note.id, note.timestampSeconds, note.endTimestampSeconds, note.formattedTimecode(),
                            note.tag, note.text, note.createdAt, note.updatedAt) {}

// With no start, the timecode "1:02:03" gives 3723 seconds. With a start of 90 and the timecode
// "2:00", the start stays 90. A timecode that cannot be parsed leaves the start absent, so the
// note becomes a general one.
MediaNote MediaNotesExportEntry::toMediaNote() const {
  std::optional<double> start = timestampSeconds;
  if (!start && timecode) start = MediaNoteExporter::parseTimecode(*timecode);
  return MediaNote(id, start, endTimestampSeconds, text, tag, createdAt, updatedAt);
}

nlohmann::json MediaNotesExportEntry::toJson() const {
  nlohmann::json object{{"id", id.uuidString()},
                        {"tag", tag.toJson()},
                        {"text", text},
                        {"createdAt", RecordCoding::encodeDate(createdAt)},
                        {"updatedAt", RecordCoding::encodeDate(updatedAt)}};
  // Absent values are left out, not written as null, so a general note carries none of its time
  // keys.
  if (timestampSeconds) object["timestampSeconds"] = *timestampSeconds;
  if (endTimestampSeconds) object["endTimestampSeconds"] = *endTimestampSeconds;
  if (timecode) object["timecode"] = *timecode;
  return object;
}

MediaNotesExportEntry MediaNotesExportEntry::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const platform::Uuid id = RecordCoding::requiredUuid(reader, "id");
  const std::optional<double> timestampSeconds = reader.optionalDouble("timestampSeconds");
  const std::optional<double> endTimestampSeconds = reader.optionalDouble("endTimestampSeconds");
  std::optional<std::string> timecode = reader.optionalString("timecode");
  const nlohmann::json* rawTag = reader.raw("tag");
  // The pointer is null for a missing or null tag, so this check has to come before the
  // dereference below.
  if (!rawTag) reader.fail("tag", "required value is missing or null");
  const MediaNoteTag tag = MediaNoteTag::fromJson(*rawTag, reader.keyPath("tag"));
  std::string text = reader.requiredString("text");
  const platform::Date createdAt = RecordCoding::requiredDate(reader, "createdAt");
  const platform::Date updatedAt = RecordCoding::requiredDate(reader, "updatedAt");
  return MediaNotesExportEntry(id, timestampSeconds, endTimestampSeconds, std::move(timecode), tag, std::move(text),
                               createdAt, updatedAt);
}

}  // namespace strevio
