#pragma once
// Settings of the in-app credit purchases, fixed at build time: the namespace prefix from which the
// purchase account token of a user id that is not a UUID is derived (STREVIO_APP_ACCOUNT_TOKEN_NAMESPACE).
// The credits gateway derives the same token with the same prefix, so it must match the gateway's.
#include <string>

namespace tarn::TarnStoreKitBillingDeployment {

const std::string& appAccountTokenNamespace();

}  // namespace tarn::TarnStoreKitBillingDeployment
