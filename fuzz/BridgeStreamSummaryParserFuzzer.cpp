// Arbitrary bytes as ffprobe's stream list; the reader must never throw, and a summary it gives holds no
// negative size, a frame rate that is a finite number not below 0, and lower-case codec names.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "StrevioCore/Services/BridgeStreamSummaryParser.h"

namespace {

bool hasUpperCaseASCII(const std::optional<std::string>& text) {
  if (!text) return false;
  for (const char c : *text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto probe = strevio::BridgeStreamSummaryParser::parse(text);
  if (probe) {
    if (probe->width < 0 || probe->height < 0) __builtin_trap();
    if (!std::isfinite(probe->frameRate) || probe->frameRate < 0) __builtin_trap();
    if (hasUpperCaseASCII(probe->videoCodec) || hasUpperCaseASCII(probe->audioCodec)) __builtin_trap();
    if (!probe->hasVideo && (probe->videoCodec || probe->width != 0 || probe->isHDR)) __builtin_trap();
    if (!probe->hasAudio && probe->audioCodec) __builtin_trap();
  }
  const double rate = strevio::BridgeStreamSummaryParser::frameRate(text);
  if (!std::isfinite(rate) || rate < 0) __builtin_trap();
  return 0;
}
