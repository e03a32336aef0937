/*
 * Converts an execution style to its text and back, with rawValue as the one place where the
 * spellings are kept.
 */
#include "TarnKit/System/TarnSuiteCommandExecutionStyle.h"

namespace tarn::TarnSuiteCommandExecutionStyles {

std::string_view rawValue(TarnSuiteCommandExecutionStyle style) {
  switch (style) {
    case TarnSuiteCommandExecutionStyle::headlessFeature: return "headlessFeature";
    case TarnSuiteCommandExecutionStyle::overlayOrMiniUI: return "overlayOrMiniUI";
    case TarnSuiteCommandExecutionStyle::openUI: return "openUI";
  }
  // Reached only by a value outside the three enumerators.
  return "headlessFeature";
}

std::optional<TarnSuiteCommandExecutionStyle> fromRawValue(std::string_view text) {
  // A new style must be added to this list as well as to the switch, or its text will give
  // nullopt.
  for (const auto style : {TarnSuiteCommandExecutionStyle::headlessFeature,
                           TarnSuiteCommandExecutionStyle::overlayOrMiniUI, TarnSuiteCommandExecutionStyle::openUI})
    if (rawValue(style) == text) return style;
  return std::nullopt;
}

}  // namespace tarn::TarnSuiteCommandExecutionStyles
