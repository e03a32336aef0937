/*
 * Converts a purchase verification request to and from the JSON body the gateway expects. Both
 * directions use the same snake_case keys, and app_account_token is the one key that may be
 * absent.
 */
#include "TarnKit/Cloud/TarnApplePurchaseVerificationRequest.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {

TarnApplePurchaseVerificationRequest TarnApplePurchaseVerificationRequest::fromJSON(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  TarnApplePurchaseVerificationRequest request;
  request.signedTransactionJWS = reader.requiredString("signed_transaction_jws");
  request.transactionId = reader.requiredString("transaction_id");
  request.originalTransactionId = reader.requiredString("original_transaction_id");
  request.productId = reader.requiredString("product_id");
  request.bundleId = reader.requiredString("bundle_id");
  request.environment = reader.requiredString("environment");
  request.appAccountToken = reader.optionalString("app_account_token");
  request.channel = reader.requiredString("channel");
  return request;
}

nlohmann::json TarnApplePurchaseVerificationRequest::toJSON() const {
  // The channel goes out as the struct holds it. Nothing here fills in appleChannel, so a request
  // built by hand carries an empty channel until its creator sets one; the same holds for the
  // other text fields.
  nlohmann::json out = {{"signed_transaction_jws", signedTransactionJWS},
                        {"transaction_id", transactionId},
                        {"original_transaction_id", originalTransactionId},
                        {"product_id", productId},
                        {"bundle_id", bundleId},
                        {"environment", environment},
                        {"channel", channel}};
  if (appAccountToken) out["app_account_token"] = *appAccountToken;
  return out;
}

}  // namespace tarn
