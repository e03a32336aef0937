// Feeds arbitrary bytes to the ASS reader, both raw (ill-formed UTF-8 included) and through the
// decoding cascade, and runs the tools and writers on what it read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/SubtitleFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strevio;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::exercise(SubtitleParser::parseASS(bytes));
  fuzz::exercise(SubtitleParser::parseASS(SubtitleParser::decodeSubtitleString(bytes)));
  SubtitleParser::detectFormat(bytes);
  return 0;
}
