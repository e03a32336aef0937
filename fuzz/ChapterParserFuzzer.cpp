// Arbitrary bytes as a JSON chapter sidecar and as a timestamp list. The JSON reader may only fail with
// its two errors; every list that comes back is ordered by start, with finite non-negative starts and
// ends that do not lie before their start.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Engine/ChapterParser.h"
#include "StrevioCore/Engine/ChapterParserError.h"

namespace {

using namespace strevio;

void check(const std::vector<ChapterMarker>& markers) {
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const ChapterMarker& marker = markers[i];
    if (!std::isfinite(marker.startTimeSeconds) || marker.startTimeSeconds < 0) __builtin_trap();
    if (marker.endTimeSeconds && !(*marker.endTimeSeconds >= marker.startTimeSeconds)) __builtin_trap();
    if (i > 0 && markers[i - 1].startTimeSeconds > marker.startTimeSeconds) __builtin_trap();
  }
  for (double time : {-1.0, 0.0, 59.99, 3600.0, 1e300}) (void)ChapterParser::activeChapter(time, markers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::optional<double> duration : {std::optional<double>(), std::optional<double>(600.0)}) {
    try {
      check(ChapterParser::parseJSON(bytes, duration));
    } catch (const platform::JsonDecodingError&) {
    } catch (const ChapterParserError&) {
    }
    check(ChapterParser::parseYouTubeText(bytes, duration));
  }
  (void)ChapterParser::detail::parseClockToken(bytes);
  (void)ChapterParser::detail::extractLeadingTimestamp(bytes);
  return 0;
}
