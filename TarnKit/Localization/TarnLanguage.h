#pragma once
// The kit's 37 interface languages, the mapping of any language tag onto one of them, and the user's
// stored choice (one language, or following the system) in the standard user defaults.
//
// TarnLanguage::current() is read again from the defaults and the system's preferred languages on
// every call; nothing is cached.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Text/Locale.h"

namespace tarn {

// Posted on platform::NotificationCenter::defaultCenter() with the new TarnLanguage as the object.
inline constexpr std::string_view tarnLanguageDidChange = "com.veyra.languageDidChange";

class TarnLanguage {
 public:
  // Declaration order is the order of allCases() and of matching.
  enum Case : uint8_t {
    ar,
    az,
    bg,
    ca,
    cs,
    da,
    de,
    el,
    en,
    es,
    fa,
    fi,
    fr,
    he,
    hi,
    hr,
    hu,
    id,
    it,
    ja,
    ko,
    ms,
    nb,
    nl,
    pl,
    ptBR,
    ptPT,
    ro,
    ru,
    sk,
    sv,
    th,
    tr,
    uk,
    vi,
    zhHans,
    zhHant,
  };
  static constexpr std::size_t caseCount = 37;

  static constexpr std::string_view defaultsKey = "com.veyra.preferredLanguage";
  static constexpr std::string_view systemPreferenceCode = "system";

  constexpr TarnLanguage(Case value) : value_(value) {}

  constexpr Case value() const { return value_; }
  // The language code ("de", "pt-BR"); also the language's identity.
  std::string_view rawValue() const;
  // The identity of the language in lists and pickers: its code. (Named so because the case of
  // Indonesian already holds the name "id" in this scope.)
  std::string_view identifier() const { return rawValue(); }
  // The locale made from the code as its identifier ("pt-BR" gives language pt, region BR).
  platform::Locale locale() const;
  std::string_view englishName() const;
  std::string_view nativeName() const;
  // The code in upper case; "PT", "PT-PT", "ZH" and "ZH-TW" for the regional languages.
  std::string_view shortCode() const;
  bool isRTL() const;
  // pt-BR for pt-PT, zh-Hans for zh-Hant, none otherwise.
  std::optional<TarnLanguage> fallbackParent() const;
  // "Deutsch (German)"; the native name alone when it equals the English name ignoring case.
  std::string displayName() const;

  // Exact, case-sensitive code.
  static std::optional<TarnLanguage> fromRawValue(std::string_view code);
  static const std::vector<TarnLanguage>& allCases();
  // By English name, case-insensitively, stable.
  static const std::vector<TarnLanguage>& sortedCases();

  // Maps a language tag ("pt_BR", "zh-Hant-TW", "iw") onto a language; none when nothing fits.
  static std::optional<TarnLanguage> match(std::string_view tag);
  // The first tag that matches, else English.
  static TarnLanguage resolve(const std::vector<std::string>& tags);
  // resolve() over the system's preferred languages (platform::PreferredLanguages::system()).
  static TarnLanguage systemResolved();

  // The stored preference trimmed; "system" when nothing or only blanks are stored.
  static std::string storedPreferenceCode();
  static bool isFollowingSystem();
  // The stored language when it matches one, else the system's language.
  static TarnLanguage current();

  // Stores the code (unless an applyFollowSystem() body is running), preloads the language's
  // catalog in the shared localization store and posts tarnLanguageDidChange.
  static void setCurrent(TarnLanguage language);
  // Stores "system", preloads the system language's catalog and posts tarnLanguageDidChange with it.
  static void setFollowSystem();
  // setFollowSystem(), then runs the body while setCurrent() leaves the stored value alone (process
  // wide; nested calls stack).
  static void applyFollowSystem(const std::function<void()>& body);

  // Reads a coded value: a string holding a code or a tag; anything else, an empty string or "system"
  // gives systemResolved(). Never fails on content.
  static TarnLanguage fromJson(const nlohmann::json& value);
  // The code as a JSON string.
  nlohmann::json toJson() const;

  friend constexpr bool operator==(TarnLanguage a, TarnLanguage b) { return a.value_ == b.value_; }

 private:
  Case value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnLanguage> {
  std::size_t operator()(tarn::TarnLanguage language) const noexcept {
    return std::hash<std::string_view>()(language.rawValue());
  }
};
