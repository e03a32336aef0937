#pragma once
// Chapter sidecars beside a local media file ("Talk.mkv" has "Talk.chapters.json", else
// "Talk.chapters.txt"): a JSON document, or the timestamp list that video sites show in descriptions.
// Stateless. Reading is forgiving: entries and lines that cannot be read are dropped; only a JSON
// document that is malformed or of another shape is an error.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Url/Url.h"
#include "StrevioCore/Models/ChapterMarker.h"

namespace strevio::ChapterParser {

// An array of chapter objects, or an object holding one under "chapters". Throws
// platform::JsonDecodingError for text that is not a JSON object or array, and ChapterParserError
// (invalidJSONStructure) for JSON of another shape.
std::vector<ChapterMarker> parseJSON(std::string_view bytes, std::optional<double> totalDuration);
// Lines such as "0:00 Intro", "- 1:05 – Part one", "[02:10] Part two". Never fails.
std::vector<ChapterMarker> parseYouTubeText(std::string_view text, std::optional<double> totalDuration);
// The chapters of a local media file's sidecar, the JSON one first; empty when there is none or
// neither can be read.
std::vector<ChapterMarker> discoverSidecarChapters(const platform::Url& mediaURL, std::optional<double> totalDuration);
// The marker playing at a time, for markers ordered by start; a start up to 0.05 s ahead counts.
std::optional<ChapterMarker> activeChapter(double time, const std::vector<ChapterMarker>& markers);

// Building blocks of the readers, exposed for their tests.
namespace detail {

// A number of a JSON value: numbers (and Booleans, which are numbers there) as they are, texts read as
// decimal numbers; none for anything else.
std::optional<double> doubleValue(const nlohmann::json* value);
// Sorted stably by start; a marker without end ends where the next one starts, the last one at the
// total duration when that lies after its start.
std::vector<ChapterMarker> finalizeMarkers(std::vector<ChapterMarker> markers, std::optional<double> totalDuration);
// The time at the start of a line and the rest of the line after it.
std::optional<std::pair<double, std::string_view>> extractLeadingTimestamp(std::string_view line);
// "h:mm:ss(.f)" or "m:ss(.f)", minutes unbounded in the short form.
std::optional<double> parseClockToken(std::string_view token);

}  // namespace detail
}  // namespace strevio::ChapterParser
