/*
 * Turns the gateway's crediting reply into a read-only value and converts its micro amounts to
 * dollars and credits. decode parses the text and passes it to fromJSON, which fills gaps with
 * fallbacks and calls the constructor. The constructor sets the floor for the credit unit, so
 * decoded and hand-built replies follow the same rule.
 */
#include "TarnKit/Cloud/TarnApplePurchaseVerificationResponse.h"

#include <algorithm>

#include "Platform/Json/JsonReader.h"

namespace tarn {

// A unit of 0 or below becomes 1, and toJSON then writes that 1, not the number received.
TarnApplePurchaseVerificationResponse::TarnApplePurchaseVerificationResponse(
    bool verified, bool alreadyCredited, std::string transactionId, int64_t creditedMicros, int64_t availableMicros,
    int64_t creditUnitMicros, std::optional<std::string> ledgerEntryId)
    : verified_(verified),
      alreadyCredited_(alreadyCredited),
      transactionId_(std::move(transactionId)),
      creditedMicros_(creditedMicros),
      availableMicros_(availableMicros),
      creditUnitMicros_(std::max<int64_t>(creditUnitMicros, 1)),
      ledgerEntryId_(std::move(ledgerEntryId)) {}

double TarnApplePurchaseVerificationResponse::availableUSD() const {
  return static_cast<double>(availableMicros_) / 1'000'000.0;
}

// Both sides become double before the division, so fractions survive: 2,500 micros at a unit of
// 1,000 give 2.5 credits.
double TarnApplePurchaseVerificationResponse::availableCredits() const {
  return static_cast<double>(availableMicros_) / static_cast<double>(std::max<int64_t>(1, creditUnitMicros_));
}

double TarnApplePurchaseVerificationResponse::creditedCredits() const {
  return static_cast<double>(creditedMicros_) / static_cast<double>(std::max<int64_t>(1, creditUnitMicros_));
}

TarnApplePurchaseVerificationResponse TarnApplePurchaseVerificationResponse::fromJSON(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  // A missing unit means 1,000 micros per credit, so 2,000,000 available micros read as 2 dollars
  // or 2,000 credits. A unit sent as 0 is not missing: it becomes 1 in the constructor.
  return TarnApplePurchaseVerificationResponse(
      reader.boolOr("verified", true), reader.boolOr("already_credited", false), reader.stringOr("transaction_id", ""),
      reader.intOr("credited_micros", 0), reader.intOr("available_micros", 0), reader.intOr("credit_unit_micros", 1000),
      reader.optionalString("ledger_entry_id"));
}

TarnApplePurchaseVerificationResponse TarnApplePurchaseVerificationResponse::decode(std::string_view body) {
  const auto parsed = platform::JsonReader::parse(body);
  if (!parsed) throw platform::JsonDecodingError("The verification reply is not JSON.");
  return fromJSON(*parsed);
}

nlohmann::json TarnApplePurchaseVerificationResponse::toJSON() const {
  nlohmann::json out = {{"verified", verified_},
                        {"already_credited", alreadyCredited_},
                        {"transaction_id", transactionId_},
                        {"credited_micros", creditedMicros_},
                        {"available_micros", availableMicros_},
                        {"credit_unit_micros", creditUnitMicros_}};
  if (ledgerEntryId_) out["ledger_entry_id"] = *ledgerEntryId_;
  return out;
}

}  // namespace tarn
