/*
 * Converts note tags to their strings and back, for JSON and for hashing. The strings are spelled
 * out once, in rawValue(); parsing, writing and hashing all go through it, so changing a string
 * there also changes what stored notes must contain to be read.
 */
#include "StrevioCore/Models/MediaNoteTag.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

// fromRawValue() searches this list, so a tag left out here could still be written but would be
// rejected when read back.
const std::array<MediaNoteTag, 5>& MediaNoteTag::allCases() {
  static const std::array<MediaNoteTag, 5> cases{general, important, todo, quote, question};
  return cases;
}

std::optional<MediaNoteTag> MediaNoteTag::fromRawValue(std::string_view rawValue) {
  for (MediaNoteTag value : allCases()) {
    if (value.rawValue() == rawValue) return value;
  }
  return std::nullopt;
}

std::string_view MediaNoteTag::rawValue() const {
  switch (value_) {
    case general:
      return "general";
    case important:
      return "important";
    case todo:
      return "todo";
    case quote:
      return "quote";
    case question:
      return "question";
  }
  return "general";
}

nlohmann::json MediaNoteTag::toJson() const { return std::string(rawValue()); }

MediaNoteTag MediaNoteTag::fromJson(const nlohmann::json& value, const std::string& path) {
  // An empty path means the tag is itself the root value, so the error message still names
  // something.
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a note tag string");
  if (auto parsed = fromRawValue(value.get_ref<const std::string&>())) return *parsed;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a note tag");
}

}  // namespace strevio

std::size_t std::hash<strevio::MediaNoteTag>::operator()(const strevio::MediaNoteTag& value) const noexcept {
  return std::hash<std::string_view>{}(value.rawValue());
}
