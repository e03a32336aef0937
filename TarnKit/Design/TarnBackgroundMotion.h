#pragma once
// Whether the animated background drifts or stands still.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

class TarnBackgroundMotion {
 public:
  enum Case : uint8_t { oceanDrift, still };  // `still` has the raw value "static"

  constexpr TarnBackgroundMotion(Case value) : value_(value) {}  // NOLINT: a case converts implicitly
  constexpr operator Case() const { return value_; }

  static const std::array<TarnBackgroundMotion, 2>& allCases();
  static std::optional<TarnBackgroundMotion> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  static std::optional<TarnBackgroundMotion> fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;

 private:
  Case value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnBackgroundMotion> {
  std::size_t operator()(tarn::TarnBackgroundMotion value) const noexcept {
    return std::hash<std::string_view>()(value.rawValue());
  }
};
