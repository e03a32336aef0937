#pragma once
// A transaction together with its signed form: verified when its signature checked out on this device,
// otherwise unverified (then only the signed text is known to be what arrived).
#include <optional>
#include <string>

#include "Platform/AppStore/AppStoreTransaction.h"

namespace platform {

struct AppStoreVerificationResult {
  // Present only when verified.
  std::optional<AppStoreTransaction> verifiedTransaction;
  // The signed transaction as compact JWS text.
  std::string jwsRepresentation;

  bool isVerified() const { return verifiedTransaction.has_value(); }
};

}  // namespace platform
