#pragma once
// A catalog text in Turkish and English.
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "TarnKit/Cloud/TarnAIRecordCoding.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

struct TarnAILocalizedText {
  std::string tr;
  std::string en;

  // Turkish shows tr, every other language en; an empty text gives the other one.
  const std::string& resolved(TarnLanguage language) const;

  static constexpr auto fields() {
    using TarnAIRecordCoding::field;
    return std::make_tuple(field("tr", &TarnAILocalizedText::tr), field("en", &TarnAILocalizedText::en));
  }
  friend bool operator==(const TarnAILocalizedText& a, const TarnAILocalizedText& b) {
    return TarnAIRecordCoding::valuesEqual(a, b);
  }
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAILocalizedText> {
  std::size_t operator()(const tarn::TarnAILocalizedText& v) const { return tarn::TarnAIRecordCoding::hashRecord(v); }
};
