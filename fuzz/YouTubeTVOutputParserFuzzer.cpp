// Arbitrary bytes as yt-dlp's search output and single-video output; the reader must never throw, a
// search gives videos with distinct non-empty ids, non-empty trimmed titles, a duration that is a
// finite number not below 0 and a thumbnail, and a stream carries only an http or https address with
// a host.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Services/YouTubeTVOutputParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::set<std::string> ids;
  for (const strevio::TVVideoItem& video : strevio::YouTubeTVOutputParser::parseSearch(text)) {
    if (video.id.empty() || !ids.insert(video.id).second) __builtin_trap();
    if (video.title.empty() || platform::UnicodeText::trimmingWhitespaceAndNewlines(video.title) != video.title) {
      __builtin_trap();
    }
    if (!std::isfinite(video.durationSeconds) || video.durationSeconds < 0) __builtin_trap();
    if (!video.thumbnailURLString) __builtin_trap();
  }
  const auto stream =
      strevio::YouTubeTVOutputParser::parseResolvedStream(text, "fallback", std::nullopt, platform::Date(0));
  if (stream) {
    const std::string scheme = stream->streamURL().scheme();
    if (scheme != "http" && scheme != "https") __builtin_trap();
    if (!stream->streamURL().host()) __builtin_trap();
  }
  return 0;
}
