#pragma once
// How a purchase ended: paid (with its verification result), cancelled by the user, waiting for
// approval, or a state this system does not know.
#include <optional>

#include "Platform/AppStore/AppStoreVerificationResult.h"

namespace platform {

struct AppStorePurchaseResult {
  enum class Outcome { success, userCancelled, pending, unknown };
  Outcome outcome = Outcome::unknown;
  // Present with success.
  std::optional<AppStoreVerificationResult> verification;
};

}  // namespace platform
