#pragma once
// Where the catalog in use came from, coded in JSON as its text.
#include <optional>
#include <string_view>

namespace tarn {

enum class TarnAICatalogOrigin { remote, localCache, bundled };

namespace TarnAICatalogOrigins {
std::string_view rawValue(TarnAICatalogOrigin origin);
// Exact, case-sensitive.
std::optional<TarnAICatalogOrigin> fromRawValue(std::string_view text);
}  // namespace TarnAICatalogOrigins

}  // namespace tarn
