#pragma once
// A sold credit pack that the gateway has not confirmed yet, as the pending queue keeps it (camelCase
// keys; capturedAt as seconds since 2001-01-01 00:00:00 UTC).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationRequest.h"

namespace tarn {

struct TarnPendingAppleCreditReceipt {
  std::string transactionId;
  std::string originalTransactionId;
  std::string productId;
  std::string bundleId;
  std::string environment;
  std::string signedTransactionJWS;
  std::optional<std::string> appAccountToken;
  platform::Date capturedAt;
  int64_t retryCount = 0;
  std::optional<std::string> lastError;

  // Seconds between 1970-01-01 and 2001-01-01, both UTC.
  static constexpr double referenceDateOffset = 978307200;

  const std::string& id() const { return transactionId; }

  TarnApplePurchaseVerificationRequest makeVerificationRequest() const;

  // Strict: a missing required key or a wrong type throws platform::JsonDecodingError.
  static TarnPendingAppleCreditReceipt fromJSON(const nlohmann::json& value, const std::string& path = "");
  nlohmann::json toJSON() const;

  friend bool operator==(const TarnPendingAppleCreditReceipt&, const TarnPendingAppleCreditReceipt&) = default;
};

}  // namespace tarn
