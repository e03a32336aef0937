/*
 * Reads chapter markers from JSON or timestamp text and finds the one playing at a given time.
 * Both readers collect markers in input order and pass them to detail::finalizeMarkers(), which
 * sorts them and fills in missing ends; activeChapter() relies on that order to stop early.
 * discoverSidecarChapters() tries the JSON file first and turns to the text file when that one
 * throws or yields nothing. Times in text lines go through extractLeadingTimestamp() to
 * parseClockToken().
 */
#include "StrevioCore/Engine/ChapterParser.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <string>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Engine/ChapterParserError.h"

namespace strevio::ChapterParser {
namespace {

namespace scan = platform::TextScanning;

constexpr double kActiveChapterLeadSeconds = 0.05;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The value of the first key that the object holds, null included; only that key is looked at.
const nlohmann::json* firstPresent(const nlohmann::json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = object.find(key);
    // Points into the object, so it is valid only while the object lives unchanged. A null under
    // an earlier key hides a later one: with "startTimeSeconds" null and "start" 5, the null is
    // returned.
    if (it != object.end()) return &*it;
  }
  return nullptr;
}

// An empty array passes, so "[]" yields no markers instead of a structure error. A single element
// that is not an object rejects the whole array.
bool isArrayOfObjects(const nlohmann::json& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const auto& e) { return e.is_object(); });
}

std::optional<ChapterMarker> markerFromEntry(const nlohmann::json& entry) {
  const std::optional<double> start = detail::doubleValue(
      firstPresent(entry, {"startTimeSeconds", "timestampSeconds", "startSeconds", "startTime", "start"}));
  // Without a readable start of at least 0 the entry is dropped; an unreadable end merely stays
  // absent, for finalizeMarkers() to fill.
  if (!start || *start < 0) return std::nullopt;
  const std::optional<double> end =
      detail::doubleValue(firstPresent(entry, {"endTimeSeconds", "endSeconds", "endTime", "end"}));

  std::string_view title;
  for (const char* key : {"title", "name", "sceneName"}) {
    const auto it = entry.find(key);
    // The first key that holds a string decides, even a blank one: a blank "title" beside a "name"
    // drops the entry, while a numeric "title" lets "name" be tried.
    if (it != entry.end() && it->is_string()) {
      title = scan::trimWhitespaceAndNewlines(it->get_ref<const std::string&>());
      break;
    }
  }
  if (title.empty()) return std::nullopt;

  std::optional<platform::Uuid> id;
  if (const auto it = entry.find("id"); it != entry.end() && it->is_string()) {
    id = platform::Uuid::parse(it->get_ref<const std::string&>());
  }
  // The title is still a view into the entry's string here, so it is copied into the marker.
  return ChapterMarker(id ? *id : platform::Uuid(), std::string(title), *start, end);
}

// A whole decimal number, an optional sign allowed.
std::optional<int64_t> wholeNumber(std::string_view text) { return platform::NumberText::parseInt64(text); }

// Seconds of a clock: at least 0 and below 60.
std::optional<double> clockSeconds(std::string_view text) {
  const std::optional<double> value = platform::NumberText::parseDouble(text);
  // The negated comparisons also turn NaN away; 59.9 passes and 60 does not.
  if (!value || !(*value >= 0) || !(*value < 60)) return std::nullopt;
  return value;
}

// The one bullet a timestamp line may begin with, and its length in bytes.
std::size_t bulletLength(std::string_view line) {
  for (std::string_view bullet : {std::string_view("-"), std::string_view("\u2022"), std::string_view("*")}) {
    // The size is in bytes, as the caller's substr() needs: the round bullet is one character but
    // three bytes in UTF-8.
    if (scan::startsWithCharacters(line, bullet)) return bullet.size();
  }
  return 0;
}

// Dashes and colons that separate a title from its timestamp.
std::size_t separatorLength(std::string_view title) {
  for (std::string_view separator :
       {std::string_view("-"), std::string_view("\u2013"), std::string_view("\u2014"), std::string_view(":")}) {
    if (scan::startsWithCharacters(title, separator)) return separator.size();
  }
  return 0;
}

std::optional<std::string> readUTF8File(const std::string& path) {
  try {
    std::string text = platform::FileIO::readFile(path);
    // A file that is not valid UTF-8 is treated like a missing one.
    if (!scan::isValidUTF8(text)) return std::nullopt;
    return text;
  } catch (const platform::FileError&) {
    // A missing or unreadable sidecar is the usual case: most media has none.
    return std::nullopt;
  }
}

}  // namespace

std::vector<ChapterMarker> parseJSON(std::string_view bytes, std::optional<double> totalDuration) {
  std::optional<nlohmann::json> document = platform::JsonReader::parse(bytes);
  if (!document || !(document->is_object() || document->is_array())) {
    throw platform::JsonDecodingError("The data couldn't be read because it isn't in the correct format.");
  }

  // Will point into `document`, which therefore has to outlive the loop below.
  const nlohmann::json* entries = nullptr;
  if (isArrayOfObjects(*document)) {
    entries = &*document;
  } else if (document->is_object()) {
    const auto chapters = document->find("chapters");
    if (chapters != document->end() && isArrayOfObjects(*chapters)) entries = &*chapters;
  }
  if (!entries) throw ChapterParserError(ChapterParserError::Code::invalidJSONStructure);

  std::vector<ChapterMarker> markers;
  markers.reserve(entries->size());
  for (const auto& entry : *entries) {
    // An unusable entry is skipped without failing the rest of the document.
    if (auto marker = markerFromEntry(entry)) markers.push_back(std::move(*marker));
  }
  return detail::finalizeMarkers(std::move(markers), totalDuration);
}

std::vector<ChapterMarker> parseYouTubeText(std::string_view text, std::optional<double> totalDuration) {
  // The mark would otherwise stand in front of the first line's timestamp.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<ChapterMarker> markers;

  std::size_t start = 0;
  while (start < text.size()) {
    // Lines end at LF, CR LF or a lone CR.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = scan::trimWhitespace(text.substr(start, end - start));
    // Steps over two bytes for CR LF and one otherwise, so "a\r\nb" goes on at offset 3. On the
    // last line the start passes the end of the text, which finishes the loop.
    start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);

    if (line.empty() || scan::startsWithCharacters(line, "#")) continue;
    // Only one bullet is taken off: "- 1:05 Part one" becomes "1:05 Part one".
    if (const std::size_t bullet = bulletLength(line)) line = scan::trimWhitespace(line.substr(bullet));

    const auto timestamp = detail::extractLeadingTimestamp(line);
    if (!timestamp) continue;

    std::string_view title = scan::trimWhitespace(timestamp->second);
    while (const std::size_t separator = separatorLength(title)) title = scan::trimWhitespace(title.substr(separator));
    // The number counts markers accepted so far, not lines, and is given before sorting: an
    // untitled third marker becomes "Chapter 3".
    std::string chapterTitle = title.empty() ? "Chapter " + std::to_string(markers.size() + 1) : std::string(title);
    markers.emplace_back(platform::Uuid(), std::move(chapterTitle), timestamp->first);
  }
  return detail::finalizeMarkers(std::move(markers), totalDuration);
}

std::vector<ChapterMarker> discoverSidecarChapters(const platform::Url& mediaURL, std::optional<double> totalDuration) {
  if (!mediaURL.isFileURL()) return {};
  const std::string stem = platform::FilePaths::deletingExtension(mediaURL.path());
  try {
    // The file is read inside the try, so a missing file and a malformed one both end in the
    // catch.
    std::vector<ChapterMarker> markers = parseJSON(platform::FileIO::readFile(stem + ".chapters.json"), totalDuration);
    if (!markers.empty()) return markers;
  } catch (const std::exception&) {
    // Most media has no sidecar; a broken JSON one gives way to the text one.
  }
  if (const auto text = readUTF8File(stem + ".chapters.txt")) {
    std::vector<ChapterMarker> markers = parseYouTubeText(*text, totalDuration);
    if (!markers.empty()) return markers;
  }
  return {};
}

std::optional<ChapterMarker> activeChapter(double time, const std::vector<ChapterMarker>& markers) {
  // A NaN time would make the comparison in the loop false for each marker and select the last
  // one.
  if (markers.empty() || !std::isfinite(time)) return std::nullopt;
  const ChapterMarker* active = nullptr;
  for (const auto& marker : markers) {
    // At time 9.96 a chapter starting at 10 is active already, since 10 is not above 10.01. Ends
    // are not consulted, so a chapter stays active until the next one starts.
    if (marker.startTimeSeconds > time + kActiveChapterLeadSeconds) break;
    active = &marker;
  }
  if (!active) return std::nullopt;
  return *active;
}

namespace detail {

std::optional<double> doubleValue(const nlohmann::json* value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  // nlohmann's is_number() is false for Booleans, so they need their own branch.
  if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
  if (value->is_string()) return platform::NumberText::parseDouble(value->get_ref<const std::string&>());
  return std::nullopt;
}

std::vector<ChapterMarker> finalizeMarkers(std::vector<ChapterMarker> markers, std::optional<double> totalDuration) {
  // Stability keeps markers with equal starts in their input order.
  std::stable_sort(markers.begin(), markers.end(), [](const ChapterMarker& a, const ChapterMarker& b) {
    return a.startTimeSeconds < b.startTimeSeconds;
  });
  for (std::size_t i = 0; i < markers.size(); ++i) {
    ChapterMarker& marker = markers[i];
    if (marker.endTimeSeconds) continue;
    // Starts 0, 65 and 130 with a total of 200 get the ends 65, 130 and 200. Without a usable
    // total the last marker keeps no end.
    if (i + 1 < markers.size()) {
      marker.endTimeSeconds = markers[i + 1].startTimeSeconds;
    } else if (totalDuration && std::isfinite(*totalDuration) && *totalDuration > marker.startTimeSeconds) {
      marker.endTimeSeconds = *totalDuration;
    }
  }
  return markers;
}

std::optional<std::pair<double, std::string_view>> extractLeadingTimestamp(std::string_view line) {
  if (line.empty()) return std::nullopt;
  const char open = line.front();
  if ((open == '[' || open == '(') && scan::isStandaloneCharacter(line, 0)) {
    const std::size_t close = scan::findCharacter(line, open == '[' ? ']' : ')', 1);
    if (close != std::string_view::npos) {
      // "[02:10] Part two" gives 130 and " Part two". If the brackets hold no clock time, the line
      // gets a second try below as plain text.
      if (const auto seconds = parseClockToken(line.substr(1, close - 1))) {
        return std::pair{*seconds, line.substr(close + 1)};
      }
    }
  }
  const std::size_t space = scan::firstWhitespaceOffset(line);
  // A time without brackets must be followed by whitespace, so a trimmed line holding just "1:05"
  // gives nothing, whereas "[1:05]" gives 65 and an empty rest.
  if (space == line.size()) return std::nullopt;
  if (const auto seconds = parseClockToken(line.substr(0, space))) return std::pair{*seconds, line.substr(space)};
  return std::nullopt;
}

std::optional<double> parseClockToken(std::string_view token) {
  token = scan::trimWhitespaceAndNewlines(token);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = token.find(':', start);
    parts.push_back(token.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
    // Stops early on a token with many colons. Exactly four parts get past this test and reach the
    // final return.
    if (parts.size() > 3) return std::nullopt;
  }
  for (std::string_view part : parts) {
    if (part.empty()) return std::nullopt;
  }
  if (parts.size() == 3) {
    const auto hours = wholeNumber(parts[0]);
    const auto minutes = wholeNumber(parts[1]);
    const auto seconds = clockSeconds(parts[2]);
    // Hours have no upper limit here, but minutes must be 0 to 59: "1:02:03.5" gives 3600 + 120 +
    // 3.5 = 3723.5.
    if (!hours || *hours < 0 || !minutes || *minutes < 0 || *minutes > 59 || !seconds) return std::nullopt;
    return static_cast<double>(*hours) * 3600 + static_cast<double>(*minutes) * 60 + *seconds;
  }
  if (parts.size() == 2) {
    const auto minutes = wholeNumber(parts[0]);
    const auto seconds = clockSeconds(parts[1]);
    if (!minutes || *minutes < 0 || !seconds) return std::nullopt;
    return static_cast<double>(*minutes) * 60 + *seconds;
  }
  // A lone number such as "42" is not a clock time.
  return std::nullopt;
}

}  // namespace detail
}  // namespace strevio::ChapterParser
