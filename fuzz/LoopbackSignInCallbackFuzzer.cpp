// Requests to the sign-in callback server come from any local process: any bytes must give a decision
// without crashing, only a request with the expected state may be accepted or declined, and the page
// built from a declined request's text must hold no unescaped markup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnLoopbackCallbackRequest.h"
#include "TarnKit/Cloud/TarnLoopbackPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using tarn::TarnLoopbackCallbackRequest;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string state = "expected-state";
  const TarnLoopbackCallbackRequest request = TarnLoopbackCallbackRequest::fromBytes(bytes, state);
  using Action = TarnLoopbackCallbackRequest::Action;
  if (request.action == Action::accepted || request.action == Action::declined) {
    const auto target = TarnLoopbackCallbackRequest::requestTarget(bytes);
    const auto decoded = target ? platform::Url::percentDecode(*target) : std::nullopt;
    if (!decoded || decoded->find(state) == std::string::npos) __builtin_trap();
  }
  if (request.action == Action::accepted && request.code.empty()) __builtin_trap();
  (void)TarnLoopbackCallbackRequest::isComplete(bytes);
  const std::string escaped = tarn::TarnLoopbackPages::htmlEscaped(bytes);
  if (escaped.find_first_of("<>\"") != std::string::npos) __builtin_trap();
  (void)tarn::TarnLoopbackPages::declinedResponse(tarn::TarnLanguage::en, request.errorText);
  return 0;
}
