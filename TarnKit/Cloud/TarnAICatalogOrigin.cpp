/*
 * Maps each origin to its text and back through one table. The table's positions must follow the
 * enum's order, since both directions cast between index and enumerator.
 */
#include "TarnKit/Cloud/TarnAICatalogOrigin.h"

#include <array>

namespace tarn::TarnAICatalogOrigins {
namespace {
constexpr std::array<std::string_view, 3> names = {"remote", "localCache", "bundled"};
}  // namespace

std::string_view rawValue(TarnAICatalogOrigin origin) { return names[static_cast<std::size_t>(origin)]; }

std::optional<TarnAICatalogOrigin> fromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<TarnAICatalogOrigin>(i);
  }
  return std::nullopt;
}

}  // namespace tarn::TarnAICatalogOrigins
