#pragma once
// The two kinds of HLS segments the live bridge writes: MPEG transport stream or fragmented MP4.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class BridgeSegmentFormat {
 public:
  enum Value : uint8_t {
    mpegts,
    fmp4,
  };

  constexpr BridgeSegmentFormat(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }            // NOLINT(google-explicit-constructor)

  static const std::array<BridgeSegmentFormat, 2>& allCases();
  // Exactly "mpegts" or "fmp4" (case-sensitive); nullopt otherwise.
  static std::optional<BridgeSegmentFormat> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  // "HLS-TS" or "HLS-fMP4".
  std::string_view label() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static BridgeSegmentFormat fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::BridgeSegmentFormat> {
  std::size_t operator()(const strevio::BridgeSegmentFormat& format) const noexcept;
};
