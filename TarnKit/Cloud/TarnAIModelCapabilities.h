/*
 * Keeps a catalog model's abilities as plain flags and lists them with their keys in fields().
 * Comparison and hashing go through the shared record helpers, and the catalog's model filter
 * reads toolCalling and vision directly.
 */
#pragma once
// The fifteen capability flags of a catalog model, all required.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIModelCapabilities {
  // The braces set a default-constructed flag to false; without them it would hold an
  // indeterminate value.
  bool toolCalling{};
  // Stored independently of toolCalling: nothing here stops this one being true while the other is
  // false.
  bool parallelToolCalling{};
  bool vision{};
  bool reasoning{};
  bool structuredOutputs{};
  bool jsonMode{};
  bool streaming{};
  bool systemPrompt{};
  bool promptCaching{};
  bool webSearch{};
  bool computerUse{};
  bool codeExecution{};
  bool pdfInput{};
  bool audioInput{};
  bool audioOutput{};

  // All members share the type bool, so a key paired with the wrong member still compiles. Check
  // both halves of a pair when adding or moving one.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(
        field("toolCalling", &TarnAIModelCapabilities::toolCalling),
        field("parallelToolCalling", &TarnAIModelCapabilities::parallelToolCalling),
        field("vision", &TarnAIModelCapabilities::vision), field("reasoning", &TarnAIModelCapabilities::reasoning),
        field("structuredOutputs", &TarnAIModelCapabilities::structuredOutputs),
        field("jsonMode", &TarnAIModelCapabilities::jsonMode), field("streaming", &TarnAIModelCapabilities::streaming),
        field("systemPrompt", &TarnAIModelCapabilities::systemPrompt),
        field("promptCaching", &TarnAIModelCapabilities::promptCaching),
        field("webSearch", &TarnAIModelCapabilities::webSearch),
        field("computerUse", &TarnAIModelCapabilities::computerUse),
        field("codeExecution", &TarnAIModelCapabilities::codeExecution),
        field("pdfInput", &TarnAIModelCapabilities::pdfInput),
        field("audioInput", &TarnAIModelCapabilities::audioInput),
        field("audioOutput", &TarnAIModelCapabilities::audioOutput));
  }
  // Equal flags must also give equal hashes through the specialization below, as unordered
  // containers rely on it.
  friend bool operator==(const TarnAIModelCapabilities& a, const TarnAIModelCapabilities& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAIModelCapabilities> {
  std::size_t operator()(const tarn::TarnAIModelCapabilities& v) const {
    return tarn::TarnAIRecordCoding::hashRecord(v);
  }
};
