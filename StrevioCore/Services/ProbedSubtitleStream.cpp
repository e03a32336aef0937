#include "StrevioCore/Services/ProbedSubtitleStream.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Services/BridgeSubtitleStreamSelection.h"

namespace strevio {

namespace {

std::optional<int64_t> integerValue(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<uint64_t>();
    if (unsignedValue > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

const std::string* textMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

std::vector<ProbedSubtitleStream> ProbedSubtitleStream::listFromFFprobeOutput(std::string_view output) {
  std::vector<ProbedSubtitleStream> streams;
  const std::optional<nlohmann::json> document = platform::JsonReader::parse(output);
  if (!document || !document->is_object()) return streams;
  const auto list = document->find("streams");
  if (list == document->end() || !list->is_array()) return streams;
  if (!std::all_of(list->begin(), list->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
    return streams;
  }
  for (const nlohmann::json& entry : *list) {
    const auto indexMember = entry.find("index");
    if (indexMember == entry.end()) continue;
    const std::optional<int64_t> index = integerValue(*indexMember);
    const std::string* codec = textMember(entry, "codec_name");
    if (!index || codec == nullptr) continue;
    if (!BridgeSubtitleStreamSelection::isTextSubtitleCodec(platform::UnicodeText::lowercased(*codec))) continue;
    ProbedSubtitleStream stream;
    stream.streamIndex = *index;
    const auto tags = entry.find("tags");
    if (tags != entry.end() && tags->is_object()) {
      if (const std::string* language = textMember(*tags, "language")) stream.language = *language;
      if (const std::string* title = textMember(*tags, "title")) stream.title = *title;
    }
    streams.push_back(std::move(stream));
  }
  return streams;
}

}  // namespace strevio
