/*
 * Lists the kinds of input and output of a catalog model, with comparison and hashing left to the
 * shared record helpers.
 */
#pragma once
// What a catalog model takes in and gives out.
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"

namespace tarn {

struct TarnAIModelModalities {
  // Free texts, not an enumeration, so an unfamiliar kind can be held as it is.
  std::vector<std::string> input;
  std::vector<std::string> output;

  // Both members have the same type; swapped keys would still compile.
  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("input", &TarnAIModelModalities::input),
                           field("output", &TarnAIModelModalities::output));
  }
  friend bool operator==(const TarnAIModelModalities& a, const TarnAIModelModalities& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAIModelModalities> {
  std::size_t operator()(const tarn::TarnAIModelModalities& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
