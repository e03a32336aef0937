#pragma once
// How the playlist repeats.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class PlaylistRepeatMode {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { off, repeatOne, repeatAll };

  constexpr PlaylistRepeatMode(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }           // NOLINT(google-explicit-constructor)

  static const std::array<PlaylistRepeatMode, 3>& allCases();
  // Exact, case-sensitive raw values only.
  static std::optional<PlaylistRepeatMode> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // Cycles off, repeatAll, repeatOne, off.
  PlaylistRepeatMode next() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static PlaylistRepeatMode fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::PlaylistRepeatMode> {
  std::size_t operator()(const strevio::PlaylistRepeatMode& value) const noexcept;
};
