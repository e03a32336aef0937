// The gateway's crediting reply is outside input: any body either decodes (and then re-encodes to the
// same value, with a credit unit of at least 1) or throws the decoding error, never anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    const auto reply = tarn::TarnApplePurchaseVerificationResponse::decode(body);
    if (reply.creditUnitMicros() < 1) __builtin_trap();
    (void)reply.availableUSD();
    (void)reply.availableCredits();
    (void)reply.creditedCredits();
    if (tarn::TarnApplePurchaseVerificationResponse::fromJSON(reply.toJSON()) != reply) __builtin_trap();
  } catch (const platform::JsonDecodingError&) {
  }
  return 0;
}
