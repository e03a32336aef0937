#pragma once
// The random values and the S256 challenge of one browser sign-in (PKCE): the verifier, its challenge
// and the state, all base64url without padding.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

class TarnPKCECrypto {
 public:
  // byteCount bytes from the kernel's CSPRNG (getrandom), else OpenSSL's generator, base64url-encoded.
  static std::string randomBase64URL(std::size_t byteCount);
  // The SHA-256 digest of the text's bytes, base64url-encoded (43 characters).
  static std::string sha256Base64URL(std::string_view text);
  // Standard base64 with "+" as "-", "/" as "_" and no "=".
  static std::string base64URL(std::string_view bytes);
};

}  // namespace tarn
