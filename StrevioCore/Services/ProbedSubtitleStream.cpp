/*
 * Picks the text subtitle streams out of ffprobe's JSON. A fault in the document or its list gives
 * an empty result, while an entry without a usable index or codec name is skipped and the rest are
 * still read.
 */
#include "StrevioCore/Services/ProbedSubtitleStream.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Services/BridgeSubtitleStreamSelection.h"

namespace strevio {

std::vector<ProbedSubtitleStream> ProbedSubtitleStream::listFromFFprobeOutput(std::string_view output) {
  std::vector<ProbedSubtitleStream> streams;
  const std::optional<nlohmann::json> document = platform::JsonReader::parse(output);
  if (!document || !document->is_object()) return streams;
  const auto list = document->find("streams");
  if (list == document->end() || !list->is_array()) return streams;
  // Checked for the whole list before any entry is taken, so one stray value, as in [{...}, 5],
  // gives no streams rather than a partial list.
  if (!std::all_of(list->begin(), list->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
    return streams;
  }
  for (const nlohmann::json& entry : *list) {
    const auto indexMember = entry.find("index");
    if (indexMember == entry.end()) continue;
    const std::optional<int64_t> index = platform::JsonReader::integerValue(*indexMember);
    const std::string* codec = platform::JsonReader::stringMember(entry, "codec_name");
    if (!index || codec == nullptr) continue;
    // The lower-case form serves this test only and is not stored.
    if (!BridgeSubtitleStreamSelection::isTextSubtitleCodec(platform::UnicodeText::lowercased(*codec))) continue;
    ProbedSubtitleStream stream;
    // This is ffprobe's own number, not the position in the result: if stream 2 is skipped, stream
    // 3 still carries 3.
    stream.streamIndex = *index;
    const auto tags = entry.find("tags");
    if (tags != entry.end() && tags->is_object()) {
      if (const std::string* language = platform::JsonReader::stringMember(*tags, "language"))
        stream.language = *language;
      if (const std::string* title = platform::JsonReader::stringMember(*tags, "title")) stream.title = *title;
    }
    streams.push_back(std::move(stream));
  }
  return streams;
}

}  // namespace strevio
