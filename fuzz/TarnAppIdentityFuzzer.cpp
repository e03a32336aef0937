// Arbitrary names through the identity resolver and arbitrary JSON through the identity decoder:
// a resolved identity resolves again from its raw id; a decoded identity encodes back to the same
// string; everything else is no identity or a decoding error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto identity = tarn::TarnAppIdentity::resolve(text)) {
    if (tarn::TarnAppIdentity::resolve(identity->rawValue()) != identity) std::abort();
  }
  if (auto exact = tarn::TarnAppIdentity::fromRawValue(text)) {
    if (exact->rawValue() != text) std::abort();
  }
  if (auto value = platform::JsonReader::parse(text)) {
    try {
      tarn::TarnAppIdentity decoded = tarn::TarnAppIdentity::fromJson(*value);
      if (decoded.toJson() != *value) std::abort();
    } catch (const platform::JsonDecodingError&) {
    }
  }
  return 0;
}
