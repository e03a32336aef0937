/*
 * Converts a language pack to and from JSON. fromJson() starts from a default pack and lets each
 * reader overwrite one field, stopping at the first value of a wrong type, so the caller gets a
 * whole pack or none. decode() only adds the parsing, and toJson() writes the keys that fromJson()
 * reads, so a pack survives the round trip.
 */
#include "TarnKit/Localization/TarnLocalizationPack.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

// A missing or null key leaves the field alone; a value of the wrong type fails.
bool readText(const nlohmann::json& object, const char* key, std::string& field) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  field = it->get<std::string>();
  return true;
}

bool readTextMap(const nlohmann::json& object, const char* key, TarnLocalizationPack::TextMap& field) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  // Filled aside, so a value of the wrong type halfway through leaves field as it was.
  TarnLocalizationPack::TextMap map;
  for (auto entry = it->begin(); entry != it->end(); ++entry) {
    if (!entry.value().is_string()) return false;
    map.emplace(entry.key(), entry.value().get<std::string>());
  }
  field = std::move(map);
  return true;
}

}  // namespace

// In each initializer the outer name is the member and the inner one the parameter. In the
// constructor's body the same names would mean the parameters, which have been moved from by then.
TarnLocalizationPack::TarnLocalizationPack(std::string code, std::string nativeName, std::string englishName,
                                           bool isRTL, TextMap strings, TextMap templates)
    : code(std::move(code)),
      nativeName(std::move(nativeName)),
      englishName(std::move(englishName)),
      isRTL(isRTL),
      strings(std::move(strings)),
      templates(std::move(templates)) {}

std::optional<TarnLocalizationPack> TarnLocalizationPack::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  TarnLocalizationPack pack;
  if (!readText(value, "code", pack.code)) return std::nullopt;
  if (!readText(value, "nativeName", pack.nativeName)) return std::nullopt;
  if (!readText(value, "englishName", pack.englishName)) return std::nullopt;
  // Only JSON true and false count: 1 or "true" rejects the whole pack, while a missing or null
  // key leaves the default false.
  if (auto it = value.find("isRTL"); it != value.end() && !it->is_null()) {
    if (!it->is_boolean()) return std::nullopt;
    pack.isRTL = it->get<bool>();
  }
  if (!readTextMap(value, "strings", pack.strings)) return std::nullopt;
  if (!readTextMap(value, "templates", pack.templates)) return std::nullopt;
  return pack;
}

std::optional<TarnLocalizationPack> TarnLocalizationPack::decode(std::string_view jsonText) {
  auto value = platform::JsonReader::parse(jsonText);
  if (!value) return std::nullopt;
  return fromJson(*value);
}

nlohmann::json TarnLocalizationPack::toJson() const {
  // nlohmann::json makes an object of a braced list when every element is a pair starting with a
  // string; one element of another shape would turn the result into an array.
  return nlohmann::json{{"code", code},   {"nativeName", nativeName}, {"englishName", englishName},
                        {"isRTL", isRTL}, {"strings", strings},       {"templates", templates}};
}

}  // namespace tarn
