#pragma once
// A P-256 key pair for ES256 signatures (ECDSA over SHA-256, the 64-byte R||S form that JWS uses),
// and the check of such a signature with a public key in PEM form. Backed by OpenSSL.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ES256SigningKey {
 public:
  // A new random key pair. Throws std::runtime_error when the system cannot make one.
  ES256SigningKey();
  ~ES256SigningKey();
  ES256SigningKey(const ES256SigningKey&) = delete;
  ES256SigningKey& operator=(const ES256SigningKey&) = delete;

  std::string publicKeyPEM() const;
  // The 64-byte signature of the bytes. Throws std::runtime_error on a failure of the library.
  std::string sign(std::string_view bytes) const;

  // Whether signature (64 bytes R||S) signs the bytes under the PEM public key; false for anything
  // malformed. Never throws.
  static bool verify(std::string_view bytes, std::string_view signature, std::string_view publicKeyPEM);

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

}  // namespace platform
