/*
 * Converts the enum to its text and back through one table indexed by enumerator value, so the
 * texts must stay in the enumerators' order: exceeds is 2 and reads names[2].
 */
#include "TarnKit/Cloud/TarnAIRamFit.h"

#include <array>

namespace tarn::TarnAIRamFits {
namespace {
constexpr std::array<std::string_view, 4> names = {"comfortable", "tight", "exceeds", "cloud"};
}  // namespace

std::string_view rawValue(TarnAIRamFit fit) { return names[static_cast<std::size_t>(fit)]; }

std::optional<TarnAIRamFit> fromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<TarnAIRamFit>(i);
  }
  return std::nullopt;
}

}  // namespace tarn::TarnAIRamFits
