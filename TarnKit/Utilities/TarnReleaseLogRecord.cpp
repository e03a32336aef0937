/*
 * Decodes and encodes one release note and picks its text for a language. Decoding starts from a
 * default record and overwrites it key by key, throwing at the first wrong type, so no half-read
 * record is returned. The two localized getters share one search over the translation maps and
 * differ only in what counts as a usable entry and in the plain field they end with.
 */
#include "TarnKit/Utilities/TarnReleaseLogRecord.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

// One element that is not a string rejects the whole list. The path only serves to name the place
// in the error message.
std::vector<std::string> stringList(const nlohmann::json& value, const std::string& path) {
  if (!value.is_array()) throw platform::JsonDecodingError(path + ": expected an array of strings");
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) throw platform::JsonDecodingError(path + ": expected an array of strings");
    out.push_back(element.get<std::string>());
  }
  return out;
}

// Returns nullptr when the reader has no value for the key, which callers take as nothing to read;
// a value of another type throws through the reader.
const nlohmann::json* objectMember(const platform::JsonObjectReader& reader, std::string_view key) {
  const nlohmann::json* value = reader.raw(key);
  if (value != nullptr && !value->is_object()) reader.fail(key, "expected an object");
  return value;
}

// The first entry that counts under the language, its fallback parent, then English.
template <typename Value, typename Counts>
const Value* localizedEntry(const std::map<std::string, Value>& entries, TarnLanguage language, Counts counts) {
  auto lookup = [&](std::string_view code) -> const Value* {
    const auto found = entries.find(std::string(code));
    // An entry that is present but does not count is treated like a missing one, so the search
    // goes on. The result points into the map and is valid only while that entry exists; the
    // callers copy it.
    return found != entries.end() && counts(found->second) ? &found->second : nullptr;
  };
  if (const Value* value = lookup(language.rawValue())) return value;
  if (const std::optional<TarnLanguage> parent = language.fallbackParent()) {
    if (const Value* value = lookup(parent->rawValue())) return value;
  }
  // When English does not count either, the caller gets nullptr and uses its unlocalized field.
  return lookup("en");
}

}  // namespace

// Not a unique key by itself: two records that agree in these four fields share an id, even if
// their summaries differ.
std::string TarnReleaseLogRecord::id() const { return fmt::format("{}-{}-{}-{}", timestamp, app, toVersion, toBuild); }

// "2024-05-01T09:30:00Z" gives "2024-05-01". The text is cut, not parsed as a date.
std::string TarnReleaseLogRecord::shortDate() const { return platform::UnicodeText::graphemePrefix(timestamp, 10); }

std::string TarnReleaseLogRecord::localizedSummary(TarnLanguage language) const {
  // An empty translation is passed over: with only "pt-BR" as "" and "en" as "Fixed", Brazilian
  // Portuguese gets "Fixed".
  const std::string* text =
      localizedEntry(summaryI18n, language, [](const std::string& candidate) { return !candidate.empty(); });
  return text != nullptr ? *text : summary;
}

std::vector<std::string> TarnReleaseLogRecord::localizedDetails(TarnLanguage language) const {
  const std::vector<std::string>* lines = localizedEntry(
      detailsI18n, language, [](const std::vector<std::string>& candidate) { return !candidate.empty(); });
  return lines != nullptr ? *lines : details;
}

nlohmann::json TarnReleaseLogRecord::toJson() const {
  // Started as an object because a default JSON value is null; an empty map is thus written as {},
  // which fromJson accepts.
  nlohmann::json summaries = nlohmann::json::object();
  for (const auto& [code, text] : summaryI18n) summaries[code] = text;
  nlohmann::json detailLists = nlohmann::json::object();
  for (const auto& [code, lines] : detailsI18n) detailLists[code] = lines;
  return nlohmann::json{
      {"timestamp", timestamp},
      {"app", app},
      {"fromVersion", fromVersion},
      {"toVersion", toVersion},
      {"fromBuild", fromBuild},
      {"toBuild", toBuild},
      {"bumpKind", bumpKind},
      {"section", section},
      {"summary", summary},
      {"details", details},
      {"summary_i18n", std::move(summaries)},
      {"details_i18n", std::move(detailLists)},
      {"gitCommit", gitCommit},
  };
}

TarnReleaseLogRecord TarnReleaseLogRecord::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  TarnReleaseLogRecord record;
  // Each field's current value is passed as the fallback, so the defaults live only in the
  // struct's initializers; without a toBuild key, for example, the build stays 100.
  record.timestamp = reader.stringOr("timestamp", record.timestamp);
  record.app = reader.stringOr("app", record.app);
  record.fromVersion = reader.stringOr("fromVersion", record.fromVersion);
  record.toVersion = reader.stringOr("toVersion", record.toVersion);
  record.fromBuild = reader.intOr("fromBuild", record.fromBuild);
  record.toBuild = reader.intOr("toBuild", record.toBuild);
  record.bumpKind = reader.stringOr("bumpKind", record.bumpKind);
  record.section = reader.stringOr("section", record.section);
  record.summary = reader.stringOr("summary", record.summary);
  if (const nlohmann::json* lines = reader.raw("details"))
    record.details = stringList(*lines, reader.keyPath("details"));
  if (const nlohmann::json* map = objectMember(reader, "summary_i18n")) {
    for (const auto& [code, text] : map->items()) {
      if (!text.is_string()) reader.fail("summary_i18n", "expected an object of strings");
      // Codes are stored exactly as written and not checked against the known languages, so a
      // misspelt code is kept but not found by the getters.
      record.summaryI18n[code] = text.get<std::string>();
    }
  }
  if (const nlohmann::json* map = objectMember(reader, "details_i18n")) {
    for (const auto& [code, lines] : map->items()) {
      // The code is appended to the path, so an error names the language, as in a path ending in
      // "details_i18n.en".
      record.detailsI18n[code] = stringList(lines, reader.keyPath("details_i18n") + "." + code);
    }
  }
  record.gitCommit = reader.stringOr("gitCommit", record.gitCommit);
  return record;
}

}  // namespace tarn
