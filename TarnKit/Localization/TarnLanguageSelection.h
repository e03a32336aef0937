#pragma once
// The user's choice of interface language: one explicit language, or following the system.
#include <cstddef>
#include <optional>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnLanguageSelection {
 public:
  enum class Kind { system, explicitLanguage };

  static TarnLanguageSelection system() { return TarnLanguageSelection(Kind::system, TarnLanguage::en); }
  static TarnLanguageSelection explicitLanguage(TarnLanguage language) {
    return TarnLanguageSelection(Kind::explicitLanguage, language);
  }

  // system when the stored preference is "system" (any case); otherwise explicit of
  // TarnLanguage::current(), so a stored code that matches nothing gives the system's language.
  static TarnLanguageSelection current();

  Kind kind() const { return kind_; }
  bool isSystem() const { return kind_ == Kind::system; }
  // The language of an explicit selection.
  std::optional<TarnLanguage> explicitValue() const;
  // The explicit language, or TarnLanguage::systemResolved() for system.
  TarnLanguage resolvedLanguage() const;

  // system hashes the discriminator 0; explicit hashes 1 and then the language's code.
  std::size_t hash() const;

  friend bool operator==(const TarnLanguageSelection& a, const TarnLanguageSelection& b) {
    if (a.kind_ != b.kind_) return false;
    return a.kind_ == Kind::system || a.language_ == b.language_;
  }

 private:
  TarnLanguageSelection(Kind kind, TarnLanguage language) : kind_(kind), language_(language) {}

  Kind kind_;
  TarnLanguage language_;  // meaningful for explicitLanguage only
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnLanguageSelection> {
  std::size_t operator()(const tarn::TarnLanguageSelection& selection) const noexcept { return selection.hash(); }
};
