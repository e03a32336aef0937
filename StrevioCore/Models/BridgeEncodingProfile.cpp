/*
 * Describes the encoding profiles of the bridge: their stored names, display badges, segment
 * format and whether they copy the video. Names and badges come from one table indexed by the
 * profile's numeric value, and lookup, JSON and hashing build on those names. The format and copy
 * answers are tested on the value directly, so a new profile needs a decision in each of them.
 */
#include "StrevioCore/Models/BridgeEncodingProfile.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// One row per profile. The rows must stand in the order of the enumerators' numeric values, or a
// profile would report another one's name and badge.
struct CaseInfo {
  std::string_view rawValue;
  std::string_view badge;
};

// The badge separator is U+00B7 MIDDLE DOT with a blank on each side.
constexpr std::array<CaseInfo, 5> kCases{{
    {"copyH264MPEGTS", "COPY \u00B7 TS"},
    {"copyHEVCFMP4", "COPY \u00B7 HEVC"},
    {"transcodeVideoToolboxMPEGTS", "HW \u00B7 H.264"},
    {"transcodeSoftwareX264MPEGTS", "SW \u00B7 H.264"},
    {"audioOnlyAAC", "AUDIO \u00B7 AAC"},
}};

}  // namespace

const std::array<BridgeEncodingProfile, 5>& BridgeEncodingProfile::allCases() {
  static const std::array<BridgeEncodingProfile, 5> cases{
      copyH264MPEGTS, copyHEVCFMP4, transcodeVideoToolboxMPEGTS, transcodeSoftwareX264MPEGTS, audioOnlyAAC,
  };
  return cases;
}

std::optional<BridgeEncodingProfile> BridgeEncodingProfile::fromRawValue(std::string_view rawValue) {
  // A linear search over five entries; an unknown name yields nullopt, which fromJson turns into
  // an exception.
  for (BridgeEncodingProfile profile : allCases()) {
    if (profile.rawValue() == rawValue) return profile;
  }
  return std::nullopt;
}

std::string_view BridgeEncodingProfile::rawValue() const { return kCases[value_].rawValue; }

bool BridgeEncodingProfile::usesFMP4() const { return value_ == copyHEVCFMP4; }

BridgeSegmentFormat BridgeEncodingProfile::segmentFormat() const {
  // Only copyHEVCFMP4 gives fmp4; the other four, audioOnlyAAC included, give mpegts.
  return usesFMP4() ? BridgeSegmentFormat::fmp4 : BridgeSegmentFormat::mpegts;
}

// audioOnlyAAC does not count as a copy, nor do the two transcoding profiles.
bool BridgeEncodingProfile::isZeroReencodeCopy() const { return value_ == copyH264MPEGTS || value_ == copyHEVCFMP4; }

std::string_view BridgeEncodingProfile::displayBadge() const { return kCases[value_].badge; }

nlohmann::json BridgeEncodingProfile::toJson() const { return std::string(rawValue()); }

BridgeEncodingProfile BridgeEncodingProfile::fromJson(const nlohmann::json& value, const std::string& path) {
  // An empty path would leave the error message without a subject, so "value" stands in for it.
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected an encoding profile string");
  if (auto profile = fromRawValue(value.get_ref<const std::string&>())) return *profile;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not an encoding profile");
}

}  // namespace strevio

std::size_t std::hash<strevio::BridgeEncodingProfile>::operator()(
    const strevio::BridgeEncodingProfile& profile) const noexcept {
  // Hashes the name instead of the number, so reordering the profiles leaves the hash input
  // unchanged.
  return std::hash<std::string_view>{}(profile.rawValue());
}
