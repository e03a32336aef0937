/*
 * Supplies the token prefix as one string built on first use from a macro that the build can
 * define beforehand.
 */
#include "TarnKit/Cloud/TarnStoreKitBillingDeployment.h"

#ifndef STREVIO_APP_ACCOUNT_TOKEN_NAMESPACE
// Another prefix gives the same user id another token.
#define STREVIO_APP_ACCOUNT_TOKEN_NAMESPACE "com.veyra.credits.app-account-token:"
#endif

namespace tarn::TarnStoreKitBillingDeployment {

const std::string& appAccountTokenNamespace() {
  static const std::string prefix = STREVIO_APP_ACCOUNT_TOKEN_NAMESPACE;
  return prefix;
}

}  // namespace tarn::TarnStoreKitBillingDeployment
