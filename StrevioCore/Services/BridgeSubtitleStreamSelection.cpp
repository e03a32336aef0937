/*
 * Filters ffprobe's subtitle list down to the streams whose codec is text. select checks the shape
 * of the list, walks its first few entries, and lowercases each codec name before
 * isTextSubtitleCodec compares it exactly. Entries that lack a usable index or codec name are
 * passed over without ending the walk.
 */
#include "StrevioCore/Services/BridgeSubtitleStreamSelection.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio::BridgeSubtitleStreamSelection {

namespace {

constexpr std::array<std::string_view, 7> kTextCodecs = {"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text"};

}  // namespace

bool isTextSubtitleCodec(std::string_view lowercasedCodecName) {
  return std::find(kTextCodecs.begin(), kTextCodecs.end(), lowercasedCodecName) != kTextCodecs.end();
}

std::vector<BridgeSubtitleStream> select(std::string_view ffprobeOutput) {
  std::vector<BridgeSubtitleStream> chosen;
  const std::optional<nlohmann::json> document = platform::JsonReader::parse(ffprobeOutput);
  if (!document || !document->is_object()) return chosen;
  const auto streams = document->find("streams");
  if (streams == document->end() || !streams->is_array()) return chosen;
  // A list with anything but objects in it is not ffprobe's list.
  if (!std::all_of(streams->begin(), streams->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
    return chosen;
  }
  // The limit counts entries looked at, not streams chosen: with four image streams first, a text
  // stream in fifth place is not reached.
  const std::size_t examined = std::min(streams->size(), kMaxExaminedStreams);
  for (std::size_t position = 0; position < examined; ++position) {
    const nlohmann::json& entry = (*streams)[position];
    if (entry.empty()) continue;
    const auto indexMember = entry.find("index");
    if (indexMember == entry.end()) continue;
    const std::optional<int64_t> index = platform::JsonReader::integerValue(*indexMember);
    const std::string* codec = platform::JsonReader::stringMember(entry, "codec_name");
    if (!index || codec == nullptr) continue;
    std::string codecName = platform::UnicodeText::lowercased(*codec);
    if (!isTextSubtitleCodec(codecName)) continue;
    BridgeSubtitleStream stream;
    // This is the place in the full list, skipped entries included. For an image stream followed
    // by a subrip one, the subrip stream gets position 1, not 0.
    stream.position = position;
    stream.index = *index;
    stream.codecName = std::move(codecName);
    // Stays in place when the tags are missing, are not an object, or hold no language text.
    stream.language = "und";
    const auto tags = entry.find("tags");
    if (tags != entry.end() && tags->is_object()) {
      if (const std::string* language = platform::JsonReader::stringMember(*tags, "language"))
        stream.language = *language;
      if (const std::string* title = platform::JsonReader::stringMember(*tags, "title")) stream.title = *title;
    }
    chosen.push_back(std::move(stream));
  }
  return chosen;
}

}  // namespace strevio::BridgeSubtitleStreamSelection
