#pragma once
// The gateway's answer to a crediting call. Decoding is tolerant: every key may be missing or null
// and takes its fallback, so "{}" decodes (verified); a present key of the wrong type fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarn {

class TarnApplePurchaseVerificationResponse {
 public:
  // The credit unit is raised to at least 1.
  TarnApplePurchaseVerificationResponse(bool verified, bool alreadyCredited, std::string transactionId,
                                        int64_t creditedMicros, int64_t availableMicros, int64_t creditUnitMicros,
                                        std::optional<std::string> ledgerEntryId);

  bool verified() const { return verified_; }
  bool alreadyCredited() const { return alreadyCredited_; }
  const std::string& transactionId() const { return transactionId_; }
  int64_t creditedMicros() const { return creditedMicros_; }
  int64_t availableMicros() const { return availableMicros_; }
  int64_t creditUnitMicros() const { return creditUnitMicros_; }
  const std::optional<std::string>& ledgerEntryId() const { return ledgerEntryId_; }

  double availableUSD() const;
  double availableCredits() const;
  double creditedCredits() const;

  // Throws platform::JsonDecodingError when the value is not an object or a key has the wrong type.
  static TarnApplePurchaseVerificationResponse fromJSON(const nlohmann::json& value);
  // The body as text; throws platform::JsonDecodingError when it is not one JSON object of that shape.
  static TarnApplePurchaseVerificationResponse decode(std::string_view body);
  nlohmann::json toJSON() const;

  friend bool operator==(const TarnApplePurchaseVerificationResponse&,
                         const TarnApplePurchaseVerificationResponse&) = default;

 private:
  bool verified_;
  bool alreadyCredited_;
  std::string transactionId_;
  int64_t creditedMicros_;
  int64_t availableMicros_;
  int64_t creditUnitMicros_;
  std::optional<std::string> ledgerEntryId_;
};

}  // namespace tarn
