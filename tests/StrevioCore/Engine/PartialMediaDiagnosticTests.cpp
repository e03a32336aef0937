/*
 * Checks the diagnostic shown when media cannot be played: its codes, the summary text, equality
 * and the JSON form. A diagnostic must survive encoding and decoding unchanged, and decoding is
 * strict, so a missing field or an unknown code throws.
 */
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

const PartialMediaDiagnostic kSample{
    PartialMediaDiagnosticCode::zeroFilledHeader, "Title", "Cause", "Remedy", "logicalSize=1", true, false};

TEST(PartialMediaDiagnosticCode, RawValuesAreCaseNames) {
  // Listed in the order of allCases(), because the loop pairs the two by index.
  const char* names[] = {"fileNotFound",   "emptyFile",           "zeroFilledHeader",   "moovAtomMissing",
                         "ffmpegRequired", "unreadableOrCorrupt", "bridgeStartupFailed"};
  const auto& cases = PartialMediaDiagnosticCode::allCases();
  ASSERT_EQ(cases.size(), std::size(names));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), names[i]);
    EXPECT_EQ(PartialMediaDiagnosticCode::fromJson(cases[i].toJson()), cases[i]);
  }
  // Raw names are case-sensitive: "fileNotFound" with a capital F is no code. fromRawValue answers
  // with an empty result, while fromJson throws.
  EXPECT_FALSE(PartialMediaDiagnosticCode::fromRawValue("FileNotFound"));
  EXPECT_THROW(PartialMediaDiagnosticCode::fromJson(nlohmann::json("notACode")), platform::JsonDecodingError);
}

TEST(PartialMediaDiagnostic, SummaryIsTitleAndCause) { EXPECT_EQ(kSample.summaryMessage(), "Title\nCause"); }

TEST(PartialMediaDiagnostic, EqualityComparesEveryField) {
  PartialMediaDiagnostic other = kSample;
  EXPECT_EQ(other, kSample);
  other.requiresFFmpegInstall = true;
  EXPECT_NE(other, kSample);
  other = kSample;
  other.technicalDetails = "logicalSize=2";
  EXPECT_NE(other, kSample);
}

TEST(PartialMediaDiagnostic, JsonHasAllSevenFields) {
  const nlohmann::json json = kSample.toJson();
  // The keys come out in alphabetical order because nlohmann::json keeps objects in a sorted map,
  // so the dump is stable and can be compared as text.
  EXPECT_EQ(json.dump(), R"({"canRetryWhenMoreDataArrives":true,"code":"zeroFilledHeader","measuredCause":"Cause",)"
                         R"("remediation":"Remedy","requiresFFmpegInstall":false,"technicalDetails":"logicalSize=1",)"
                         R"("title":"Title"})");
  EXPECT_EQ(PartialMediaDiagnostic::fromJson(json), kSample);
  for (const char* key : {"code", "title", "measuredCause", "remediation", "technicalDetails",
                          "canRetryWhenMoreDataArrives", "requiresFFmpegInstall"}) {
    // Each round removes one key from a fresh copy, so the other six fields are present and the
    // absent one must cause the throw.
    nlohmann::json missing = json;
    missing.erase(key);
    EXPECT_THROW(PartialMediaDiagnostic::fromJson(missing), platform::JsonDecodingError) << key;
  }
  nlohmann::json badCode = json;
  badCode["code"] = "gone";
  EXPECT_THROW(PartialMediaDiagnostic::fromJson(badCode), platform::JsonDecodingError);
}

}  // namespace
}  // namespace strevio
