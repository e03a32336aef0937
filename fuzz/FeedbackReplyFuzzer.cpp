// The feedback site's answers are outside input: any status and body must give a receipt (2xx) or a
// rejection with a text to show, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "TarnKit/Cloud/TarnFeedbackReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the status, so that 2xx and failing answers are both reached.
  const long status = 100 + (static_cast<long>(data[0]) << 8 | data[1]) % 500;
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto outcome = tarn::TarnFeedbackReply::read(status, body, 3, tarn::TarnLanguage::tr);
  const bool success = status >= 200 && status <= 299;
  if (success != std::holds_alternative<tarn::TarnFeedbackReceipt>(outcome)) __builtin_trap();
  if (const auto* error = std::get_if<tarn::TarnFeedbackError>(&outcome)) {
    if (error->kind() != tarn::TarnFeedbackError::Kind::serverRejected || error->text().empty()) __builtin_trap();
  }
  return 0;
}
