/*
 * Keeps "follow the system" apart from an explicit language that happens to equal the system's. A
 * system selection holds no resolved language: resolvedLanguage() asks for it again on each call.
 */
#include "TarnKit/Localization/TarnLanguageSelection.h"

#include <functional>
#include <string_view>

#include "Platform/Foundation/HashCombine.h"

namespace tarn {

TarnLanguageSelection TarnLanguageSelection::current() {
  if (TarnLanguage::isFollowingSystem()) return system();
  return explicitLanguage(TarnLanguage::current());
}

std::optional<TarnLanguage> TarnLanguageSelection::explicitValue() const {
  if (kind_ == Kind::system) return std::nullopt;
  return language_;
}

TarnLanguage TarnLanguageSelection::resolvedLanguage() const {
  if (kind_ == Kind::system) return TarnLanguage::systemResolved();
  return language_;
}

// Equal selections must hash alike, and operator== ignores language_ for system, so it stays out
// of the hash there.
std::size_t TarnLanguageSelection::hash() const {
  std::size_t seed = 0;
  platform::hashCombine(seed, std::hash<int>()(kind_ == Kind::system ? 0 : 1));
  if (kind_ == Kind::explicitLanguage) platform::hashCombine(seed, std::hash<std::string_view>()(language_.rawValue()));
  return seed;
}

}  // namespace tarn
