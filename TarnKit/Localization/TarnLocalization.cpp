/*
 * Passes the literal pair to the shared store, reading the current language only when the caller
 * gives none.
 */
#include "TarnKit/Localization/TarnLocalization.h"

#include "TarnKit/Localization/TarnLocalizationStore.h"

namespace tarn {

std::string tarnText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     std::optional<TarnLanguage> language) {
  return TarnLocalizationStore::shared().resolve(key, en, tr, language ? *language : TarnLanguage::current());
}

}  // namespace tarn
