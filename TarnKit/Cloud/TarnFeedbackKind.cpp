/*
 * Gives each feedback kind its exchanged name, symbol and title. The switches list the four kinds
 * separately, so a new one needs a case in each as well as an entry in allCases, through which
 * fromRawValue() searches.
 */
#include "TarnKit/Cloud/TarnFeedbackKind.h"

#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

std::string_view TarnFeedbackKind::rawValue() const {
  switch (value_) {
    case bug: return "bug";
    case feature: return "feature";
    case newApp: return "new_app";
    case general: return "general";
  }
  return "general";
}

std::optional<TarnFeedbackKind> TarnFeedbackKind::fromRawValue(std::string_view text) {
  for (const Value value : allCases) {
    // Matching against rawValue() keeps both directions in step; "Bug" or an empty text finds
    // nothing.
    if (TarnFeedbackKind(value).rawValue() == text) return TarnFeedbackKind(value);
  }
  return std::nullopt;
}

std::string_view TarnFeedbackKind::symbolName() const {
  switch (value_) {
    case bug: return "ladybug.fill";
    case feature: return "sparkles";
    case newApp: return "lightbulb.fill";
    case general: return "bubble.left.and.bubble.right.fill";
  }
  return "bubble.left.and.bubble.right.fill";
}

std::string TarnFeedbackKind::title(TarnLanguage language) const {
  switch (value_) {
    case bug: return tarnText("Bug Report", "Hata Bildirimi", language);
    case feature: return tarnText("Feature & Improvement", "Özellik & İyileştirme", language);
    case newApp: return tarnText("New App Idea", "Yeni Program Fikri", language);
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumerators.
    case general: break;
  }
  return tarnText("General Feedback", "Genel Görüş", language);
}

}  // namespace tarn
