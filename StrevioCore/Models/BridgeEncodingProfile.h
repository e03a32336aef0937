#pragma once
// The steps of the live bridge's profile ladder: how ffmpeg turns the source into HLS segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "StrevioCore/Models/BridgeSegmentFormat.h"

namespace strevio {

class BridgeEncodingProfile {
 public:
  // Declaration order is the order of allCases(); the raw values are the case names.
  enum Value : uint8_t {
    copyH264MPEGTS,
    copyHEVCFMP4,
    transcodeVideoToolboxMPEGTS,
    transcodeSoftwareX264MPEGTS,
    audioOnlyAAC,
  };

  constexpr BridgeEncodingProfile(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }              // NOLINT(google-explicit-constructor)

  static const std::array<BridgeEncodingProfile, 5>& allCases();
  // Exact, case-sensitive match of a case name; nullopt otherwise.
  static std::optional<BridgeEncodingProfile> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  // Only the HEVC copy writes fragmented MP4, which needs an initialisation segment.
  bool usesFMP4() const;
  BridgeSegmentFormat segmentFormat() const;
  // The video passes through without re-encoding.
  bool isZeroReencodeCopy() const;
  // A fixed text, the same in every interface language ("COPY · TS", "HW · H.264", ...).
  std::string_view displayBadge() const;

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError unless the value is one of the raw value strings.
  static BridgeEncodingProfile fromJson(const nlohmann::json& value, const std::string& path = "");

 private:
  Value value_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::BridgeEncodingProfile> {
  std::size_t operator()(const strevio::BridgeEncodingProfile& profile) const noexcept;
};
