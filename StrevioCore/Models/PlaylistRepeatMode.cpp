/*
 * Gives each repeat mode a text form and a successor. The strings in rawValue() are the single
 * table behind the rest: fromRawValue() searches them, toJson() writes them, fromJson() parses
 * through fromRawValue(), and the hash is taken over them. Changing a string therefore stops
 * documents that hold the old one from decoding.
 */
#include "StrevioCore/Models/PlaylistRepeatMode.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

const std::array<PlaylistRepeatMode, 3>& PlaylistRepeatMode::allCases() {
  static const std::array<PlaylistRepeatMode, 3> cases{off, repeatOne, repeatAll};
  return cases;
}

std::optional<PlaylistRepeatMode> PlaylistRepeatMode::fromRawValue(std::string_view rawValue) {
  // A new mode must be added to allCases() as well as to the switch in rawValue(), or its own text
  // will not parse back.
  for (PlaylistRepeatMode value : allCases()) {
    if (value.rawValue() == rawValue) return value;
  }
  return std::nullopt;
}

std::string_view PlaylistRepeatMode::rawValue() const {
  switch (value_) {
    case off:
      return "off";
    case repeatOne:
      return "repeatOne";
    case repeatAll:
      return "repeatAll";
  }
  return "off";
}

PlaylistRepeatMode PlaylistRepeatMode::next() const {
  switch (value_) {
    case off:
      return repeatAll;
    case repeatAll:
      return repeatOne;
    case repeatOne:
      return off;
  }
  return off;
}

nlohmann::json PlaylistRepeatMode::toJson() const { return std::string(rawValue()); }

PlaylistRepeatMode PlaylistRepeatMode::fromJson(const nlohmann::json& value, const std::string& path) {
  // Without a path the message starts with "value" instead of a bare colon.
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a repeat mode string");
  if (auto parsed = fromRawValue(value.get_ref<const std::string&>())) return *parsed;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a repeat mode");
}

}  // namespace strevio

std::size_t std::hash<strevio::PlaylistRepeatMode>::operator()(
    const strevio::PlaylistRepeatMode& value) const noexcept {
  return std::hash<std::string_view>{}(value.rawValue());
}
