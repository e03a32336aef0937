#pragma once
// The body of the gateway's crediting call for one signed App Store transaction (snake_case keys).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnApplePurchaseVerificationRequest {
  std::string signedTransactionJWS;
  std::string transactionId;
  std::string originalTransactionId;
  std::string productId;
  std::string bundleId;
  std::string environment;
  std::optional<std::string> appAccountToken;
  std::string channel;

  static constexpr const char* appleChannel = "apple_app_store";

  // Strict: a missing required key or a wrong type throws platform::JsonDecodingError.
  static TarnApplePurchaseVerificationRequest fromJSON(const nlohmann::json& value);
  // "app_account_token" only when there is one.
  nlohmann::json toJSON() const;

  friend bool operator==(const TarnApplePurchaseVerificationRequest&,
                         const TarnApplePurchaseVerificationRequest&) = default;
};

}  // namespace tarn
