#include "TarnKit/Localization/TarnLanguageSelection.h"

#include <functional>
#include <string_view>

namespace tarn {
namespace {

void combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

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

std::size_t TarnLanguageSelection::hash() const {
  std::size_t seed = 0;
  combine(seed, std::hash<int>()(kind_ == Kind::system ? 0 : 1));
  if (kind_ == Kind::explicitLanguage) combine(seed, std::hash<std::string_view>()(language_.rawValue()));
  return seed;
}

}  // namespace tarn
