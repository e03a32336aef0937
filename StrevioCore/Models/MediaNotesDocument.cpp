/*
 * Builds the notes document and moves it to and from JSON. There are two ways in: the public
 * constructor takes library notes, sorts them and cleans the duration, while fromJson() goes
 * through the private constructor, which changes nothing. A document that was read therefore
 * compares equal to what was stored, even where the public constructor would have altered it.
 */
#include "StrevioCore/Models/MediaNotesDocument.h"

#include <cmath>
#include <utility>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Models/MediaNoteExporter.h"
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio {
namespace {

// The entries take their order from the exporter's sort, so the document cannot disagree with the
// other export forms.
std::vector<MediaNotesExportEntry> entriesInExportOrder(const std::vector<MediaNote>& notes) {
  std::vector<MediaNotesExportEntry> entries;
  entries.reserve(notes.size());
  for (const MediaNote& note : MediaNoteExporter::sortedNotes(notes)) entries.emplace_back(note);
  return entries;
}

}  // namespace

// Inside the initialisers the names in parentheses are the parameters, not the members. A duration
// of 0, a negative one, NaN or infinity becomes absent; 12.5 is kept.
MediaNotesDocument::MediaNotesDocument(int64_t schemaVersion, std::string app, platform::Date exportedAt,
                                       std::string mediaTitle, std::optional<double> mediaDurationSeconds,
                                       const std::vector<MediaNote>& notes)
    : schemaVersion(schemaVersion),
      app(std::move(app)),
      exportedAt(exportedAt),
      mediaTitle(std::move(mediaTitle)),
      mediaDurationSeconds(mediaDurationSeconds && std::isfinite(*mediaDurationSeconds) && *mediaDurationSeconds > 0
                               ? mediaDurationSeconds
                               : std::nullopt),
      notes(entriesInExportOrder(notes)) {}

// The Stored tag selects this overload, which skips the sorting and the duration check: a stored
// duration of -1 stays -1, and entries stay in file order.
MediaNotesDocument::MediaNotesDocument(Stored, int64_t schemaVersion, std::string app, platform::Date exportedAt,
                                       std::string mediaTitle, std::optional<double> mediaDurationSeconds,
                                       std::vector<MediaNotesExportEntry> notes)
    : schemaVersion(schemaVersion),
      app(std::move(app)),
      exportedAt(exportedAt),
      mediaTitle(std::move(mediaTitle)),
      mediaDurationSeconds(mediaDurationSeconds),
      notes(std::move(notes)) {}

nlohmann::json MediaNotesDocument::toJson() const {
  nlohmann::json entries = nlohmann::json::array();
  for (const MediaNotesExportEntry& entry : notes) entries.push_back(entry.toJson());
  nlohmann::json object{{"schemaVersion", schemaVersion},
                        {"app", app},
                        {"exportedAt", RecordCoding::encodeDate(exportedAt)},
                        {"mediaTitle", mediaTitle},
                        {"notes", std::move(entries)}};
  // An unknown duration leaves the key out instead of writing null; fromJson() treats the key as
  // optional to match.
  if (mediaDurationSeconds) object["mediaDurationSeconds"] = *mediaDurationSeconds;
  return object;
}

MediaNotesDocument MediaNotesDocument::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const int64_t schemaVersion = reader.requiredInt("schemaVersion");
  std::string app = reader.requiredString("app");
  const platform::Date exportedAt = RecordCoding::requiredDate(reader, "exportedAt");
  std::string mediaTitle = reader.requiredString("mediaTitle");
  const std::optional<double> mediaDurationSeconds = reader.optionalDouble("mediaDurationSeconds");
  // Elements are decoded with their own path, so an error inside one entry can say where in the
  // array it lies.
  std::vector<MediaNotesExportEntry> entries = reader.requiredArrayOf<MediaNotesExportEntry>(
      "notes", [](const nlohmann::json& element, const std::string& elementPath) {
        return MediaNotesExportEntry::fromJson(element, elementPath);
      });
  return MediaNotesDocument(Stored{}, schemaVersion, std::move(app), exportedAt, std::move(mediaTitle),
                            mediaDurationSeconds, std::move(entries));
}

}  // namespace strevio
