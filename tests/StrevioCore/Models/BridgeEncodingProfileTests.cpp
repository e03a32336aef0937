/*
 * Pins the table of encoding profiles: for each one its raw name, segment format, copy flag and
 * badge. The loop walks allCases() beside the expected rows, so a new profile needs a row at the
 * same position. The raw name is also the JSON form, and lookup by it must lead back to the same
 * profile.
 */
#include "StrevioCore/Models/BridgeEncodingProfile.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(BridgeEncodingProfile, CasesAndDerivedPropertiesInDeclarationOrder) {
  struct Row {
    const char* rawValue;
    bool usesFMP4;
    BridgeSegmentFormat format;
    // Independent of the container: both copy profiles are true here, yet one uses MPEG-TS and the
    // other fMP4.
    bool isCopy;
    const char* badge;
  };
  // The two escaped bytes are the UTF-8 middle dot. The space after them also ends the hex escape;
  // without it the A of "AAC" would be read as another hex digit.
  const Row rows[] = {
      {"copyH264MPEGTS", false, BridgeSegmentFormat::mpegts, true, "COPY \xC2\xB7 TS"},
      {"copyHEVCFMP4", true, BridgeSegmentFormat::fmp4, true, "COPY \xC2\xB7 HEVC"},
      {"transcodeVideoToolboxMPEGTS", false, BridgeSegmentFormat::mpegts, false, "HW \xC2\xB7 H.264"},
      {"transcodeSoftwareX264MPEGTS", false, BridgeSegmentFormat::mpegts, false, "SW \xC2\xB7 H.264"},
      {"audioOnlyAAC", false, BridgeSegmentFormat::mpegts, false, "AUDIO \xC2\xB7 AAC"},
  };
  const auto& cases = BridgeEncodingProfile::allCases();
  // Must stop the test on a mismatch, because the loop uses the index of one list to read the
  // other.
  ASSERT_EQ(cases.size(), std::size(rows));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Row& row = rows[i];
    const BridgeEncodingProfile profile = cases[i];
    EXPECT_EQ(profile.rawValue(), row.rawValue);
    EXPECT_EQ(profile.usesFMP4(), row.usesFMP4) << row.rawValue;
    EXPECT_EQ(profile.segmentFormat(), row.format) << row.rawValue;
    EXPECT_EQ(profile.isZeroReencodeCopy(), row.isCopy) << row.rawValue;
    EXPECT_EQ(profile.displayBadge(), row.badge) << row.rawValue;
    EXPECT_EQ(BridgeEncodingProfile::fromRawValue(row.rawValue), profile);
  }
  EXPECT_EQ(BridgeEncodingProfile(BridgeEncodingProfile::copyHEVCFMP4).segmentFormat().label(), "HLS-fMP4");
  EXPECT_EQ(BridgeEncodingProfile(BridgeEncodingProfile::audioOnlyAAC).segmentFormat().label(), "HLS-TS");
}

// Lookup needs the whole name in its exact case; a prefix such as "copy" finds nothing.
TEST(BridgeEncodingProfile, RawValueInOtherLetterCaseIsNoProfile) {
  for (const char* other : {"copyh264mpegts", "COPYHEVCFMP4", "AudioOnlyAAC", "", "copy"}) {
    EXPECT_FALSE(BridgeEncodingProfile::fromRawValue(other)) << other;
  }
}

TEST(BridgeEncodingProfile, CodedAsRawValueAndHashable) {
  std::unordered_set<BridgeEncodingProfile> set;
  for (BridgeEncodingProfile profile : BridgeEncodingProfile::allCases()) {
    EXPECT_EQ(profile.toJson(), nlohmann::json(std::string(profile.rawValue())));
    EXPECT_EQ(BridgeEncodingProfile::fromJson(profile.toJson()), profile);
    set.insert(profile);
  }
  EXPECT_EQ(set.size(), 5u);
  // The badge is display text only and is not accepted as a coded value.
  EXPECT_THROW(BridgeEncodingProfile::fromJson(nlohmann::json("COPY \xC2\xB7 TS")), platform::JsonDecodingError);
  EXPECT_THROW(BridgeEncodingProfile::fromJson(nlohmann::json(nullptr)), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
