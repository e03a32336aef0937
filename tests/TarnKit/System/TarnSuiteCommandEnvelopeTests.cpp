/*
 * Checks that a suite command envelope survives the trip to JSON text and back, and that malformed
 * text gives an empty optional instead of an exception. The tests start from one fixed envelope,
 * change a field or a JSON key, then encode and decode. A last test covers equality of command
 * results, transports and command-line invocations.
 */
#include "TarnKit/System/TarnSuiteCommandEnvelope.h"

#include <gtest/gtest.h>

#include "TarnKit/System/TarnSuiteCLIInvocation.h"
#include "TarnKit/System/TarnSuiteCommandResult.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

using test::sampleTime;
using test::with;
using test::without;

// The identifier and time are fixed, so two separate calls compare equal and a decoded copy can be
// checked against a fresh sample.
TarnSuiteCommandEnvelope sample() {
  return TarnSuiteCommandEnvelope(*platform::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), sampleTime(),
                                  TarnSuiteApp::sandrik, TarnSuiteApp::quarnel, TarnSuiteCommandKind::quarnelInspectPID,
                                  std::nullopt, std::nullopt, std::nullopt);
}

TEST(TarnSuiteCommandEnvelope, WithoutOptionalsEncodesFiveKeysAndRoundTrips) {
  const auto json = sample().toJson();
  // The five keys are id, timestamp, sourceApp, targetApp and kind; an unset optional is left out,
  // not written as null.
  EXPECT_EQ(json.size(), 5u);
  EXPECT_EQ(json.at("sourceApp"), "Sandrik");
  EXPECT_EQ(json.at("timestamp"), "2026-01-31T09:15:00Z");
  EXPECT_EQ(json.at("kind"), "quarnelInspectPID");
  EXPECT_EQ(TarnSuiteCommandEnvelope::decode(sample().encoded()), sample());
}

TEST(TarnSuiteCommandEnvelope, OptionalsRoundTripAndNullIsAbsent) {
  auto full = sample();
  full.targetPID = 4242;
  full.targetName = "Safari";
  full.payload = "{\"x\":1}";
  EXPECT_EQ(full.toJson().size(), 8u);
  EXPECT_EQ(TarnSuiteCommandEnvelope::decode(full.encoded()), full);
  // An explicit null has to decode like a missing key, so this document must equal the sample
  // without optionals.
  const auto nulls = with(with(with(sample().toJson(), "targetPID", nullptr), "targetName", nullptr), "payload", nullptr);
  EXPECT_EQ(TarnSuiteCommandEnvelope::decode(nulls.dump()), sample());
}

TEST(TarnSuiteCommandEnvelope, FractionsOfASecondAreLost) {
  auto envelope = sample();
  // With 0.75 added, rounding would give 09:15:01; the expected 09:15:00 shows that the fraction
  // is cut off.
  envelope.timestamp = sampleTime().addingTimeInterval(0.75);
  const auto decoded = TarnSuiteCommandEnvelope::decode(envelope.encoded());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->timestamp, sampleTime());
}

TEST(TarnSuiteCommandEnvelope, BadDocumentsDoNotDecode) {
  const auto good = sample().toJson();
  // Apart from the final array, each entry breaks the good document in one place, so a rejection
  // points at that key. The number 1769850900 is the same instant as the valid text but has the
  // wrong type, and 4294967296 is 2^32, too large for a 32-bit identifier.
  const std::vector<nlohmann::json> bad = {
      without(good, "id"),
      without(good, "timestamp"),
      without(good, "sourceApp"),
      without(good, "targetApp"),
      without(good, "kind"),
      with(good, "kind", "quarnelinspectpid"),
      with(good, "kind", "noSuchKind"),
      with(good, "targetApp", "quarnel"),
      with(good, "sourceApp", 3),
      with(good, "id", "not-a-uuid"),
      with(good, "timestamp", 1769850900),
      with(good, "timestamp", "2026-01-31T09:15:00.5Z"),
      with(good, "targetPID", 4294967296LL),
      with(good, "targetPID", "12"),
      with(good, "payload", 5),
      nlohmann::json::array(),
  };
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_EQ(TarnSuiteCommandEnvelope::decode(bad[i].dump()), std::nullopt) << i << ": " << bad[i].dump();
  EXPECT_EQ(TarnSuiteCommandEnvelope::decode("{"), std::nullopt);
  EXPECT_EQ(TarnSuiteCommandEnvelope::decode(""), std::nullopt);
}

TEST(TarnSuiteCommandResult, EqualityLooksAtTheToolNameOnlyForTheCommandLineRoute) {
  using T = TarnSuiteCommandTransport;
  EXPECT_NE(T::cli("quarnel"), T::cli("quarnelctl"));
  EXPECT_EQ(T::cli("quarnel"), T::cli("quarnel"));
  EXPECT_NE(T::guiLaunch(), T::liveDaemonSilentIPC());
  EXPECT_EQ(T::unavailable(), T::unavailable());
  const TarnSuiteCommandResult a{true, 0, "out", "", T::cli("a"), "Done"};
  TarnSuiteCommandResult b = a;
  EXPECT_EQ(a, b);
  b.transport = T::cli("b");
  EXPECT_NE(a, b);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((TarnSuiteCLIInvocation{TarnSuiteApp::norvik, {"offload"}}),
            (TarnSuiteCLIInvocation{TarnSuiteApp::norvik, {"offload"}}));
  EXPECT_NE((TarnSuiteCLIInvocation{TarnSuiteApp::norvik, {"offload"}}),
            (TarnSuiteCLIInvocation{TarnSuiteApp::norvik, {"thaw"}}));
}

}  // namespace
}  // namespace tarn
