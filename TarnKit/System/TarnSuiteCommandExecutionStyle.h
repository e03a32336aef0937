#pragma once
// How a suite command is carried out: without any window, as an overlay or mini panel, or by opening
// the target's interface. Not part of the envelope; it has no JSON form.
#include <optional>
#include <string_view>

namespace tarn {

enum class TarnSuiteCommandExecutionStyle { headlessFeature, overlayOrMiniUI, openUI };

namespace TarnSuiteCommandExecutionStyles {
std::string_view rawValue(TarnSuiteCommandExecutionStyle style);
// Exact, case-sensitive.
std::optional<TarnSuiteCommandExecutionStyle> fromRawValue(std::string_view rawValue);
}  // namespace TarnSuiteCommandExecutionStyles

}  // namespace tarn
