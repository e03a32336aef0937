#pragma once
// The category of a media note. Display names are the caller's: exporters take a label function.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class MediaNoteTag {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { general, important, todo, quote, question };

  constexpr MediaNoteTag(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }     // NOLINT(google-explicit-constructor)

  static const std::array<MediaNoteTag, 5>& allCases();
  // Exact, case-sensitive raw values only.
  static std::optional<MediaNoteTag> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static MediaNoteTag fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::MediaNoteTag> {
  std::size_t operator()(const strevio::MediaNoteTag& value) const noexcept;
};
