/*
 * Maps the subtitle formats to stored names, badge labels and file extensions. rawValue is the
 * single source of the stored names: fromRawValue searches allCases by it, toJson writes it,
 * fromJson reads it back and the hash is taken from it. Changing one of its strings therefore
 * makes documents that hold the old string unreadable.
 */
#include "StrevioCore/Models/SubtitleFormat.h"

#include <string>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {

const std::array<SubtitleFormat, 4>& SubtitleFormat::allCases() {
  static const std::array<SubtitleFormat, 4> cases{srt, vtt, ass, generated};
  return cases;
}

std::optional<SubtitleFormat> SubtitleFormat::fromRawValue(std::string_view rawValue) {
  // Searching through rawValue keeps both directions in step. A format left out of allCases could
  // be written but not read back.
  for (SubtitleFormat format : allCases()) {
    if (format.rawValue() == rawValue) return format;
  }
  return std::nullopt;
}

std::optional<SubtitleFormat> SubtitleFormat::detect(const platform::Url& url) {
  const std::string extension = platform::UnicodeText::lowercased(url.pathExtension());
  if (extension == "srt") return srt;
  // The longer spellings are accepted as input only; a "webvtt" file is stored as "vtt" and an
  // "ssa" file as "ass".
  if (extension == "vtt" || extension == "webvtt") return vtt;
  if (extension == "ass" || extension == "ssa") return ass;
  return std::nullopt;
}

std::string_view SubtitleFormat::rawValue() const {
  switch (value_) {
    case srt:
      return "srt";
    case vtt:
      return "vtt";
    case ass:
      return "ass";
    case generated:
      return "generated";
  }
  // The switch names each enumerator, so only a number cast to the enum from outside its list gets
  // here.
  return "srt";
}

std::string_view SubtitleFormat::displayBadge() const {
  switch (value_) {
    case srt:
      return "SRT";
    case vtt:
      return "VTT";
    case ass:
      return "ASS";
    case generated:
      return "AI";
  }
  return "SRT";
}

nlohmann::json SubtitleFormat::toJson() const { return std::string(rawValue()); }

SubtitleFormat SubtitleFormat::fromJson(const nlohmann::json& value, const std::string& path) {
  // A value decoded on its own has no path, so its errors begin with "value".
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a subtitle format string");
  if (auto format = fromRawValue(value.get_ref<const std::string&>())) return *format;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a subtitle format");
}

}  // namespace strevio

std::size_t std::hash<strevio::SubtitleFormat>::operator()(const strevio::SubtitleFormat& format) const noexcept {
  return std::hash<std::string_view>{}(format.rawValue());
}
