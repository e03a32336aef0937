/*
 * Pins the two HLS segment formats with their raw values, labels and JSON form. The raw value is
 * what gets stored and looked up, while the label is for display and cannot be decoded.
 */
#include "StrevioCore/Models/BridgeSegmentFormat.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

TEST(BridgeSegmentFormat, RawValuesAndLabels) {
  const auto& cases = BridgeSegmentFormat::allCases();
  // Ends the test on a wrong count, since the lines below index both entries directly.
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0], BridgeSegmentFormat::mpegts);
  EXPECT_EQ(cases[0].rawValue(), "mpegts");
  EXPECT_EQ(cases[0].label(), "HLS-TS");
  EXPECT_EQ(cases[1], BridgeSegmentFormat::fmp4);
  EXPECT_EQ(cases[1].rawValue(), "fmp4");
  EXPECT_EQ(cases[1].label(), "HLS-fMP4");
}

TEST(BridgeSegmentFormat, RawValueMatchIsExact) {
  EXPECT_EQ(BridgeSegmentFormat::fromRawValue("mpegts"), BridgeSegmentFormat::mpegts);
  EXPECT_EQ(BridgeSegmentFormat::fromRawValue("fmp4"), BridgeSegmentFormat::fmp4);
  // Near misses include "fMP4", the spelling used inside the label, and " fmp4", which shows that
  // blanks are not trimmed.
  for (const char* other : {"MPEGTS", "FMP4", "fMP4", "", " fmp4", "ts"}) {
    EXPECT_FALSE(BridgeSegmentFormat::fromRawValue(other)) << other;
  }
}

TEST(BridgeSegmentFormat, CodedAsRawValueAndHashable) {
  for (BridgeSegmentFormat format : BridgeSegmentFormat::allCases()) {
    EXPECT_EQ(format.toJson(), nlohmann::json(std::string(format.rawValue())));
    EXPECT_EQ(BridgeSegmentFormat::fromJson(format.toJson()), format);
  }
  // A label is a string of the right type but not a raw value, so it throws just as the number
  // does.
  EXPECT_THROW(BridgeSegmentFormat::fromJson(nlohmann::json("HLS-TS")), platform::JsonDecodingError);
  EXPECT_THROW(BridgeSegmentFormat::fromJson(nlohmann::json(1)), platform::JsonDecodingError);
  // The repeated format must hash and compare equal to the first, leaving two entries.
  std::unordered_set<BridgeSegmentFormat> set{BridgeSegmentFormat::mpegts, BridgeSegmentFormat::fmp4,
                                              BridgeSegmentFormat::mpegts};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace strevio
