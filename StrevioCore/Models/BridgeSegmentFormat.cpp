/*
 * Converts a segment format to and from text and JSON. Parsing, encoding and hashing all go
 * through rawValue(), so the spellings live in one place. Changing one makes JSON stored under the
 * old spelling fail to decode.
 */
#include "StrevioCore/Models/BridgeSegmentFormat.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

const std::array<BridgeSegmentFormat, 2>& BridgeSegmentFormat::allCases() {
  static const std::array<BridgeSegmentFormat, 2> cases{mpegts, fmp4};
  return cases;
}

std::optional<BridgeSegmentFormat> BridgeSegmentFormat::fromRawValue(std::string_view rawValue) {
  for (BridgeSegmentFormat format : allCases()) {
    if (format.rawValue() == rawValue) return format;
  }
  return std::nullopt;
}

// Every value other than fmp4 reads as "mpegts", so a new enumerator needs its own branch here and
// in label(), and an entry in allCases() to be parsed.
std::string_view BridgeSegmentFormat::rawValue() const { return value_ == fmp4 ? "fmp4" : "mpegts"; }

std::string_view BridgeSegmentFormat::label() const { return value_ == fmp4 ? "HLS-fMP4" : "HLS-TS"; }

nlohmann::json BridgeSegmentFormat::toJson() const { return std::string(rawValue()); }

BridgeSegmentFormat BridgeSegmentFormat::fromJson(const nlohmann::json& value, const std::string& path) {
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a segment format string");
  // The string test above must come first, because get_ref throws nlohmann's own exception for
  // another JSON type.
  if (auto format = fromRawValue(value.get_ref<const std::string&>())) return *format;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a segment format");
}

}  // namespace strevio

std::size_t std::hash<strevio::BridgeSegmentFormat>::operator()(
    const strevio::BridgeSegmentFormat& format) const noexcept {
  return std::hash<std::string_view>{}(format.rawValue());
}
