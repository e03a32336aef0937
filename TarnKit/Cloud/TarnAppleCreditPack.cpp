/*
 * Supplies the built-in credit packs and converts a pack to and from JSON, with a hash that goes
 * with the defaulted equality. fromJSON and toJSON use the same keys, so what one writes the other
 * reads back. The two badges are the optional part: toJSON leaves out an absent one, and the hash
 * gives it a value of its own.
 */
#include "TarnKit/Cloud/TarnAppleCreditPack.h"

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"

namespace tarn {

const std::vector<TarnAppleCreditPack>& TarnAppleCreditPack::defaultCatalog() {
  // The values are matched to the struct's members by position, so a new or moved member in the
  // header needs the same change in each row. The static lives until the program ends, which keeps
  // the returned reference valid.
  static const std::vector<TarnAppleCreditPack> catalog = {
      {"com.veyra.credits.pack.2000", 2000, "$2.99", "Starter Pack", "Başlangıç Paketi", std::nullopt, std::nullopt, 0},
      {"com.veyra.credits.pack.5000", 5000, "$5.99", "Popular Pack", "Popüler Paket", "Popular", "Popüler", 1},
      {"com.veyra.credits.pack.10000", 10000, "$11.99", "Pro Pack", "Pro Paket", std::nullopt, std::nullopt, 2},
      {"com.veyra.credits.pack.25000", 25000, "$27.99", "Power Pack", "Güç Paketi", "Best Value", "En Avantajlı", 3},
  };
  return catalog;
}

TarnAppleCreditPack TarnAppleCreditPack::fromJSON(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  TarnAppleCreditPack pack;
  pack.productId = reader.requiredString("productId");
  pack.credits = reader.requiredInt("credits");
  pack.fallbackDisplayPriceUSD = reader.requiredString("fallbackDisplayPriceUSD");
  pack.titleEN = reader.requiredString("titleEN");
  pack.titleTR = reader.requiredString("titleTR");
  pack.badgeEN = reader.optionalString("badgeEN");
  pack.badgeTR = reader.optionalString("badgeTR");
  pack.sortOrder = reader.requiredInt("sortOrder");
  return pack;
}

nlohmann::json TarnAppleCreditPack::toJSON() const {
  nlohmann::json out = {
      {"productId", productId}, {"credits", credits}, {"fallbackDisplayPriceUSD", fallbackDisplayPriceUSD},
      {"titleEN", titleEN},     {"titleTR", titleTR}, {"sortOrder", sortOrder}};
  if (badgeEN) out["badgeEN"] = *badgeEN;
  if (badgeTR) out["badgeTR"] = *badgeTR;
  return out;
}

}  // namespace tarn

std::size_t std::hash<tarn::TarnAppleCreditPack>::operator()(const tarn::TarnAppleCreditPack& pack) const noexcept {
  std::size_t seed = 0;
  const std::hash<std::string> text;
  const std::hash<int64_t> number;
  // The added 1 keeps an absent badge, which gives 0, apart from a present one whose text happens
  // to hash to 0.
  auto optionalText = [&](const std::optional<std::string>& value) { return value ? text(*value) + 1 : 0; };
  // Equal packs must give equal hashes, so only fields that operator== compares may be mixed in.
  platform::hashCombine(seed, text(pack.productId));
  platform::hashCombine(seed, number(pack.credits));
  platform::hashCombine(seed, text(pack.fallbackDisplayPriceUSD));
  platform::hashCombine(seed, text(pack.titleEN));
  platform::hashCombine(seed, text(pack.titleTR));
  platform::hashCombine(seed, optionalText(pack.badgeEN));
  platform::hashCombine(seed, optionalText(pack.badgeTR));
  platform::hashCombine(seed, number(pack.sortOrder));
  return seed;
}
