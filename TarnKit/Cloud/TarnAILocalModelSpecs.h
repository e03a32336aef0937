/*
 * Holds the local running figures of a catalog model and pairs each member with its key in one
 * list, fields(). Equality and hashing are both left to the shared record helpers, so neither is
 * written out member by member here.
 */
#pragma once
// What running a catalog model on the user's machine takes; every member optional.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAILocalModelSpecs {
  // An empty optional and 0.0 are different values, so readers must test for presence before using
  // a figure.
  std::optional<double> parameterSizeB;
  std::optional<double> activeParametersB;
  std::optional<std::string> architecture;
  std::optional<std::string> quantizationDefault;
  // Has two empty states, std::nullopt and a list of no elements; check the optional before
  // walking the list.
  std::optional<std::vector<std::string>> quantizations;
  std::optional<double> minRamGb;
  std::optional<double> recommendedRamGb;
  std::optional<double> diskSizeGb;
  // A whole number, unlike the sizes above, which are doubles and may carry a fraction.
  std::optional<int64_t> kvCacheMbPer4k;
  std::optional<bool> appleSiliconOptimized;
  std::optional<std::string> ollamaTag;
  std::optional<std::string> lmStudioId;
  std::optional<std::string> mlxRepo;
  std::optional<std::string> huggingFaceRepo;

  // Needs no instance, as it stores pointers to members. A member added to the struct has to be
  // added here as well, with its key spelled as in the catalog.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("parameterSizeB", &TarnAILocalModelSpecs::parameterSizeB),
                           field("activeParametersB", &TarnAILocalModelSpecs::activeParametersB),
                           field("architecture", &TarnAILocalModelSpecs::architecture),
                           field("quantizationDefault", &TarnAILocalModelSpecs::quantizationDefault),
                           field("quantizations", &TarnAILocalModelSpecs::quantizations),
                           field("minRamGb", &TarnAILocalModelSpecs::minRamGb),
                           field("recommendedRamGb", &TarnAILocalModelSpecs::recommendedRamGb),
                           field("diskSizeGb", &TarnAILocalModelSpecs::diskSizeGb),
                           field("kvCacheMbPer4k", &TarnAILocalModelSpecs::kvCacheMbPer4k),
                           field("appleSiliconOptimized", &TarnAILocalModelSpecs::appleSiliconOptimized),
                           field("ollamaTag", &TarnAILocalModelSpecs::ollamaTag),
                           field("lmStudioId", &TarnAILocalModelSpecs::lmStudioId),
                           field("mlxRepo", &TarnAILocalModelSpecs::mlxRepo),
                           field("huggingFaceRepo", &TarnAILocalModelSpecs::huggingFaceRepo));
  }
  // Has to agree with the std::hash below: specs that compare equal must hash alike, or unordered
  // containers would fail to find them.
  friend bool operator==(const TarnAILocalModelSpecs& a, const TarnAILocalModelSpecs& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

// Specialized outside the namespace, once the type is complete, and ahead of code that uses the
// type as an unordered key.
template <>
struct std::hash<tarn::TarnAILocalModelSpecs> {
  std::size_t operator()(const tarn::TarnAILocalModelSpecs& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
