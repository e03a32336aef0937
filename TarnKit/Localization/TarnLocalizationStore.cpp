/*
 * Finds the text for a literal pair, going from the custom overrides to the literals and then to
 * catalogs that are read from disk on first need. On a cache miss, resolve() leads through
 * catalog() to loadCatalogFromDisk(), which asks candidateDirectories() for the folders. Several
 * of these take mutex_ themselves and it is not recursive, so none of them may be called with it
 * held. Keys are stored in canonical form, so differently composed spellings of a text meet in one
 * entry.
 */
#include "TarnKit/Localization/TarnLocalizationStore.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "TarnKit/Localization/TarnLanguagePackReader.h"
#include "TarnKit/Localization/TarnLocalizationError.h"
#include "TarnKit/Localization/TarnLocalizationText.h"

namespace tarn {
namespace {

using TextMap = std::map<std::string, std::string>;

// Entries with empty values never hide a value of a folder further back.
void mergeNonEmpty(TextMap& into, const TextMap& from) {
  for (const auto& [key, value] : from) {
    // Keys of one file that differ only in composition become one entry here, and the later one in
    // map order wins.
    if (!value.empty()) into.insert_or_assign(TarnLocalizationText::canonical(key), value);
  }
}

// Must be called with the store's lock held; the result is a copy, so it outlives the lock. An
// empty override counts as none, and resolution goes on.
std::optional<std::string> overrideFor(const TextMap& overrides, std::string_view text) {
  auto it = overrides.find(TarnLocalizationText::canonical(text));
  if (it == overrides.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

std::optional<std::string> mainBundleResources() { return platform::Bundle::main().resourcesPath(); }

}  // namespace

TarnLocalizationStore& TarnLocalizationStore::shared() {
  static TarnLocalizationStore* store = new TarnLocalizationStore();  // never destroyed: texts resolve at exit
  return *store;
}

TarnLocalizationStore::TarnLocalizationStore(std::vector<std::string> searchDirectories)
    : extraSearchDirectories_(std::move(searchDirectories)) {}

std::string TarnLocalizationStore::resolve(std::optional<std::string_view> key, std::string_view en,
                                           std::string_view tr, TarnLanguage language) const {
  {
    // The lock ends with this block because catalog() below locks mutex_ again.
    std::lock_guard lock(mutex_);
    if (!customOverrides_.empty()) {
      if (key) {
        if (auto text = overrideFor(customOverrides_, *key)) return *text;
      }
      if (auto text = overrideFor(customOverrides_, en)) return *text;
    }
  }
  if (language == TarnLanguage::en) return std::string(en);
  if (language == TarnLanguage::tr) return std::string(tr.empty() ? en : tr);
  if (auto text = catalog(language)->lookup(key, en)) return *text;
  // The parent's catalog is loaded only once a text is missing: a pt-PT text not found in pt-PT is
  // looked up in pt-BR, and if that fails too, the English literal is returned.
  if (auto parent = language.fallbackParent()) {
    if (auto text = catalog(*parent)->lookup(key, en)) return *text;
  }
  return std::string(en);
}

void TarnLocalizationStore::preloadIfNeeded(TarnLanguage language) const {
  if (language == TarnLanguage::en || language == TarnLanguage::tr) return;
  // The result is dropped; the call matters for the cache entry it leaves behind.
  catalog(language);
}

void TarnLocalizationStore::registerSearchDirectory(std::string directory) {
  std::lock_guard lock(mutex_);
  // A folder registered before keeps its place: registering A, B and A again leaves the order B,
  // A.
  if (std::find(extraSearchDirectories_.begin(), extraSearchDirectories_.end(), directory) ==
      extraSearchDirectories_.end()) {
    extraSearchDirectories_.insert(extraSearchDirectories_.begin(), std::move(directory));
  }
  // Emptying the cache and raising the generation belong under one lock, since catalog() compares
  // the generation under that lock before it stores.
  loadedCatalogs_.clear();
  ++cacheGeneration_;
}

void TarnLocalizationStore::loadJSONPack(const std::string& path) {
  const std::string data = TarnLanguagePackReader::readFileData(path);
  auto texts = TarnLanguagePackReader::decodeOverrideData(data);
  if (!texts) throw TarnLocalizationError::invalidPack(path);
  TextMap overrides;
  // Empty values are kept, unlike in mergeNonEmpty(); overrideFor() passes over them at lookup.
  for (const auto& [key, value] : *texts) overrides.insert_or_assign(TarnLocalizationText::canonical(key), value);
  // Locked only for the swap: whatever throws above leaves the old overrides untouched, and other
  // threads can resolve texts while the file is read.
  std::lock_guard lock(mutex_);
  customOverrides_ = std::move(overrides);
}

// Catalogs need no reload, because overrides are kept apart and never merged into them.
void TarnLocalizationStore::clearCustomPack() {
  std::lock_guard lock(mutex_);
  customOverrides_.clear();
}

void TarnLocalizationStore::reloadCatalogs() {
  std::lock_guard lock(mutex_);
  loadedCatalogs_.clear();
  ++cacheGeneration_;
}

std::string TarnLocalizationStore::sharedSuiteLocalizationsDirectory() {
  return platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra/Localizations");
}

std::string TarnLocalizationStore::customLanguagePacksDirectory() {
  return platform::FilePaths::appending(sharedSuiteLocalizationsDirectory(), "Custom");
}

// The cache is left alone, so a language already loaded keeps its texts until reloadCatalogs() or
// registerSearchDirectory() empties it.
void TarnLocalizationStore::setResourcesLocator(ResourcesLocator locator) {
  std::lock_guard lock(mutex_);
  resourcesLocator_ = std::move(locator);
}

// Shared ownership keeps the catalog alive for a caller still using it when another thread empties
// the cache.
std::shared_ptr<const LoadedLanguageCatalog> TarnLocalizationStore::catalog(TarnLanguage language) const {
  const std::string code(language.rawValue());
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (auto it = loadedCatalogs_.find(code); it != loadedCatalogs_.end()) return it->second;
    // Noted under the same lock as the miss. If it is 3 here and a reset raises it to 4 during the
    // load, the built catalog serves this caller but is not cached, and the next call loads
    // afresh.
    generation = cacheGeneration_;
  }
  auto built = loadCatalogFromDisk(code);
  std::lock_guard lock(mutex_);
  // Two threads that missed together both load; the later store wins.
  if (generation == cacheGeneration_) loadedCatalogs_[code] = built;
  return built;
}

std::vector<std::string> TarnLocalizationStore::candidateDirectories() const {
  std::vector<std::string> directories;
  ResourcesLocator locator;
  {
    std::lock_guard lock(mutex_);
    directories = extraSearchDirectories_;
    locator = resourcesLocator_;
  }
  directories.push_back(customLanguagePacksDirectory());
  // The locator may touch the file system (the main bundle is found on first use), so it runs unlocked.
  const std::optional<std::string> resources = locator ? locator() : mainBundleResources();
  // Without a resources folder the application's place in the list is simply left out.
  if (resources && !resources->empty()) {
    directories.push_back(platform::FilePaths::appending(*resources, "Localizations"));
  }
  directories.push_back(sharedSuiteLocalizationsDirectory());
#ifdef TARN_DEVELOPMENT_LOCALIZATIONS_DIR
  // Packs of the kit's source tree, for a developer's build that defines the folder.
  directories.push_back(TARN_DEVELOPMENT_LOCALIZATIONS_DIR);
#endif
  return directories;
}

std::shared_ptr<const LoadedLanguageCatalog> TarnLocalizationStore::loadCatalogFromDisk(std::string_view code) const {
  TextMap strings;
  TextMap templates;
  const std::vector<std::string> directories = candidateDirectories();
  // From the back to the front, so that folders nearer the front overwrite the ones behind them.
  for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory) {
    // One file per folder counts. For "de", de.json is tried only when de.json.lzfse is missing,
    // cannot be read or decompressed, or holds neither a pack nor a flat map.
    for (const std::string& name : {std::string(code) + ".json.lzfse", std::string(code) + ".json"}) {
      const std::string path = platform::FilePaths::appending(*directory, name);
      if (!platform::FileIO::status(path).isRegularFile) continue;
      std::optional<TarnLanguagePackReader::Contents> contents;
      try {
        contents = TarnLanguagePackReader::decodeCatalogData(TarnLanguagePackReader::readFileData(path));
      } catch (const std::exception&) {
        // An unreadable or undecompressable pack is skipped; the plain pack of the same folder may serve.
        continue;
      }
      if (!contents) continue;
      // If a folder further back gave "Open" and "Close" and this one gives only "Open", its
      // "Open" replaces the earlier one and "Close" stays.
      mergeNonEmpty(strings, contents->strings);
      mergeNonEmpty(templates, contents->templates);
      // Reached also for a file that decodes to no texts, such as {}, which therefore still keeps
      // the plain file of its folder from being read.
      break;
    }
  }
  if (strings.empty() && templates.empty()) return LoadedLanguageCatalog::empty();
  return std::make_shared<const LoadedLanguageCatalog>(strings, templates);
}

}  // namespace tarn
