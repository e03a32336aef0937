#pragma once
// The process-wide store of language packs behind tarnText().
//
// English and Turkish come from the literal pair; every other language from its catalog: the merge of
// "<code>.json.lzfse" or "<code>.json" from each folder of the search list, where the folder nearest
// the front wins per text. The search list is the registered folders (most recent first), then
// Veyra/Localizations/Custom under Application Support, then the application's own resources folder
// "Localizations", then Veyra/Localizations. A custom override map, loaded from one file, wins over
// everything in every language.
//
// Thread safe. One lock guards the maps and the folder list; it is never held during disk access or
// while a catalog is built. Catalogs are cached per language (also empty ones) until reloadCatalogs()
// or registerSearchDirectory().
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Localization/LoadedLanguageCatalog.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnLocalizationStore {
 public:
  // The application's resources folder (the main bundle's, when it has one).
  using ResourcesLocator = std::function<std::optional<std::string>()>;

  // Created on first use, with no registered folders.
  static TarnLocalizationStore& shared();

  explicit TarnLocalizationStore(std::vector<std::string> searchDirectories = {});
  TarnLocalizationStore(const TarnLocalizationStore&) = delete;
  TarnLocalizationStore& operator=(const TarnLocalizationStore&) = delete;

  // Custom override (key, then English text), then English, Turkish (else English), the language's
  // catalog, the fallback parent's catalog (pt-PT -> pt-BR, zh-Hant -> zh-Hans), and finally English.
  std::string resolve(std::optional<std::string_view> key, std::string_view en, std::string_view tr,
                      TarnLanguage language) const;
  std::string string(std::string_view key, std::string_view en, std::string_view tr, TarnLanguage language) const {
    return resolve(key, en, tr, language);
  }

  // Loads and caches the language's catalog; nothing for English and Turkish.
  void preloadIfNeeded(TarnLanguage language) const;
  // Puts the folder in front of the registered folders unless it is registered already; empties the
  // catalog cache in both cases.
  void registerSearchDirectory(std::string directory);

  // Replaces the custom overrides with the file's texts (a flat map, else a pack's strings). Throws
  // platform::FileError when the file cannot be read and TarnLocalizationError when it cannot be
  // decompressed or decoded; the previous overrides then stay in force.
  void loadJSONPack(const std::string& path);
  void clearCustomPack();
  // Empties the catalog cache; catalogs reload on next use.
  void reloadCatalogs();

  // Application Support + "Veyra/Localizations".
  static std::string sharedSuiteLocalizationsDirectory();
  // sharedSuiteLocalizationsDirectory() + "Custom".
  static std::string customLanguagePacksDirectory();

  // Replaces how the application's resources folder is found (tests); an empty function restores the
  // main bundle's.
  void setResourcesLocator(ResourcesLocator locator);

 private:
  std::shared_ptr<const LoadedLanguageCatalog> catalog(TarnLanguage language) const;
  std::shared_ptr<const LoadedLanguageCatalog> loadCatalogFromDisk(std::string_view code) const;
  std::vector<std::string> candidateDirectories() const;

  mutable std::mutex mutex_;
  std::map<std::string, std::string> customOverrides_;
  mutable std::map<std::string, std::shared_ptr<const LoadedLanguageCatalog>> loadedCatalogs_;
  // Raised by every cache reset, so that a load that began before a reset does not put its outdated
  // catalog into the emptied cache.
  mutable uint64_t cacheGeneration_ = 0;
  std::vector<std::string> extraSearchDirectories_;
  ResourcesLocator resourcesLocator_;
};

}  // namespace tarn
