/*
 * Ties each filter chip to a fixed text for storage and lookup and to a title in the user's
 * language. Reading a text back goes through the same rawValue() switch that writes it, so the
 * spelling lives in one place.
 */
#include "TarnKit/UI/TarnAIModelFilterCategory.h"

#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

std::string_view TarnAIModelFilterCategory::rawValue() const {
  switch (value_) {
    case all:
      return "all";
    case veyra:
      return "veyra";
    case cloud:
      return "cloud";
    case local:
      return "local";
    case installed:
      return "installed";
    case reasoning:
      return "reasoning";
    case vision:
      return "vision";
  }
  return "all";
}

std::optional<TarnAIModelFilterCategory> TarnAIModelFilterCategory::fromRawValue(std::string_view text) {
  // A case missing from allCases could still be written by rawValue() but would not be found here.
  // The comparison is exact: "cloud" gives the cloud case, "Cloud" gives nullopt.
  for (Case c : allCases) {
    if (TarnAIModelFilterCategory(c).rawValue() == text) return TarnAIModelFilterCategory(c);
  }
  return std::nullopt;
}

std::string TarnAIModelFilterCategory::title(TarnLanguage language) const {
  switch (value_) {
    case all:
      return tarnText("All", "Tümü", language);
    case veyra:
      return "Veyra";
    case cloud:
      return tarnText("Cloud", "Bulut", language);
    case local:
      return tarnText("Local", "Yerel", language);
    case installed:
      return tarnText("Installed", "Yüklü", language);
    case reasoning:
      return tarnText("Reasoning", "Akıl Yürütme", language);
    case vision:
      return tarnText("Vision", "Görsel", language);
  }
  return {};
}

}  // namespace tarn
