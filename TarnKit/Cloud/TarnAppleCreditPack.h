#pragma once
// One credit pack sold as a consumable in-app product, and the four packs on sale.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarn {

struct TarnAppleCreditPack {
  std::string productId;
  int64_t credits = 0;
  std::string fallbackDisplayPriceUSD;
  std::string titleEN;
  std::string titleTR;
  std::optional<std::string> badgeEN;
  std::optional<std::string> badgeTR;
  int64_t sortOrder = 0;

  const std::string& id() const { return productId; }

  // Built once, on first use, in ascending sortOrder.
  static const std::vector<TarnAppleCreditPack>& defaultCatalog();

  // Strict: a missing required key or a wrong type throws platform::JsonDecodingError.
  static TarnAppleCreditPack fromJSON(const nlohmann::json& value);
  nlohmann::json toJSON() const;

  friend bool operator==(const TarnAppleCreditPack&, const TarnAppleCreditPack&) = default;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAppleCreditPack> {
  std::size_t operator()(const tarn::TarnAppleCreditPack& pack) const noexcept;
};
