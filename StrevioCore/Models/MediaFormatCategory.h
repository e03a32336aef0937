#pragma once
// Whether a media format the player opens carries pictures or sound only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class MediaFormatCategory {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { video, audio };

  constexpr MediaFormatCategory(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }            // NOLINT(google-explicit-constructor)

  static const std::array<MediaFormatCategory, 2>& allCases();
  // Exactly "video" or "audio"; nullopt otherwise.
  static std::optional<MediaFormatCategory> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static MediaFormatCategory fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::MediaFormatCategory> {
  std::size_t operator()(const strevio::MediaFormatCategory& category) const noexcept;
};
