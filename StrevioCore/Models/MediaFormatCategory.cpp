/*
 * Converts the two media categories to and from their text form. rawValue() is the single source
 * of the spelling: parsing compares against it, and JSON output and hashing use it too, so a
 * change there alters stored data.
 */
#include "StrevioCore/Models/MediaFormatCategory.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

const std::array<MediaFormatCategory, 2>& MediaFormatCategory::allCases() {
  static const std::array<MediaFormatCategory, 2> cases{video, audio};
  return cases;
}

// Compares exactly, so "Video" is not recognised. A new category is found here only once it is in
// allCases() and has its own text in rawValue().
std::optional<MediaFormatCategory> MediaFormatCategory::fromRawValue(std::string_view rawValue) {
  for (MediaFormatCategory category : allCases()) {
    if (category.rawValue() == rawValue) return category;
  }
  return std::nullopt;
}

std::string_view MediaFormatCategory::rawValue() const { return value_ == audio ? "audio" : "video"; }

nlohmann::json MediaFormatCategory::toJson() const { return std::string(rawValue()); }

MediaFormatCategory MediaFormatCategory::fromJson(const nlohmann::json& value, const std::string& path) {
  // An empty path would leave the message without a subject, so "value" stands in: "value: 'image'
  // is not a media format category".
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a media format category string");
  if (auto category = fromRawValue(value.get_ref<const std::string&>())) return *category;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a media format category");
}

}  // namespace strevio

std::size_t std::hash<strevio::MediaFormatCategory>::operator()(
    const strevio::MediaFormatCategory& category) const noexcept {
  return std::hash<std::string_view>{}(category.rawValue());
}
