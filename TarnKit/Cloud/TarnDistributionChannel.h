#pragma once
// How this copy of the application reached the user: the maker's web site, the App Store or Google
// Play. Decided at run time from an override, the Info.plist, the environment and App Store
// detection; the receipt is never validated, only its presence counts.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Bundle/PropertyList.h"

namespace tarn {

class TarnDistributionChannel {
 public:
  enum Value { directWeb, appStore, googlePlay };

  constexpr TarnDistributionChannel(Value value) : value_(value) {}

  static constexpr std::array<Value, 3> allCases = {directWeb, appStore, googlePlay};

  constexpr Value value() const { return value_; }
  // "direct_web", "app_store", "google_play": the stored and exchanged form.
  std::string_view rawValue() const;
  // Exact and case-sensitive; use parse() for names people write.
  static std::optional<TarnDistributionChannel> fromRawValue(std::string_view text);

  // The name as a billing source: "web_direct", "apple_app_store", "google_play".
  std::string_view billingSourceIdentifier() const;
  bool usesAppleStoreKitBilling() const { return value_ == appStore; }
  bool allowsExternalWebTopUpLinks() const { return value_ != appStore; }
  bool allowsExternalPortalManagementLinks() const { return value_ != appStore; }

  // Trimmed and lower-cased, then matched with its aliases ("mas", "dmg", "android", ...).
  static std::optional<TarnDistributionChannel> parse(std::string_view text);

  // The channel in force, read afresh each time.
  static TarnDistributionChannel current();
  // Sets or clears an override that wins over everything else, for the life of the process.
  static void setRuntimeOverride(std::optional<TarnDistributionChannel> channel);

  // The resolution without the override, with every platform fact passed in. A given isAppSandboxed
  // or hasMASReceipt replaces the corresponding test.
  static TarnDistributionChannel detect(bool compileTimeAppStore, const platform::PlistDictionary* infoDictionary,
                                        const std::map<std::string, std::string>& environment,
                                        std::optional<bool> hasMASReceipt = std::nullopt,
                                        std::optional<bool> isAppSandboxed = std::nullopt);

  // Fixed when the kit is built (STREVIO_COMPILED_FOR_APP_STORE).
  static bool compiledForAppStore();

  // The raw value as a JSON string.
  nlohmann::json toJson() const;
  // Accepts exactly the three raw values; throws platform::JsonDecodingError otherwise.
  static TarnDistributionChannel fromJson(const nlohmann::json& value);

  friend constexpr bool operator==(TarnDistributionChannel a, TarnDistributionChannel b) {
    return a.value_ == b.value_;
  }

 private:
  Value value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnDistributionChannel> {
  std::size_t operator()(tarn::TarnDistributionChannel channel) const noexcept {
    return std::hash<std::string_view>{}(channel.rawValue());
  }
};
