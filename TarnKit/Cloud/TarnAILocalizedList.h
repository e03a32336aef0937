#pragma once
// A catalog list of texts in Turkish and English.
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

struct TarnAILocalizedList {
  std::vector<std::string> tr;
  std::vector<std::string> en;

  // As for texts, with a list of no elements counting as empty.
  const std::vector<std::string>& resolved(TarnLanguage language) const;

  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("tr", &TarnAILocalizedList::tr), field("en", &TarnAILocalizedList::en));
  }
  friend bool operator==(const TarnAILocalizedList& a, const TarnAILocalizedList& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAILocalizedList> {
  std::size_t operator()(const tarn::TarnAILocalizedList& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
