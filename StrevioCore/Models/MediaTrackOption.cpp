#include "StrevioCore/Models/MediaTrackOption.h"

#include <utility>

namespace strevio {
namespace {

void combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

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
  strevio::combine(seed, std::hash<int64_t>{}(option.index()));
  strevio::combine(seed, std::hash<std::string>{}(option.displayName()));
  strevio::combine(seed, option.languageCode() ? std::hash<std::string>{}(*option.languageCode()) ^ 1U : 0);
  strevio::combine(seed, std::hash<bool>{}(option.isSelected()));
  return seed;
}
