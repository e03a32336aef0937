/*
 * Turns ffprobe's JSON text into one summary by walking the stream list once and letting the first
 * stream of each kind fill its half. parse checks the shape of the whole list before it reads any
 * member. The small member readers turn a missing or mistyped value into nullopt or 0, so one odd
 * field costs that field and not the summary. The rate text goes through frameRate, which parse
 * shares with outside callers.
 */
#include "StrevioCore/Services/BridgeStreamSummaryParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio::BridgeStreamSummaryParser {
namespace {

// Digits with an optional sign, fraction and exponent; no "inf", "nan" or hexadecimal forms.
std::optional<double> decimalNumber(std::string_view text) {
  // std::from_chars does not accept a leading plus, so "+25" has to lose it first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    // std::from_chars alone would accept "inf" and "nan"; this character check keeps them out.
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "30-1" passes the character check, but parsing stops after 30
  // and it is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

int64_t integerMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return 0;
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    // A value above the int64_t maximum becomes 0 rather than wrapping to a negative size.
    return value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(value) : 0;
  }
  if (found->is_number_integer()) return std::max<int64_t>(0, found->get<int64_t>());
  return 0;
}

std::optional<std::string> lowercasedMember(const nlohmann::json& object, const char* key) {
  const std::optional<std::string> text = stringMember(object, key);
  if (!text) return std::nullopt;
  return platform::UnicodeText::lowercased(*text);
}

}  // namespace

double frameRate(std::string_view rational) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= rational.size()) {
    std::size_t slash = rational.find('/', start);
    if (slash == std::string_view::npos) slash = rational.size();
    if (slash > start) pieces.push_back(rational.substr(start, slash - start));
    // After the last piece start lies one past the size, which ends the loop. "/25/1" yields "25"
    // and "1", and so a rate of 25.
    start = slash + 1;
  }
  if (pieces.size() != 2) return 0;
  const std::optional<double> numerator = decimalNumber(pieces[0]);
  const std::optional<double> denominator = decimalNumber(pieces[1]);
  if (!numerator || !denominator || !(*denominator > 0)) return 0;
  const double rate = *numerator / *denominator;
  return std::isfinite(rate) && rate >= 0 ? rate : 0;
}

std::optional<BridgeMediaProbe> parse(std::string_view json) {
  const std::optional<nlohmann::json> document = platform::JsonReader::parse(json);
  if (!document || !document->is_object()) return std::nullopt;
  const auto streams = document->find("streams");
  if (streams == document->end() || !streams->is_array()) return std::nullopt;
  // One entry that is not an object rejects the list, even when a usable video stream comes before
  // it.
  for (const nlohmann::json& stream : *streams) {
    if (!stream.is_object()) return std::nullopt;
  }

  BridgeMediaProbe probe;
  for (const nlohmann::json& stream : *streams) {
    const std::optional<std::string> codecType = stringMember(stream, "codec_type");
    if (!codecType) continue;
    if (*codecType == "video" && !probe.hasVideo) {
      probe.videoCodec = lowercasedMember(stream, "codec_name");
      probe.width = integerMember(stream, "width");
      probe.height = integerMember(stream, "height");
      if (const auto rate = stringMember(stream, "r_frame_rate")) probe.frameRate = frameRate(*rate);
      if (const auto transfer = lowercasedMember(stream, "color_transfer")) {
        probe.isHDR =
            transfer->find("smpte2084") != std::string::npos || transfer->find("arib-std-b67") != std::string::npos;
      }
      // Set even when codec name or size were missing, so a later video stream does not fill the
      // gaps of the first.
      probe.hasVideo = true;
    } else if (*codecType == "audio" && !probe.hasAudio) {
      probe.audioCodec = lowercasedMember(stream, "codec_name");
      probe.hasAudio = true;
    }
  }
  return probe;
}

}  // namespace strevio::BridgeStreamSummaryParser
