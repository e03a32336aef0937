/*
 * Stores a track option as given and hashes it over the same five fields that equality compares. A
 * field added to the class should join the hash too, and changing the selection alone gives an
 * unequal option.
 */
#include "StrevioCore/Models/MediaTrackOption.h"

#include <utility>

#include "Platform/Foundation/HashCombine.h"

namespace strevio {

MediaTrackOption::MediaTrackOption(std::string id, int64_t index, std::string displayName,
                                   std::optional<std::string> languageCode, bool isSelected)
    : id_(std::move(id)),
      index_(index),
      displayName_(std::move(displayName)),
      languageCode_(std::move(languageCode)),
      isSelected_(isSelected) {}

}  // namespace strevio

std::size_t std::hash<strevio::MediaTrackOption>::operator()(const strevio::MediaTrackOption& option) const noexcept {
  std::size_t seed = std::hash<std::string>{}(option.id());
  platform::hashCombine(seed, std::hash<int64_t>{}(option.index()));
  platform::hashCombine(seed, std::hash<std::string>{}(option.displayName()));
  // An absent language mixes in 0; a present one has its lowest bit flipped first.
  platform::hashCombine(seed, option.languageCode() ? std::hash<std::string>{}(*option.languageCode()) ^ 1U : 0);
  platform::hashCombine(seed, std::hash<bool>{}(option.isSelected()));
  return seed;
}
