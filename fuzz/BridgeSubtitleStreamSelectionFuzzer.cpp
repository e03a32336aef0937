// Arbitrary text as ffprobe's list of a source's subtitle streams. Whatever comes back must keep the
// selection's promises: at most four streams, from the first four places in rising order, each with a
// text codec in lower case.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "StrevioCore/Services/BridgeSubtitleStreamSelection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strevio;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto streams = BridgeSubtitleStreamSelection::select(text);
  if (streams.size() > BridgeSubtitleStreamSelection::kMaxExaminedStreams) __builtin_trap();
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (streams[i].position >= BridgeSubtitleStreamSelection::kMaxExaminedStreams) __builtin_trap();
    if (i > 0 && streams[i].position <= streams[i - 1].position) __builtin_trap();
    if (!BridgeSubtitleStreamSelection::isTextSubtitleCodec(streams[i].codecName)) __builtin_trap();
  }
  return 0;
}
