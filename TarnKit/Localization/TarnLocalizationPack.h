#pragma once
// The JSON form of a language pack: a description of the language plus its exact translations and
// its templates (English sentences with numbered placeholders {0}, {1}, ... and their translations).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

struct TarnLocalizationPack {
  using TextMap = std::map<std::string, std::string>;

  std::string code;
  std::string nativeName;
  std::string englishName;
  bool isRTL = false;
  // Key or English text -> translation.
  TextMap strings;
  // English template -> translated template.
  TextMap templates;

  TarnLocalizationPack() = default;
  TarnLocalizationPack(std::string code, std::string nativeName, std::string englishName, bool isRTL, TextMap strings,
                       TextMap templates);

  // Every key may be missing (or null); a present key of the wrong JSON type, a map value that is not
  // a string, or a value that is not a JSON object gives nullopt. Unknown keys are ignored.
  static std::optional<TarnLocalizationPack> fromJson(const nlohmann::json& value);
  // The same over JSON text; nullopt also for text that is not JSON. Never throws.
  static std::optional<TarnLocalizationPack> decode(std::string_view jsonText);

  // All six keys.
  nlohmann::json toJson() const;

  friend bool operator==(const TarnLocalizationPack&, const TarnLocalizationPack&) = default;
};

}  // namespace tarn
