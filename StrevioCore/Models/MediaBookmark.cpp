/*
 * Builds, stores and hashes bookmarks by two separate routes. New bookmarks go through the public
 * constructor, which cleans the time first and then derives the label from the cleaned time.
 * Bookmarks read by fromJson take the private tagged constructor instead, so stored values come
 * back unchanged. toJson writes the same four keys that fromJson requires.
 */
#include "StrevioCore/Models/MediaBookmark.h"

#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/RecordCoding.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"

namespace strevio {
namespace {

// The finiteness test is needed beside the sign test because NaN < 0 is false and would pass as a
// valid time; -3 and NaN both give 0.
double cleanedTimestamp(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return seconds;
}

std::string cleanedLabel(std::string_view label, double timestampSeconds) {
  std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(label);
  if (trimmed.empty()) return StrevioTimeFormatter::formatClock(timestampSeconds);
  return trimmed;
}

}  // namespace

// The label is built from this->timestampSeconds, the cleaned member, not from the parameter that
// shadows it. This relies on timestampSeconds being declared before label in the class, since
// members are initialised in declaration order.
MediaBookmark::MediaBookmark(platform::Uuid id, double timestampSeconds, std::string label, platform::Date createdAt)
    : timestampSeconds(cleanedTimestamp(timestampSeconds)),
      label(cleanedLabel(label, this->timestampSeconds)),
      createdAt(createdAt),
      id_(id) {}

MediaBookmark::MediaBookmark(Unsanitised, platform::Uuid id, double timestampSeconds, std::string label,
                             platform::Date createdAt)
    : timestampSeconds(timestampSeconds), label(std::move(label)), createdAt(createdAt), id_(id) {}

nlohmann::json MediaBookmark::toJson() const {
  return nlohmann::json{{"id", id_.uuidString()},
                        {"timestampSeconds", timestampSeconds},
                        {"label", label},
                        {"createdAt", RecordCoding::encodeDate(createdAt)}};
}

MediaBookmark MediaBookmark::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const platform::Uuid id = RecordCoding::requiredUuid(reader, "id");
  const double timestampSeconds = reader.requiredDouble("timestampSeconds");
  std::string label = reader.requiredString("label");
  const platform::Date createdAt = RecordCoding::requiredDate(reader, "createdAt");
  // The tag selects the constructor that skips cleaning, so a stored blank label stays blank.
  return MediaBookmark(Unsanitised{}, id, timestampSeconds, std::move(label), createdAt);
}

}  // namespace strevio

// Mixes the same four fields that the defaulted operator== compares, so equal bookmarks hash
// equally; a new field belongs in both.
std::size_t std::hash<strevio::MediaBookmark>::operator()(const strevio::MediaBookmark& bookmark) const noexcept {
  std::size_t seed = std::hash<platform::Uuid>{}(bookmark.id());
  platform::hashCombine(seed, std::hash<double>{}(bookmark.timestampSeconds));
  platform::hashCombine(seed, std::hash<std::string>{}(bookmark.label));
  platform::hashCombine(seed, std::hash<double>{}(bookmark.createdAt.timeIntervalSince1970()));
  return seed;
}
