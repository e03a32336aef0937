/*
 * Checks the decision on how to play a source: directly, through the live bridge, or not at all.
 * The accessors give a reason for a bridge plan and a diagnostic for a blocked one, and are empty
 * otherwise. In JSON a plan is an object whose single case key names the decision, and the
 * decoding tests fix which shapes are accepted.
 */
#include "StrevioCore/Engine/PartialMediaPlaybackPlan.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

using Plan = PartialMediaPlaybackPlan;

const PartialMediaDiagnostic kDiagnostic{
    PartialMediaDiagnosticCode::ffmpegRequired, "T", "C", "R", "container=MKV", true, true};

TEST(PartialMediaPlaybackPlan, CasesAndPayloads) {
  const Plan direct = Plan::nativeDirect();
  EXPECT_EQ(direct.kind(), Plan::Kind::nativeDirect);
  EXPECT_FALSE(direct.reason());
  EXPECT_EQ(direct.diagnostic(), nullptr);

  const Plan bridge = Plan::liveStreamBridge(PartialMediaBridgeReason::sparsePreallocatedFile);
  EXPECT_EQ(bridge.kind(), Plan::Kind::liveStreamBridge);
  EXPECT_EQ(bridge.reason(), PartialMediaBridgeReason::sparsePreallocatedFile);
  EXPECT_EQ(bridge.diagnostic(), nullptr);

  const Plan blocked = Plan::blocked(kDiagnostic);
  EXPECT_EQ(blocked.kind(), Plan::Kind::blocked);
  EXPECT_FALSE(blocked.reason());
  // Stops the test here on null, since the next line dereferences the pointer.
  ASSERT_NE(blocked.diagnostic(), nullptr);
  EXPECT_EQ(*blocked.diagnostic(), kDiagnostic);

  EXPECT_EQ(direct, Plan::nativeDirect());
  EXPECT_NE(bridge, Plan::liveStreamBridge(PartialMediaBridgeReason::activelyGrowingFile));
  PartialMediaDiagnostic other = kDiagnostic;
  other.title = std::string("U");  // not `= "U"`, which g++ 12 warns falsely on (-Wrestrict)
  EXPECT_NE(blocked, Plan::blocked(other));
  EXPECT_NE(direct, bridge);
}

TEST(PartialMediaPlaybackPlan, JsonHasOneKeyPerCase) {
  const Plan plans[] = {Plan::nativeDirect(), Plan::liveStreamBridge(PartialMediaBridgeReason::nonNativeRemoteStream),
                        Plan::blocked(kDiagnostic)};
  // The payload sits beneath the case key: an empty object for direct play, a named reason for the
  // bridge, and the diagnostic under "_0" for a blocked plan. These texts are the stored form, so
  // a changed key would keep older data from decoding.
  const char* texts[] = {
      R"({"nativeDirect":{}})",
      R"({"liveStreamBridge":{"reason":"nonNativeRemoteStream"}})",
      R"({"blocked":{"_0":{"canRetryWhenMoreDataArrives":true,"code":"ffmpegRequired","measuredCause":"C",)"
      R"("remediation":"R","requiresFFmpegInstall":true,"technicalDetails":"container=MKV","title":"T"}}})",
  };
  for (std::size_t i = 0; i < std::size(plans); ++i) {
    EXPECT_EQ(plans[i].toJson().dump(), texts[i]);
    EXPECT_EQ(Plan::fromJson(plans[i].toJson()), plans[i]);
  }
}

TEST(PartialMediaPlaybackPlan, DecodingNeedsExactlyOneCaseKey) {
  // No case key, an unknown key alone, and two case keys all fail with the same message, as the
  // count of known keys is 0, 0 and 2.
  const char* invalid[] = {R"({})", R"({"other":1})", R"({"nativeDirect":{},"blocked":{}})"};
  for (const char* text : invalid) {
    try {
      Plan::fromJson(nlohmann::json::parse(text));
      ADD_FAILURE() << text;
    } catch (const platform::JsonDecodingError& error) {
      EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.") << text;
    }
  }
  // An unknown key beside a known one is ignored and does not add to the count.
  EXPECT_EQ(Plan::fromJson(nlohmann::json::parse(R"({"nativeDirect":{},"unrelated":true})")), Plan::nativeDirect());
  // Here the key count is right or the value is no object at all; the fault lies in the shape or
  // in the payload, so only the exception type is checked.
  const char* malformed[] = {R"([])", R"({"nativeDirect":1})", R"({"liveStreamBridge":{}})",
                             R"({"liveStreamBridge":{"reason":"other"}})", R"({"blocked":{"_0":{}}})"};
  for (const char* text : malformed) {
    EXPECT_THROW(Plan::fromJson(nlohmann::json::parse(text)), platform::JsonDecodingError) << text;
  }
}

}  // namespace
}  // namespace strevio
