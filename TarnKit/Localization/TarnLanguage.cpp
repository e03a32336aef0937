/*
 * Describes the supported languages through one constant table and decides which of them is in
 * use. Free-form tags pass through match(), which resolve() applies to a list in order of
 * preference. The choice lives in the user defaults, either as a language code or as the code for
 * following the system, and current() works it out anew on each call. Both setters preload the
 * language and post a notification; a process-wide counter can keep setCurrent() from storing its
 * choice meanwhile.
 */
#include "TarnKit/Localization/TarnLanguage.h"

#include <algorithm>
#include <array>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"

namespace tarn {
namespace {

struct LanguageInfo {
  std::string_view code;
  std::string_view englishName;
  std::string_view nativeName;
  // Not simply the code in capitals: "pt-BR" shows as "PT" and "zh-Hant" as "ZH-TW".
  std::string_view shortCode;
  bool isRTL;
};

// Indexed by TarnLanguage::Case.
constexpr std::array<LanguageInfo, TarnLanguage::caseCount> languageTable{{
    {"ar", "Arabic", "العربية", "AR", true},
    {"az", "Azerbaijani", "Azərbaycanca", "AZ", false},
    {"bg", "Bulgarian", "Български", "BG", false},
    {"ca", "Catalan", "Català", "CA", false},
    {"cs", "Czech", "Čeština", "CS", false},
    {"da", "Danish", "Dansk", "DA", false},
    {"de", "German", "Deutsch", "DE", false},
    {"el", "Greek", "Ελληνικά", "EL", false},
    {"en", "English", "English", "EN", false},
    {"es", "Spanish", "Español", "ES", false},
    {"fa", "Persian", "فارسی", "FA", true},
    {"fi", "Finnish", "Suomi", "FI", false},
    {"fr", "French", "Français", "FR", false},
    {"he", "Hebrew", "עברית", "HE", true},
    {"hi", "Hindi", "हिन्दी", "HI", false},
    {"hr", "Croatian", "Hrvatski", "HR", false},
    {"hu", "Hungarian", "Magyar", "HU", false},
    {"id", "Indonesian", "Bahasa Indonesia", "ID", false},
    {"it", "Italian", "Italiano", "IT", false},
    {"ja", "Japanese", "日本語", "JA", false},
    {"ko", "Korean", "한국어", "KO", false},
    {"ms", "Malay", "Bahasa Melayu", "MS", false},
    {"nb", "Norwegian Bokmål", "Norsk Bokmål", "NB", false},
    {"nl", "Dutch", "Nederlands", "NL", false},
    {"pl", "Polish", "Polski", "PL", false},
    {"pt-BR", "Portuguese (Brazil)", "Português (Brasil)", "PT", false},
    {"pt-PT", "Portuguese (Portugal)", "Português (Portugal)", "PT-PT", false},
    {"ro", "Romanian", "Română", "RO", false},
    {"ru", "Russian", "Русский", "RU", false},
    {"sk", "Slovak", "Slovenčina", "SK", false},
    {"sv", "Swedish", "Svenska", "SV", false},
    {"th", "Thai", "ไทย", "TH", false},
    {"tr", "Turkish", "Türkçe", "TR", false},
    {"uk", "Ukrainian", "Українська", "UK", false},
    {"vi", "Vietnamese", "Tiếng Việt", "VI", false},
    {"zh-Hans", "Chinese (Simplified)", "简体中文", "ZH", false},
    {"zh-Hant", "Chinese (Traditional)", "繁體中文", "ZH-TW", false},
}};

// The index is not checked, so a language's value must be below caseCount and the table must
// follow the order of the enum.
const LanguageInfo& infoOf(TarnLanguage language) { return languageTable[language.value()]; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Expects both arguments in lower case. The dash check keeps longer primary codes apart: "zh-tw"
// belongs to "zh", "zha" does not.
bool isLanguageFamily(std::string_view tag, std::string_view primary) {
  return tag == primary || (tag.size() > primary.size() && startsWith(tag, primary) && tag[primary.size()] == '-');
}

// Only a counter and a lock: the body of applyFollowSystem() runs without the lock.
class TarnLanguagePersistenceGuard {
 public:
  static TarnLanguagePersistenceGuard& shared() {
    // Allocated once and never destroyed, so it can still be used while other static objects are
    // torn down at exit.
    static TarnLanguagePersistenceGuard* instance = new TarnLanguagePersistenceGuard();
    return *instance;
  }
  int64_t depth() {
    std::lock_guard lock(mutex_);
    return suppressDepth_;
  }
  void raise() {
    std::lock_guard lock(mutex_);
    ++suppressDepth_;
  }
  void lower() {
    std::lock_guard lock(mutex_);
    // Stops at zero, so a surplus lower() cannot cancel a later raise().
    if (suppressDepth_ > 0) --suppressDepth_;
  }

 private:
  std::mutex mutex_;
  // Guarded by mutex_. It is a depth rather than a flag, so nested scopes end suppression only
  // when the outermost one closes.
  int64_t suppressDepth_ = 0;
};

// Lowers the depth again when the body throws.
struct SuppressScope {
  SuppressScope() { TarnLanguagePersistenceGuard::shared().raise(); }
  ~SuppressScope() { TarnLanguagePersistenceGuard::shared().lower(); }
  // A copy would lower the depth a second time for a single raise.
  SuppressScope(const SuppressScope&) = delete;
  SuppressScope& operator=(const SuppressScope&) = delete;
};

void storePreference(std::string_view code) {
  platform::UserDefaults::standard()->set(TarnLanguage::defaultsKey, std::string(code));
}

void preloadAndNotify(TarnLanguage language) {
  // The preload is requested before the post, because observers are likely to ask for texts in the
  // new language.
  TarnLocalizationStore::shared().preloadIfNeeded(language);
  platform::NotificationCenter::defaultCenter().post(tarnLanguageDidChange, language);
}

}  // namespace

// The view points into the constant table, so it stays valid for the life of the process.
std::string_view TarnLanguage::rawValue() const { return infoOf(*this).code; }
platform::Locale TarnLanguage::locale() const { return platform::Locale(rawValue()); }

std::string_view TarnLanguage::englishName() const { return infoOf(*this).englishName; }
std::string_view TarnLanguage::nativeName() const { return infoOf(*this).nativeName; }
std::string_view TarnLanguage::shortCode() const { return infoOf(*this).shortCode; }
bool TarnLanguage::isRTL() const { return infoOf(*this).isRTL; }

std::optional<TarnLanguage> TarnLanguage::fallbackParent() const {
  switch (value_) {
    case ptPT:
      return TarnLanguage(ptBR);
    case zhHant:
      return TarnLanguage(zhHans);
    default:
      return std::nullopt;
  }
}

// Gives "Deutsch (German)", but just "English" where both names are the same apart from case.
std::string TarnLanguage::displayName() const {
  const LanguageInfo& info = infoOf(*this);
  if (platform::UnicodeText::lowercased(info.nativeName) == platform::UnicodeText::lowercased(info.englishName)) {
    return std::string(info.nativeName);
  }
  return std::string(info.nativeName) + " (" + std::string(info.englishName) + ")";
}

// Compares exactly, including case: "pt-BR" is found and "pt-br" is not. match() is the tolerant
// way in.
std::optional<TarnLanguage> TarnLanguage::fromRawValue(std::string_view code) {
  for (TarnLanguage language : allCases()) {
    if (language.rawValue() == code) return language;
  }
  return std::nullopt;
}

const std::vector<TarnLanguage>& TarnLanguage::allCases() {
  static const std::vector<TarnLanguage> cases = [] {
    std::vector<TarnLanguage> out;
    out.reserve(caseCount);
    for (std::size_t i = 0; i < caseCount; ++i) out.push_back(TarnLanguage(static_cast<Case>(i)));
    return out;
  }();
  return cases;
}

const std::vector<TarnLanguage>& TarnLanguage::sortedCases() {
  static const std::vector<TarnLanguage> cases = [] {
    std::vector<TarnLanguage> out = allCases();
    // Orders by English name, so a list showing native names will not look alphabetical by those.
    std::stable_sort(out.begin(), out.end(), [](TarnLanguage a, TarnLanguage b) {
      return platform::UnicodeText::lowercased(a.englishName()) < platform::UnicodeText::lowercased(b.englishName());
    });
    return out;
  }();
  return cases;
}

// Goes from the exact code to broader guesses: a full match ignoring case, then the families with
// regional or script variants, then the primary part alone. Underscores count as dashes, so
// "pt_PT" matches at the first stage. The result is nullopt for a blank tag or an unsupported
// language.
std::optional<TarnLanguage> TarnLanguage::match(std::string_view rawTag) {
  std::string tag = platform::UnicodeText::trimmingWhitespaceAndNewlines(rawTag);
  std::replace(tag.begin(), tag.end(), '_', '-');
  if (tag.empty()) return std::nullopt;

  for (TarnLanguage language : allCases()) {
    if (platform::AsciiText::equalsIgnoringCase(tag, platform::AsciiText::lowercased(language.rawValue())))
      return language;
  }

  const std::string lower = platform::AsciiText::lowercased(tag);
  if (isLanguageFamily(lower, "zh")) {
    // Script or region decides: "zh-HK" gives zhHant, while "zh-CN" and a bare "zh" give zhHans.
    const bool traditional =
        contains(lower, "hant") || contains(lower, "-tw") || contains(lower, "-hk") || contains(lower, "-mo");
    return TarnLanguage(traditional ? zhHant : zhHans);
  }
  // Every Portuguese tag outside "pt-pt" falls to ptBR, so "pt-AO" does too.
  if (isLanguageFamily(lower, "pt")) return TarnLanguage(startsWith(lower, "pt-pt") ? ptPT : ptBR);
  if (isLanguageFamily(lower, "no") || isLanguageFamily(lower, "nb") || isLanguageFamily(lower, "nn")) {
    return TarnLanguage(nb);
  }

  // Takes the first non-empty piece, so "de-AT" and "-de" both give "de". A tag made only of
  // dashes leaves the whole tag here, which then matches nothing.
  std::string_view primary = lower;
  std::string_view rest = lower;
  while (!rest.empty()) {
    const std::size_t dash = rest.find('-');
    const std::string_view piece = rest.substr(0, dash);
    if (!piece.empty()) {
      primary = piece;
      break;
    }
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  // "iw" and "in" are the older codes for Hebrew and Indonesian, which some systems still report.
  if (primary == "iw") return TarnLanguage(he);
  if (primary == "in") return TarnLanguage(id);
  // A primary piece has no dash, so only the table's plain codes can match here; the codes with a
  // second part depend on the family checks above.
  for (TarnLanguage language : allCases()) {
    if (platform::AsciiText::lowercased(language.rawValue()) == primary) return language;
  }
  return std::nullopt;
}

// The first tag that matches wins, even if a later one is more exact: "eu", "fr-CA", "de" gives
// French, since "eu" is not in the table. An empty list or one without a match gives English.
TarnLanguage TarnLanguage::resolve(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    if (auto language = match(tag)) return *language;
  }
  return TarnLanguage(en);
}

TarnLanguage TarnLanguage::systemResolved() { return resolve(platform::PreferredLanguages::system()); }

// A missing or blank value counts as following the system. Other text is returned trimmed but
// unchecked, so it need not name a supported language.
std::string TarnLanguage::storedPreferenceCode() {
  auto stored = platform::UserDefaults::standard()->string(defaultsKey);
  if (!stored) return std::string(systemPreferenceCode);
  std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(*stored);
  if (trimmed.empty()) return std::string(systemPreferenceCode);
  return trimmed;
}

bool TarnLanguage::isFollowingSystem() {
  return platform::AsciiText::equalsIgnoringCase(storedPreferenceCode(), systemPreferenceCode);
}

TarnLanguage TarnLanguage::current() {
  const std::string stored = storedPreferenceCode();
  if (!platform::AsciiText::equalsIgnoringCase(stored, systemPreferenceCode)) {
    // A stored code that matches no language falls through to the system's choice, although
    // isFollowingSystem() is false for it.
    if (auto language = match(stored)) return *language;
  }
  return systemResolved();
}

// While the depth is raised the choice is not stored, but the preload and the notification still
// happen. The notification then carries this language while current() keeps answering from the
// stored preference.
void TarnLanguage::setCurrent(TarnLanguage language) {
  if (TarnLanguagePersistenceGuard::shared().depth() <= 0) storePreference(language.rawValue());
  preloadAndNotify(language);
}

// Stores regardless of the depth, unlike setCurrent(). Observers receive the resolved language,
// not the system code.
void TarnLanguage::setFollowSystem() {
  storePreference(systemPreferenceCode);
  preloadAndNotify(systemResolved());
}

// Lets body call setCurrent(), for instance to bring a control into line, without replacing the
// system preference just stored. The depth rises only after setFollowSystem() has finished, so its
// own notification is posted outside the suppressed span.
void TarnLanguage::applyFollowSystem(const std::function<void()>& body) {
  setFollowSystem();
  SuppressScope suppress;
  // Calling an empty std::function would throw.
  if (body) body();
}

// Does not reject a value: anything that is not a string is treated as blank, and blank, system or
// unknown codes resolve through the system. The exact code is tried before the tolerant match.
TarnLanguage TarnLanguage::fromJson(const nlohmann::json& value) {
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  const std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(text);
  if (trimmed.empty() || platform::AsciiText::equalsIgnoringCase(trimmed, systemPreferenceCode))
    return systemResolved();
  if (auto exact = fromRawValue(trimmed)) return *exact;
  if (auto matched = match(trimmed)) return *matched;
  return systemResolved();
}

// Writes the concrete code, so a value that was read as "follow the system" is saved as the
// language it resolved to.
nlohmann::json TarnLanguage::toJson() const { return std::string(rawValue()); }

}  // namespace tarn
