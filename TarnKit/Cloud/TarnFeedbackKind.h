#pragma once
// What a feedback report is about: a problem, a feature request, an idea for a new application or
// general feedback. The raw value is the form's "type" and the web page's "type" query item.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnFeedbackKind {
 public:
  enum Value { bug, feature, newApp, general };

  constexpr TarnFeedbackKind(Value value) : value_(value) {}

  static constexpr std::array<Value, 4> allCases = {bug, feature, newApp, general};

  constexpr Value value() const { return value_; }
  // "bug", "feature", "new_app", "general".
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // Exactly the four raw values, letter case included.
  static std::optional<TarnFeedbackKind> fromRawValue(std::string_view text);

  // The name of the symbol image the interface shows beside the kind.
  std::string_view symbolName() const;
  std::string title(TarnLanguage language) const;

  friend constexpr bool operator==(TarnFeedbackKind a, TarnFeedbackKind b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnFeedbackKind> {
  std::size_t operator()(tarn::TarnFeedbackKind kind) const noexcept {
    return std::hash<std::string_view>{}(kind.rawValue());
  }
};
