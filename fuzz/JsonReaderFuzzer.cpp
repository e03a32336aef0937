// Arbitrary bytes through the JSON reader; whatever it accepts must survive the writer in both styles
// and read back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = platform::JsonReader::parse(text);
  if (!value) return 0;
  for (const auto style : {platform::JsonStyle::compact, platform::JsonStyle::pretty}) {
    std::string written;
    try {
      written = platform::JsonWriter::write(*value, style);
    } catch (const platform::JsonEncodingError&) {
      continue;
    }
    // Numbers may change kind (25.0 is written 25) but never value.
    const auto reread = platform::JsonReader::parse(written);
    if (!reread || *reread != *value) std::abort();
  }
  return 0;
}
