#pragma once
// The signed form of an app-store transaction: a compact JWS (header.payload.signature, each
// base64url without padding) with the header {"alg":"ES256","typ":"JWT"} and the transaction as the
// JSON payload (ids as decimal text, "appAccountToken" only when there is one). The parser never
// throws on bad content.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppStore/AppStoreTransaction.h"
#include "Platform/AppStore/ES256SigningKey.h"

namespace platform {

class SignedTransactionJWS {
 public:
  struct Parts {
    std::string header;        // decoded JSON text
    std::string payload;       // decoded JSON text
    std::string signature;     // decoded bytes
    std::string signingInput;  // "<header>.<payload>" as it arrived
  };

  static std::string sign(const AppStoreTransaction& transaction, const ES256SigningKey& key);
  // The three parts, or none when the text is not a compact JWS.
  static std::optional<Parts> split(std::string_view jws);
  // The transaction of a payload; none when a field is missing or of the wrong type.
  static std::optional<AppStoreTransaction> decodePayload(std::string_view payloadJSON);
  // The transaction when the header names ES256 and the signature checks out under the key.
  static std::optional<AppStoreTransaction> verify(std::string_view jws, std::string_view publicKeyPEM);

  static std::string base64URL(std::string_view bytes);
  static std::optional<std::string> decodeBase64URL(std::string_view text);
};

}  // namespace platform
