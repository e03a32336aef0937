// Chat replies and error bodies are outside input: any bytes must give a classified error, a text or
// none, and a balance without infinities or NaN, never a crash; error messages stay within their cut.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnAIChatWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const int status : {402, 429, 500}) {
    const tarn::TarnAIClientError error = tarn::TarnAIChatWire::parseHTTPError(status, bytes);
    if (error.kind() == tarn::TarnAIClientError::Kind::httpError &&
        platform::UnicodeText::graphemeCount(error.message()) > tarn::TarnAIChatWire::errorMessageLimit)
      __builtin_trap();
  }
  platform::HttpResponse http;
  const std::size_t half = bytes.size() / 2;
  http.headers = {{"X-Veyra-Available-Usd", std::string(bytes.substr(0, half))},
                  {"x-veyra-credits-available", std::string(bytes.substr(half))}};
  const auto object = tarn::TarnAIChatWire::parseObject(bytes);
  const tarn::TarnAIBillingBalance balance = tarn::TarnAIChatWire::extractBillingBalance(&http, object ? &*object : nullptr);
  if ((balance.availableUSD && !std::isfinite(*balance.availableUSD)) ||
      (balance.creditsAvailable && !std::isfinite(*balance.creditsAvailable)))
    __builtin_trap();
  if (object) {
    (void)tarn::TarnAIChatWire::extractNonStreamingContent(*object);
    (void)tarn::TarnAIChatWire::extractOpenAIStreamDelta(*object);
    (void)tarn::TarnAIChatWire::extractOllamaStreamDelta(*object);
  }
  return 0;
}
