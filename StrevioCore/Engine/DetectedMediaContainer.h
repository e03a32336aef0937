#pragma once
// What a media file really is, judged from its first bytes rather than its name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace strevio {

class DetectedMediaContainer {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t {
    mp4,
    mov,
    matroska,
    webm,
    avi,
    mpegTS,
    flv,
    ogg,
    asf,
    mpegPS,
    mp3,
    flac,
    wav,
    zeroFilledHead,  // the head holds only zero bytes (a pre-allocated file whose first piece is missing)
    unknown,         // nothing recognised, or no bytes at all
  };

  constexpr DetectedMediaContainer(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }               // NOLINT(google-explicit-constructor)

  static const std::array<DetectedMediaContainer, 15>& allCases();
  // Exactly one of the raw values ("mpegTS", "zeroFilledHead", ...); nullopt otherwise.
  static std::optional<DetectedMediaContainer> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  // The short label shown to users and placed in diagnostics: "MP4", "MKV", "WMV/ASF", "EMPTY HEADER".
  std::string_view displayLabel() const;
  // The platform player opens it without help: mp4, mov, mpegTS, mp3, flac, wav.
  bool isNativelyPlayableByAVPlayer() const;
  // ogg, mp3, flac, wav.
  bool isAudioOnlyContainer() const;

  // Classifies the first bytes of a file by their magic numbers; only the first 4,096 bytes are looked
  // at. The underlying extension (any letter case) breaks two ties: a head starting with a "moov",
  // "wide" or "free" box is mov only for "mov", and an untagged MPEG audio frame sync counts as mp3 only
  // for "mp3" or "aac".
  static DetectedMediaContainer sniff(std::string_view head, std::optional<std::string_view> underlyingExtension);

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static DetectedMediaContainer fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::DetectedMediaContainer> {
  std::size_t operator()(const strevio::DetectedMediaContainer& container) const noexcept;
};
