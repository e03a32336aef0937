#pragma once
// The levels of detail an application offers: Easy (a clean interface), Pro (the full studio) and Ultra.
// The kit stores no mode; hosts pass it in and persist its raw value.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnExperienceMode {
 public:
  enum Case : uint8_t { easy, pro, ultra };

  constexpr TarnExperienceMode(Case value) : value_(value) {}  // NOLINT: a case converts implicitly
  constexpr operator Case() const { return value_; }

  static const std::array<TarnExperienceMode, 3>& allCases();
  static const std::vector<TarnExperienceMode>& twoTier();    // easy, pro
  static const std::vector<TarnExperienceMode>& threeTier();  // easy, pro, ultra

  // Exactly "easy", "pro" and "ultra", case-sensitively.
  static std::optional<TarnExperienceMode> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // A JSON string holding a raw value; anything else gives no mode (the decoding fails).
  static std::optional<TarnExperienceMode> fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;

  std::string_view titleEN() const;
  std::string_view titleTR() const;
  std::string_view symbolName() const;
  std::string title(TarnLanguage language) const;

  bool isEasy() const { return value_ == easy; }
  bool isAtLeastPro() const { return value_ != easy; }
  bool isUltra() const { return value_ == ultra; }

  // The mode after this one in the list, wrapping; the first mode when this one is absent. An empty list
  // stands for easy, pro.
  TarnExperienceMode next(const std::vector<TarnExperienceMode>& modes) const;
  // This mode when allowed; pro for ultra when pro is allowed; else the first allowed mode, or easy.
  TarnExperienceMode clamped(const std::vector<TarnExperienceMode>& allowed) const;

 private:
  Case value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnExperienceMode> {
  std::size_t operator()(tarn::TarnExperienceMode value) const noexcept {
    return std::hash<std::string_view>()(value.rawValue());
  }
};
