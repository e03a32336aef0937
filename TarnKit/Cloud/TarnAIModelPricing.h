/*
 * Holds the prices as optionals, so that a price nobody stated stays distinct from a stated 0. The
 * fields() list pairs a text key with a member pointer for each price, while equality and hashing
 * hand the whole record to TarnAIRecordCoding.
 */
#pragma once
// A catalog model's prices per million tokens, in one currency.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIModelPricing {
  std::string currency;
  std::optional<double> inputPer1M;
  std::optional<double> outputPer1M;
  std::optional<double> cachedInputPer1M;
  std::optional<double> cacheWritePer1M;
  std::optional<double> batchInputPer1M;
  std::optional<double> batchOutputPer1M;
  bool freeTierAvailable{};

  // No input and no output price, or both 0 (-0 too); the other prices are not consulted.
  bool isFree() const;

  // The compiler does not compare this list with the members: a new member builds without an entry
  // here, and renaming a member leaves its key text as it was.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("currency", &TarnAIModelPricing::currency),
                           field("inputPer1M", &TarnAIModelPricing::inputPer1M),
                           field("outputPer1M", &TarnAIModelPricing::outputPer1M),
                           field("cachedInputPer1M", &TarnAIModelPricing::cachedInputPer1M),
                           field("cacheWritePer1M", &TarnAIModelPricing::cacheWritePer1M),
                           field("batchInputPer1M", &TarnAIModelPricing::batchInputPer1M),
                           field("batchOutputPer1M", &TarnAIModelPricing::batchOutputPer1M),
                           field("freeTierAvailable", &TarnAIModelPricing::freeTierAvailable));
  }
  friend bool operator==(const TarnAIModelPricing& a, const TarnAIModelPricing& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

// Stands outside namespace tarn because a std template cannot be specialised from there. Records
// that compare equal must hash equal, so a change to operator== has to be matched here.
template <>
struct std::hash<tarn::TarnAIModelPricing> {
  std::size_t operator()(const tarn::TarnAIModelPricing& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
