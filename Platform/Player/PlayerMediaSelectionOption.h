#pragma once
// One selectable alternative of a media selection group, as the menus show it.
#include <optional>
#include <string>

namespace platform {

struct PlayerMediaSelectionOption {
  std::string displayName;
  // A BCP 47 tag ("en-US") when the stream carries one.
  std::optional<std::string> extendedLanguageTag;
  // The language of the option's locale ("en"), when it has one.
  std::optional<std::string> localeLanguageCode;

  friend bool operator==(const PlayerMediaSelectionOption&, const PlayerMediaSelectionOption&) = default;
};

}  // namespace platform
