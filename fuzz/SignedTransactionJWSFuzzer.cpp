// Signed transactions reach the crediting side from outside: any text splits or not, any payload
// decodes or not, and nothing forged verifies under a key that never signed it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/AppStore/ES256SigningKey.h"
#include "Platform/AppStore/SignedTransactionJWS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const platform::ES256SigningKey key;
  static const std::string publicKey = key.publicKeyPEM();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto parts = platform::SignedTransactionJWS::split(text)) {
    (void)platform::SignedTransactionJWS::decodePayload(parts->payload);
  }
  (void)platform::SignedTransactionJWS::decodePayload(text);
  if (platform::SignedTransactionJWS::verify(text, publicKey)) __builtin_trap();
  // A payload of the input, signed for real, comes back whole.
  if (const auto transaction = platform::SignedTransactionJWS::decodePayload(text)) {
    const std::string jws = platform::SignedTransactionJWS::sign(*transaction, key);
    if (platform::SignedTransactionJWS::verify(jws, publicKey) != transaction) __builtin_trap();
  }
  return 0;
}
