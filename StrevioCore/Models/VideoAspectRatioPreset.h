#pragma once
// The shape the picture is shown in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class VideoAspectRatioPreset {
 public:
  // Declaration order is the order of allCases(). `auto_` has the raw value "auto" (a keyword here).
  enum Value : uint8_t { auto_, fill, ratio16x9, ratio4x3, ratio21x9, ratio1x1 };

  constexpr VideoAspectRatioPreset(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }               // NOLINT(google-explicit-constructor)

  static const std::array<VideoAspectRatioPreset, 6>& allCases();
  // Exact, case-sensitive raw values only.
  static std::optional<VideoAspectRatioPreset> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // "Auto", "Fill", "16:9", "4:3", "21:9", "1:1".
  std::string_view shortLabel() const;
  // Width to height; none for auto and fill.
  std::optional<double> numericRatio() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static VideoAspectRatioPreset fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::VideoAspectRatioPreset> {
  std::size_t operator()(const strevio::VideoAspectRatioPreset& value) const noexcept;
};
