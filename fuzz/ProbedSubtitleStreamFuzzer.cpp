// Arbitrary bytes as ffprobe's list of subtitle streams for the remux; the reader must never throw, and
// every stream it gives has a language (the tag or "und").
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "StrevioCore/Services/ProbedSubtitleStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const strevio::ProbedSubtitleStream& stream : strevio::ProbedSubtitleStream::listFromFFprobeOutput(text)) {
    (void)stream.title;
    if (stream.language.empty() && text.find("\"language\"") == std::string_view::npos) __builtin_trap();
  }
  return 0;
}
