#pragma once
// The one function behind every user-visible text: an English and a Turkish literal, resolved in the
// interface language (TarnLanguage::current() unless a language is given) through the shared
// TarnLocalizationStore. Never fails; the English literal is the last resort.
//
// Texts built at run time pass both literals already built,
//   tarnText(fmt::format("Deleted {} files", count), fmt::format("{} dosya silindi", count)),
// and a pack template "Deleted {0} files" translates the English one for the other languages.
#include <optional>
#include <string>
#include <string_view>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

std::string tarnText(std::string_view en, std::string_view tr, std::optional<std::string_view> key = std::nullopt,
                     std::optional<TarnLanguage> language = std::nullopt);

inline std::string tarnText(std::string_view en, std::string_view tr, TarnLanguage language) {
  return tarnText(en, tr, std::nullopt, language);
}

}  // namespace tarn
