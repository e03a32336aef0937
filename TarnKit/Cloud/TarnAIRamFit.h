#pragma once
// How a local model fits the machine's memory.
#include <optional>
#include <string_view>

namespace tarn {

enum class TarnAIRamFit { comfortable, tight, exceeds, cloud };

namespace TarnAIRamFits {
std::string_view rawValue(TarnAIRamFit fit);
// Exact, case-sensitive.
std::optional<TarnAIRamFit> fromRawValue(std::string_view text);
}  // namespace TarnAIRamFits

}  // namespace tarn
