/*
 * Maps each picture shape to its stored string, its short label and its numeric ratio. The strings
 * are written only in rawValue; parsing, JSON and hashing all go through it, so changing one there
 * changes what stored data is accepted.
 */
#include "StrevioCore/Models/VideoAspectRatioPreset.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

// Parsing searches this list, so a new enumerator must be added here and the array size raised, or
// fromRawValue and fromJson will reject its string.
const std::array<VideoAspectRatioPreset, 6>& VideoAspectRatioPreset::allCases() {
  static const std::array<VideoAspectRatioPreset, 6> cases{auto_, fill, ratio16x9, ratio4x3, ratio21x9, ratio1x1};
  return cases;
}

std::optional<VideoAspectRatioPreset> VideoAspectRatioPreset::fromRawValue(std::string_view rawValue) {
  for (VideoAspectRatioPreset value : allCases()) {
    if (value.rawValue() == rawValue) return value;
  }
  return std::nullopt;
}

std::string_view VideoAspectRatioPreset::rawValue() const {
  switch (value_) {
    case auto_:
      return "auto";
    case fill:
      return "fill";
    case ratio16x9:
      return "ratio16x9";
    case ratio4x3:
      return "ratio4x3";
    case ratio21x9:
      return "ratio21x9";
    case ratio1x1:
      return "ratio1x1";
  }
  // Reached only when value_ holds none of the enumerators; such a value is treated as auto.
  return "auto";
}

std::string_view VideoAspectRatioPreset::shortLabel() const {
  switch (value_) {
    case auto_:
      return "Auto";
    case fill:
      return "Fill";
    case ratio16x9:
      return "16:9";
    case ratio4x3:
      return "4:3";
    case ratio21x9:
      return "21:9";
    case ratio1x1:
      return "1:1";
  }
  return "Auto";
}

std::optional<double> VideoAspectRatioPreset::numericRatio() const {
  switch (value_) {
    case auto_:
    case fill:
      return std::nullopt;
    case ratio16x9:
      // Floating-point literals matter: 16 / 9 in integers would give 1 instead of about 1.78.
      return 16.0 / 9.0;
    case ratio4x3:
      return 4.0 / 3.0;
    case ratio21x9:
      return 21.0 / 9.0;
    case ratio1x1:
      return 1.0;
  }
  return std::nullopt;
}

nlohmann::json VideoAspectRatioPreset::toJson() const { return std::string(rawValue()); }

VideoAspectRatioPreset VideoAspectRatioPreset::fromJson(const nlohmann::json& value, const std::string& path) {
  // An empty path means the value is the document's root, so the message calls it "value".
  const std::string where = path.empty() ? "value" : path;
  // The type check comes first because get_ref on a non-string would throw the JSON library's own
  // exception instead of JsonDecodingError.
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected an aspect ratio preset string");
  if (auto parsed = fromRawValue(value.get_ref<const std::string&>())) return *parsed;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not an aspect ratio preset");
}

}  // namespace strevio

std::size_t std::hash<strevio::VideoAspectRatioPreset>::operator()(
    const strevio::VideoAspectRatioPreset& value) const noexcept {
  return std::hash<std::string_view>{}(value.rawValue());
}
