#pragma once
// The equalizer's named gain tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class AudioEqualizerPreset {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { flat, voiceBoost, nightMode, cinemaBass, acoustic, electronic, podcast, custom };

  constexpr AudioEqualizerPreset(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }             // NOLINT(google-explicit-constructor)

  static const std::array<AudioEqualizerPreset, 8>& allCases();
  // Exact, case-sensitive raw values only.
  static std::optional<AudioEqualizerPreset> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // Gains in dB for the ten bands, 32 Hz to 16 kHz.
  const std::array<double, 10>& defaultBandsDB() const;
  bool enablesNightCompression() const { return value_ == nightMode; }

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static AudioEqualizerPreset fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::AudioEqualizerPreset> {
  std::size_t operator()(const strevio::AudioEqualizerPreset& preset) const noexcept;
};
