/*
 * Carries one unconfirmed purchase between three forms: the struct in memory, the JSON entry of
 * the pending file and the request sent to the gateway. fromJSON and toJSON mirror each other, so
 * a key added to one must be added to the other. The time is shifted between the Unix epoch and
 * 2001 on the way through.
 */
#include "TarnKit/Cloud/TarnPendingAppleCreditReceipt.h"

#include <cmath>

#include "Platform/Json/JsonReader.h"

namespace tarn {

TarnApplePurchaseVerificationRequest TarnPendingAppleCreditReceipt::makeVerificationRequest() const {
  // The values are matched by position, and most are strings, so a swapped pair would still
  // compile. Keep the order the same as in the request type. retryCount, lastError and capturedAt
  // stay local.
  return TarnApplePurchaseVerificationRequest{signedTransactionJWS,
                                              transactionId,
                                              originalTransactionId,
                                              productId,
                                              bundleId,
                                              environment,
                                              appAccountToken,
                                              TarnApplePurchaseVerificationRequest::appleChannel};
}

TarnPendingAppleCreditReceipt TarnPendingAppleCreditReceipt::fromJSON(const nlohmann::json& value,
                                                                      const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  TarnPendingAppleCreditReceipt receipt;
  receipt.transactionId = reader.requiredString("transactionId");
  receipt.originalTransactionId = reader.requiredString("originalTransactionId");
  receipt.productId = reader.requiredString("productId");
  receipt.bundleId = reader.requiredString("bundleId");
  receipt.environment = reader.requiredString("environment");
  receipt.signedTransactionJWS = reader.requiredString("signedTransactionJWS");
  receipt.appAccountToken = reader.optionalString("appAccountToken");
  const double captured = reader.requiredDouble("capturedAt");
  // Checked before the date is made, so that no infinite or NaN time gets into a receipt.
  if (!std::isfinite(captured)) reader.fail("capturedAt", "is not a finite number");
  // A stored 0 becomes 978307200 seconds since 1970, which is the start of 2001; toJSON subtracts
  // the same offset.
  receipt.capturedAt = platform::Date(captured + referenceDateOffset);
  receipt.retryCount = reader.requiredInt("retryCount");
  receipt.lastError = reader.optionalString("lastError");
  return receipt;
}

nlohmann::json TarnPendingAppleCreditReceipt::toJSON() const {
  // nlohmann's JSON turns a list made up only of pairs with a string first into an object, not
  // into an array.
  nlohmann::json out = {{"transactionId", transactionId},
                        {"originalTransactionId", originalTransactionId},
                        {"productId", productId},
                        {"bundleId", bundleId},
                        {"environment", environment},
                        {"signedTransactionJWS", signedTransactionJWS},
                        {"capturedAt", capturedAt.timeIntervalSince1970() - referenceDateOffset},
                        {"retryCount", retryCount}};
  // An absent value leaves its key out instead of writing null.
  if (appAccountToken) out["appAccountToken"] = *appAccountToken;
  if (lastError) out["lastError"] = *lastError;
  return out;
}

}  // namespace tarn
