// Feeds arbitrary text to the timestamp and timing-line parsers and checks that what they accept is a
// finite, non-negative time that formats and reads back to the same millisecond.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strevio;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto seconds = SubtitleParser::parseTimestamp(text)) {
    if (!std::isfinite(*seconds) || *seconds < 0) std::abort();
    const std::string srt = SubtitleParser::formatSRTTimestamp(*seconds);
    const std::string vtt = SubtitleToolsAndMediaProbeEngine::formatVTTTimestamp(*seconds);
    if (srt.size() != vtt.size()) std::abort();
    if (*seconds < 1e12) {
      const auto back = SubtitleParser::parseTimestamp(srt);
      if (!back || std::fabs(*back - std::round(*seconds * 1000) / 1000) > 1e-6 * (1 + *seconds)) std::abort();
    }
  }
  if (auto timing = SubtitleParser::detail::parseArrowTimingLine(text)) {
    if (!(timing->end >= timing->start) || timing->start < 0) std::abort();
  }
  return 0;
}
