/*
 * Checks how the gateway's JSON answers become records: which keys must be there, which types are
 * refused, and which values pass through unchanged. Text goes through decode, or is parsed first
 * and handed to fromJson, and a bad shape must end in a JsonDecodingError. For the budget,
 * warning, models and device start records, toJson followed by fromJson must give back an equal
 * record, so a field added to one direction alone breaks these tests. Derived answers such as
 * effective ratios, ids and severity checks are tested on the decoded or directly built records.
 */
#include <string>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnBudgetWarning.h"
#include "TarnKit/Cloud/TarnCreditsHealthStatus.h"
#include "TarnKit/Cloud/TarnDevicePollResult.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Cloud/TarnGatewayAIModelsResponse.h"

namespace tarn {
namespace {

// The text must be well-formed JSON, because the parse result is dereferenced without a check.
nlohmann::json parsed(const char* text) { return *platform::JsonReader::parse(text); }

TEST(TarnGatewayRecordsTests, ABudgetNeedsOnlyItsApp) {
  const auto budget = TarnAppBudgetStatus::decode(R"({"app":"Strevio"})");
  EXPECT_EQ(budget.id(), "Strevio");
  EXPECT_EQ(budget.spentTodayCredits, 0);
  EXPECT_EQ(budget.spentMonthCredits, 0);
  EXPECT_FALSE(budget.nearLimit);
  EXPECT_FALSE(budget.exceeded);
  // Each operand is tested for presence and not for its value, so a limit or ratio that was filled
  // in as 0 would also fail here.
  EXPECT_FALSE(budget.dailyLimitCredits || budget.monthlyLimitCredits || budget.dailyRatio || budget.monthlyRatio ||
               budget.lowBalanceThresholdCredits);
  // In turn: the key is missing, the key is null, a number stands where a bool belongs, and a
  // string stands where a number belongs. Being optional excuses a key's absence, not a wrong
  // type.
  for (const char* json : {R"({})", R"({"app":null})", R"({"app":"A","near_limit":1})", R"({"app":"A","daily_ratio":"0.5"})"})
    EXPECT_THROW(TarnAppBudgetStatus::decode(json), platform::JsonDecodingError) << json;
  // Values stay as received.
  const auto odd = TarnAppBudgetStatus::decode(R"({"app":"A","daily_ratio":1.7,"spent_month_credits":-3})");
  EXPECT_EQ(odd.dailyRatio, 1.7);
  EXPECT_EQ(odd.spentMonthCredits, -3);
  EXPECT_EQ(TarnAppBudgetStatus::fromJson(odd.toJson()), odd);
}

// A ratio that was sent wins over one worked out from the limit: 5 of 10 credits would give 0.5,
// but the sent 0.2 is returned. Without a sent ratio the result is spent divided by limit, so 25
// of 50 gives 0.5. A limit of 0 or -4 counts as no limit, which also keeps the division away from
// zero. A ratio alone does not make hasAnyLimit true.
TEST(TarnGatewayRecordsTests, EffectiveRatiosAndLimits) {
  const struct {
    const char* json;
    std::optional<double> daily;
    std::optional<double> monthly;
    bool hasAnyLimit;
  } rows[] = {
      {R"({"app":"A","daily_ratio":0.9})", 0.9, std::nullopt, false},
      {R"({"app":"A","daily_limit_credits":50,"spent_today_credits":25})", 0.5, std::nullopt, true},
      {R"({"app":"A","daily_limit_credits":0,"spent_today_credits":25})", std::nullopt, std::nullopt, false},
      {R"({"app":"A","daily_limit_credits":-4,"spent_today_credits":25})", std::nullopt, std::nullopt, false},
      {R"({"app":"A","spent_today_credits":25})", std::nullopt, std::nullopt, false},
      {R"({"app":"A","monthly_limit_credits":0.01})", std::nullopt, 0.0, true},
      {R"({"app":"A","monthly_limit_credits":10,"spent_month_credits":5,"monthly_ratio":0.2})", std::nullopt, 0.2, true},
  };
  for (const auto& row : rows) {
    const auto budget = TarnAppBudgetStatus::decode(row.json);
    // Exact comparison works for these doubles: 25/50 is exactly 0.5, and 0.9 and 0.2 are passed
    // on without arithmetic.
    EXPECT_EQ(budget.effectiveDailyRatio(), row.daily) << row.json;
    EXPECT_EQ(budget.effectiveMonthlyRatio(), row.monthly) << row.json;
    EXPECT_EQ(budget.hasAnyLimit(), row.hasAnyLimit) << row.json;
  }
}

TEST(TarnGatewayRecordsTests, WarningsAreStrictAndNamedByTheirParts) {
  // The id joins kind, severity, app and message with bars. A missing app leaves its place empty,
  // giving "k|s||m", so the message stays in the fourth place.
  const auto withoutApp = TarnBudgetWarning::fromJson(parsed(R"({"kind":"k","severity":"s","message":"m"})"));
  EXPECT_EQ(withoutApp.id(), "k|s||m");
  const auto withApp = TarnBudgetWarning::fromJson(parsed(R"({"kind":"k","severity":"s","app":"a","message":"m"})"));
  EXPECT_EQ(withApp.id(), "k|s|a|m");
  EXPECT_EQ(TarnBudgetWarning::fromJson(withApp.toJson()), withApp);
  // The first three rows each lack one required key. The last has them all but gives app as a
  // number, which is refused although app may be left out.
  for (const char* json : {R"({"severity":"s","message":"m"})", R"({"kind":"k","message":"m"})",
                           R"({"kind":"k","severity":"s"})", R"({"kind":"k","severity":"s","message":"m","app":3})"})
    EXPECT_THROW(TarnBudgetWarning::fromJson(parsed(json)), platform::JsonDecodingError) << json;

  // Letter case is ignored, but spaces are not trimmed: " critical" is not critical.
  const struct {
    const char* severity;
    bool critical;
  } rows[] = {{"critical", true}, {"CRITICAL", true}, {"CrItIcAl", true}, {" critical", false},
              {"critical ", false}, {"warning", false}, {"", false}};
  for (const auto& row : rows) {
    // The warning is built by position, as kind, severity, app and message, so reordering the
    // fields would change what this line means.
    TarnBudgetWarning warning{"k", row.severity, std::nullopt, "m"};
    // The quotes in the failure text make leading and trailing spaces visible.
    EXPECT_EQ(warning.isCritical(), row.critical) << '"' << row.severity << '"';
  }
}

// A complete provider, spliced into larger answers below so that a failure there comes from the
// surrounding text or from its neighbour.
constexpr const char* kProvider =
    R"({"id":"p","name":"P","description":"d","status":"ok","price_multiplier":1.5,"hold_usd":0.25,"models":["m1","m2"]})";

TEST(TarnGatewayRecordsTests, TheModelsAnswerIsStrictThroughout) {
  const auto response = TarnGatewayAIModelsResponse::decode(
      std::string(R"({"credit_unit_micros":0,"aliases":["fast"],"providers":[)") + kProvider + "]}");
  // Zero is accepted here and -3 further down: the unit must be a whole number, but its range is
  // not checked while decoding.
  EXPECT_EQ(response.creditUnitMicros, 0);
  ASSERT_EQ(response.providers.size(), 1u);
  EXPECT_EQ(response.providers[0].holdUSD, 0.25);
  EXPECT_EQ(response.providers[0].models, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(response.aliases, std::vector<std::string>{"fast"});
  EXPECT_EQ(TarnGatewayAIModelsResponse::fromJson(response.toJson()), response);
  EXPECT_TRUE(TarnGatewayAIModelsResponse::decode(R"({"credit_unit_micros":-3,"aliases":[],"providers":[]})")
                  .providers.empty());

  // The rows lack aliases, the unit or the providers, then give a fractional unit, a numeric alias
  // and a provider without hold_usd. The last puts a valid provider before one with a null model
  // name: a single bad element fails the whole answer and is not skipped.
  for (const std::string& json : {
           std::string(R"({"credit_unit_micros":1000,"providers":[]})"),
           std::string(R"({"aliases":[],"providers":[]})"),
           std::string(R"({"credit_unit_micros":1000,"aliases":[]})"),
           std::string(R"({"credit_unit_micros":1.5,"aliases":[],"providers":[]})"),
           std::string(R"({"credit_unit_micros":1000,"aliases":[1],"providers":[]})"),
           std::string(R"({"credit_unit_micros":1000,"aliases":[],"providers":[{"id":"p","name":"P","description":"d","status":"ok","price_multiplier":1,"models":[]}]})"),
           std::string(R"({"credit_unit_micros":1000,"aliases":[],"providers":[)") + kProvider +
               R"(,{"id":"q","name":"Q","description":"d","status":"ok","price_multiplier":1,"hold_usd":1,"models":[null]}]})",
       }) {
    EXPECT_THROW(TarnGatewayAIModelsResponse::decode(json), platform::JsonDecodingError) << json;
  }
}

TEST(TarnGatewayRecordsTests, TheDeviceStartAnswerNeedsEveryKey) {
  const std::string full =
      R"({"device_code":"dc","user_code":"UC-1","verification_uri":"https://v","verification_uri_complete":"https://v?c=UC-1","expires_in":600,"interval":5})";
  const auto start = TarnDeviceSignInStart::decode(full);
  EXPECT_EQ(start.deviceCode, "dc");
  EXPECT_EQ(start.userCode, "UC-1");
  EXPECT_EQ(start.verificationURIComplete, "https://v?c=UC-1");
  EXPECT_EQ(start.expiresIn, 600);
  EXPECT_EQ(start.interval, 5);
  EXPECT_EQ(TarnDeviceSignInStart::fromJson(start.toJson()), start);
  for (const char* key : {"device_code", "user_code", "verification_uri", "verification_uri_complete", "expires_in",
                          "interval"}) {
    // Parsed afresh on each pass, so that exactly one key is missing at a time.
    auto value = parsed(full.c_str());
    value.erase(key);
    EXPECT_THROW(TarnDeviceSignInStart::fromJson(value), platform::JsonDecodingError) << key;
  }
  // A number sent as text, here "5", is refused and not converted.
  EXPECT_THROW(TarnDeviceSignInStart::decode(R"({"device_code":"dc","user_code":"UC-1","verification_uri":"https://v","verification_uri_complete":"x","expires_in":600,"interval":"5"})"),
               platform::JsonDecodingError);
}

TEST(TarnGatewayRecordsTests, PollResultsAndHealthCompareByCaseAndPayload) {
  EXPECT_EQ(TarnDevicePollResult::approved("t"), TarnDevicePollResult::approved("t"));
  // The token takes part in the comparison, so two approvals with different tokens differ.
  EXPECT_NE(TarnDevicePollResult::approved("t"), TarnDevicePollResult::approved("u"));
  EXPECT_NE(TarnDevicePollResult::pending(), TarnDevicePollResult::slowDown());
  EXPECT_EQ(TarnDevicePollResult::denied(), TarnDevicePollResult::denied());
  EXPECT_EQ(TarnDevicePollResult::approved("t").token(), "t");
  // The statuses can be ordered, so the order in which the enumerators are declared matters:
  // disconnected lies below healthy, and warning below critical.
  EXPECT_LT(TarnCreditsHealthStatus::disconnected, TarnCreditsHealthStatus::healthy);
  EXPECT_LT(TarnCreditsHealthStatus::warning, TarnCreditsHealthStatus::critical);
}

}  // namespace
}  // namespace tarn
