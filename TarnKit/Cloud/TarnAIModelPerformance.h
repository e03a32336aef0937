/*
 * Carries a model's speed class and its optional estimates. The keys and members are paired once
 * in fields(), while equality and hashing are handed to the shared record helpers.
 */
#pragma once
// A catalog model's speed class and estimates on the catalog's own scales.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIModelPerformance {
  // The one member that is not optional; a default-constructed value holds an empty text here.
  std::string speedTier;
  // As with the scores below, std::nullopt is distinct from 0, so an unrated model should not be
  // treated as one rated zero.
  std::optional<int64_t> tokensPerSecEstimate;
  std::optional<int64_t> ttftMsEstimate;
  std::optional<int64_t> qualityScore;
  std::optional<int64_t> codingScore;
  std::optional<int64_t> agenticScore;
  std::optional<int64_t> visionScore;
  std::optional<int64_t> reasoningScore;

  // Seven members share one type, so the compiler cannot catch a score paired with another score's
  // key.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("speedTier", &TarnAIModelPerformance::speedTier),
                           field("tokensPerSecEstimate", &TarnAIModelPerformance::tokensPerSecEstimate),
                           field("ttftMsEstimate", &TarnAIModelPerformance::ttftMsEstimate),
                           field("qualityScore", &TarnAIModelPerformance::qualityScore),
                           field("codingScore", &TarnAIModelPerformance::codingScore),
                           field("agenticScore", &TarnAIModelPerformance::agenticScore),
                           field("visionScore", &TarnAIModelPerformance::visionScore),
                           field("reasoningScore", &TarnAIModelPerformance::reasoningScore));
  }
  friend bool operator==(const TarnAIModelPerformance& a, const TarnAIModelPerformance& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

// Lets the type serve as a key in unordered containers, together with the operator== above.
template <>
struct std::hash<tarn::TarnAIModelPerformance> {
  std::size_t operator()(const tarn::TarnAIModelPerformance& v) const {
    return tarn::TarnAIRecordCoding::hashRecord(v);
  }
};
