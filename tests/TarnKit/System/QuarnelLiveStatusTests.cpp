/*
 * Checks the JSON form of a process status record, whose focus profile name is its only optional
 * value. The tests take the JSON of sample(), replace or remove one key and decode the result.
 * Process identifiers must fit 32 signed bits, while a count may be negative.
 */
#include "TarnKit/System/QuarnelLiveStatus.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;

// The profile name is set, so that the JSON holds the optional key as well.
QuarnelLiveStatus sample() {
  return QuarnelLiveStatus(sampleTime(), 313, 412, 2, 5, {"Preview", "Xcode"}, 1, {800, 801}, "Deep Work", 734'003'200,
                           14);
}

TEST(QuarnelLiveStatusTests, RoundTripsAndLeavesAnAbsentProfileOut) {
  EXPECT_EQ(QuarnelLiveStatus::decode(sample().encoded()), sample());
  auto noProfile = sample();
  noProfile.activeFocusProfileName.reset();
  EXPECT_FALSE(noProfile.toJson().contains("activeFocusProfileName"));
  // Null decodes like a missing key, to a record without a profile.
  EXPECT_EQ(QuarnelLiveStatus::fromJson(with(sample().toJson(), "activeFocusProfileName", nullptr)), noProfile);
}

TEST(QuarnelLiveStatusTests, ProcessIdentifiersMustFitThirtyTwoBits) {
  const auto json = sample().toJson();
  // 4294967296 is 2 to the power of 32, so plain truncation would turn it into 0. One such element
  // fails the whole record instead of being skipped.
  EXPECT_THROW(QuarnelLiveStatus::fromJson(with(json, "autoFrozenPIDs", {1, 4294967296LL})),
               platform::JsonDecodingError);
  EXPECT_THROW(QuarnelLiveStatus::fromJson(with(json, "senderPID", 4294967296LL)), platform::JsonDecodingError);
  // Both ends of the 32-bit range are still valid.
  EXPECT_EQ(QuarnelLiveStatus::fromJson(with(json, "autoFrozenPIDs", {-2147483648LL, 2147483647LL})).autoFrozenPIDs,
            (std::vector<int32_t>{-2147483648, 2147483647}));
}

TEST(QuarnelLiveStatusTests, RequiredKeysAndTypes) {
  const auto json = sample().toJson();
  for (const auto& [key, value] : json.items()) {
    if (key == "activeFocusProfileName") continue;
    SCOPED_TRACE(key);
    EXPECT_THROW(QuarnelLiveStatus::fromJson(without(json, key)), platform::JsonDecodingError);
  }
  EXPECT_THROW(QuarnelLiveStatus::fromJson(with(json, "unresponsiveCount", 1.5)), platform::JsonDecodingError);
  EXPECT_THROW(QuarnelLiveStatus::fromJson(with(json, "activeFocusProfileName", 3)), platform::JsonDecodingError);
  // A single text is not taken as a list of one.
  EXPECT_THROW(QuarnelLiveStatus::fromJson(with(json, "unresponsiveAppNames", "Preview")), platform::JsonDecodingError);
  // Counts are carried unchecked.
  EXPECT_EQ(QuarnelLiveStatus::fromJson(with(json, "totalProcessCount", -1)).totalProcessCount, -1);
}

}  // namespace
}  // namespace tarn
