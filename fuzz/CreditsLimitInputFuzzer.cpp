// Arbitrary text through the spending-cap parser: it never throws, a valid cap is finite and above zero,
// an invalid result carries no value, and the editable text of a valid cap reads back as a cap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TarnKit/UI/TarnCreditsUIFormatter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarn::TarnCreditsUIFormatter;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = TarnCreditsUIFormatter::parseLimitInput(text);
  if (!parsed.valid && parsed.value) std::abort();
  if (parsed.value && (!std::isfinite(*parsed.value) || *parsed.value <= 0)) std::abort();
  if (parsed.value) {
    const auto again =
        TarnCreditsUIFormatter::parseLimitInput(TarnCreditsUIFormatter::editableNumberText(parsed.value));
    if (!again.valid) std::abort();
    (void)TarnCreditsUIFormatter::formatCredits(*parsed.value, tarn::TarnLanguage::tr);
  }
  return 0;
}
