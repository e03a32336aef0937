// Arbitrary bytes through the reader of suite command envelopes, which other processes leave in the
// commands folder. Whatever decodes must encode, and that encoding must decode to the same envelope.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TarnKit/System/TarnSuiteCommandEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = tarn::TarnSuiteCommandEnvelope::decode(text);
  if (!decoded) return 0;
  const auto again = tarn::TarnSuiteCommandEnvelope::decode(decoded->encoded());
  if (!again || !(*again == *decoded)) std::abort();
  return 0;
}
