// Page and model text reach the page scripts only through jsonStringLiteral, and snapshot results
// come back from pages as any bytes: the literal must always read back as one JSON string with no
// raw line separator or "</" in it, and the compact snapshot text never fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnWebPageAgentBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using tarn::TarnWebPageAgentBridge;

  const std::string literal = TarnWebPageAgentBridge::jsonStringLiteral(text);
  const auto parsed = platform::JsonReader::parse(literal);
  if (!parsed || !parsed->is_string()) __builtin_trap();
  if (literal.find("\xE2\x80\xA8") != std::string::npos || literal.find("\xE2\x80\xA9") != std::string::npos) {
    __builtin_trap();
  }
  if (literal.find("</") != std::string::npos) __builtin_trap();

  (void)TarnWebPageAgentBridge::formatCompactSnapshot(text);
  (void)TarnWebPageAgentBridge::isRiskyAction(text, std::string(text), std::nullopt);
  return 0;
}
