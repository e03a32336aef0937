#pragma once
// Where a subtitle track's text came from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Url/Url.h"

namespace strevio {

class SubtitleFormat {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t {
    srt,        // SubRip text
    vtt,        // WebVTT text
    ass,        // Advanced SubStation Alpha / SubStation Alpha text
    generated,  // made by the local speech-to-subtitle generator; never detected from a file
  };

  constexpr SubtitleFormat(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }       // NOLINT(google-explicit-constructor)

  static const std::array<SubtitleFormat, 4>& allCases();
  // Exactly one of "srt", "vtt", "ass", "generated" (case-sensitive); nullopt otherwise.
  static std::optional<SubtitleFormat> fromRawValue(std::string_view rawValue);
  // By the lower-cased path extension: srt; vtt or webvtt; ass or ssa. Never `generated`.
  static std::optional<SubtitleFormat> detect(const platform::Url& url);

  std::string_view rawValue() const;
  // The short label on track badges: "SRT", "VTT", "ASS", "AI".
  std::string_view displayBadge() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the four raw value strings.
  static SubtitleFormat fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::SubtitleFormat> {
  std::size_t operator()(const strevio::SubtitleFormat& format) const noexcept;
};
