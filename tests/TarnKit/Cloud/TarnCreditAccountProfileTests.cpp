/*
 * Checks how an account profile is read from JSON, written back and updated with a live balance.
 * Decoding fills in defaults for missing or null keys but rejects wrong types, and it derives the
 * balance when none is sent. An update works on a copy: it converts dollars or credits to micros,
 * then recomputes the balance and the low balance flag while the held amount stays. Amounts are
 * integers in micros, and the credit unit says how many micros make one credit.
 */
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"

namespace tarn {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

// Absent text, threshold and budget values stay unset instead of becoming empty or zero, so a
// caller can tell "not sent" from "sent as nothing".
TEST(TarnCreditAccountProfileTests, AnEmptyObjectTakesEveryDefault) {
  const auto profile = TarnCreditAccountProfile::decode("{}");
  EXPECT_FALSE(profile.userId);
  EXPECT_FALSE(profile.email);
  EXPECT_FALSE(profile.name);
  EXPECT_EQ(profile.balanceMicros, 0);
  EXPECT_EQ(profile.heldMicros, 0);
  EXPECT_EQ(profile.availableMicros, 0);
  EXPECT_EQ(profile.creditUnitMicros, 1000);
  EXPECT_FALSE(profile.lowBalance);
  EXPECT_EQ(profile.portalUrl, TarnCreditsAccountManager::defaultPortalURL());
  EXPECT_FALSE(profile.lowBalanceThresholdCredits);
  EXPECT_FALSE(profile.appBudgets);
  EXPECT_FALSE(profile.currentAppBudget);
  EXPECT_FALSE(profile.budgetWarnings);
}

// Without a sent balance it is held plus available: 300 + 700 = 1000. A sent balance of 5 wins
// over that sum. Sums outside the 64-bit range stop at its ends, so the largest value plus 10
// stays the largest value.
TEST(TarnCreditAccountProfileTests, TolerantKeysTakeTheirDefaultsAndKeepWhatIsSent) {
  // A null portal means that the default portal address is expected. An empty portal that was sent
  // is kept as it is.
  const struct {
    const char* json;
    int64_t balance;
    int64_t unit;
    bool lowBalance;
    const char* portal;
  } rows[] = {
      {R"({"held_micros":300,"available_micros":700})", 1000, 1000, false, nullptr},
      {R"({"held_micros":300,"available_micros":700,"balance_micros":5})", 5, 1000, false, nullptr},
      {R"({"held_micros":9223372036854775807,"available_micros":10})", kMax, 1000, false, nullptr},
      {R"({"held_micros":-9223372036854775808,"available_micros":-10})", kMin, 1000, false, nullptr},
      {R"({"credit_unit_micros":0})", 0, 1, false, nullptr},
      {R"({"credit_unit_micros":-5})", 0, 1, false, nullptr},
      {R"({"credit_unit_micros":1})", 0, 1, false, nullptr},
      {R"({"credit_unit_micros":2})", 0, 2, false, nullptr},
      {R"({"credit_unit_micros":null,"low_balance":null,"portal_url":null})", 0, 1000, false, nullptr},
      {R"({"low_balance":true,"portal_url":""})", 0, 1000, true, ""},
      {R"({"portal_url":"https://p.example/x","unknown":[1,2]})", 0, 1000, false, "https://p.example/x"},
  };
  for (const auto& row : rows) {
    const auto profile = TarnCreditAccountProfile::decode(row.json);
    EXPECT_EQ(profile.balanceMicros, row.balance) << row.json;
    EXPECT_EQ(profile.creditUnitMicros, row.unit) << row.json;
    EXPECT_EQ(profile.lowBalance, row.lowBalance) << row.json;
    EXPECT_EQ(profile.portalUrl, row.portal ? row.portal : TarnCreditsAccountManager::defaultPortalURL()) << row.json;
  }
}

// One bad record inside a list fails the whole profile, as the second budget with a number for its
// app shows. A budget needs its app and a warning needs its message; a fraction is not accepted
// for an amount in micros.
TEST(TarnCreditAccountProfileTests, AValueOfTheWrongTypeOrABadNestedRecordFailsTheDecode) {
  for (const char* json : {
           R"({"held_micros":"300"})",
           R"({"held_micros":2.5})",
           R"({"available_micros":true})",
           R"({"email":5})",
           R"({"low_balance":"yes"})",
           R"({"portal_url":1})",
           R"({"low_balance_threshold_credits":"5"})",
           R"({"app_budgets":{}})",
           R"({"app_budgets":[{"daily_limit_credits":5}]})",
           R"({"app_budgets":[{"app":"A"},{"app":7}]})",
           R"({"current_app_budget":[]})",
           R"({"budget_warnings":[{"kind":"k","severity":"s"}]})",
           "[]",
           "not json",
           "",
       }) {
    EXPECT_THROW(TarnCreditAccountProfile::decode(json), platform::JsonDecodingError) << json;
  }
}

// An empty budget list is kept as a present but empty list, which differs from an absent one.
TEST(TarnCreditAccountProfileTests, NestedRecordsDecodeByTheirOwnRules) {
  const auto profile = TarnCreditAccountProfile::decode(R"({
    "user_id":"u1","email":"a@b.c","name":"Ada","low_balance_threshold_credits":12.5,
    "app_budgets":[],
    "current_app_budget":{"app":"Strevio","daily_limit_credits":50,"spent_today_credits":25},
    "budget_warnings":[{"kind":"cap","severity":"Critical","message":"m","app":null}]})");
  EXPECT_EQ(profile.userId, "u1");
  EXPECT_EQ(profile.email, "a@b.c");
  EXPECT_EQ(profile.name, "Ada");
  EXPECT_EQ(profile.lowBalanceThresholdCredits, 12.5);
  ASSERT_TRUE(profile.appBudgets);
  EXPECT_TRUE(profile.appBudgets->empty());
  ASSERT_TRUE(profile.currentAppBudget);
  // 25 credits spent of a daily limit of 50 give a ratio of 0.5.
  EXPECT_EQ(profile.currentAppBudget->effectiveDailyRatio(), 0.5);
  ASSERT_TRUE(profile.budgetWarnings);
  ASSERT_EQ(profile.budgetWarnings->size(), 1u);
  EXPECT_FALSE((*profile.budgetWarnings)[0].app);
  // The severity was sent as "Critical", so its capital letter must not matter.
  EXPECT_TRUE((*profile.budgetWarnings)[0].isCritical());
}

TEST(TarnCreditAccountProfileTests, EncodingRoundTripsAndLeavesAbsentOptionalsOut) {
  const auto profile = TarnCreditAccountProfile::decode(
      R"({"email":"a@b.c","held_micros":3,"available_micros":4,"app_budgets":[{"app":"A","near_limit":true}]})");
  const auto json = profile.toJson();
  EXPECT_FALSE(json.contains("user_id"));
  EXPECT_FALSE(json.contains("current_app_budget"));
  // The derived balance, 3 + 4 = 7, is written out like a sent one, so decoding the result does
  // not need to derive it again.
  EXPECT_EQ(json.at("balance_micros"), 7);
  EXPECT_EQ(TarnCreditAccountProfile::fromJson(json), profile);
}

// Builds a profile directly, without the decoder's corrections, so a unit of 0 stays 0 until the
// code under test deals with it. The balance is a plain sum, so callers must pass amounts that do
// not overflow.
TarnCreditAccountProfile profileWith(int64_t held, int64_t available, int64_t unit, std::optional<double> threshold) {
  TarnCreditAccountProfile profile;
  profile.heldMicros = held;
  profile.availableMicros = available;
  profile.balanceMicros = held + available;
  profile.creditUnitMicros = unit;
  profile.lowBalanceThresholdCredits = threshold;
  profile.portalUrl = "https://portal.example";
  return profile;
}

// A usable dollar value wins over credits; NaN and infinity count as missing. The amount is
// rounded to whole micros and cannot go below 0. Without a threshold the limit is 2000 credits,
// and exactly 2000 is not low.
TEST(TarnCreditAccountProfileTests, LiveBalanceUpdates) {
  // 1.999 dollars are 1,999,000 micros, or 1999 credits at a unit of 1000, which is low. With a
  // threshold of 0, a single micro is enough to avoid the flag and nothing at all sets it. 1e15
  // dollars would be 1e21 micros, beyond 64 bits, so the amount stops at the maximum, and adding
  // the held 10 must not wrap around.
  const struct {
    const char* label;
    int64_t held;
    int64_t unit;
    std::optional<double> threshold;
    std::optional<double> usd;
    std::optional<double> credits;
    int64_t available;
    int64_t balance;
    int64_t unitAfter;
    bool lowBalance;
  } rows[] = {
      {"NaN dollars fall back to credits", 0, 1000, std::nullopt, kNaN, 2.5, 2500, 2500, 1000, true},
      {"negative dollars give 0", 0, 1000, std::nullopt, -3.0, std::nullopt, 0, 0, 1000, true},
      {"2000 credits is not low", 0, 1000, std::nullopt, 2.0, std::nullopt, 2'000'000, 2'000'000, 1000, false},
      {"1999 credits is low", 0, 1000, std::nullopt, 1.999, std::nullopt, 1'999'000, 1'999'000, 1000, true},
      {"threshold 0 with money", 0, 1000, 0.0, 0.000001, std::nullopt, 1, 1, 1000, false},
      {"threshold 0 with nothing", 0, 1000, 0.0, 0.0, std::nullopt, 0, 0, 1000, true},
      {"held stays and adds up", 500, 1000, std::nullopt, 1.0, std::nullopt, 1'000'000, 1'000'500, 1000, true},
      {"dollars win over credits", 0, 1000, std::nullopt, 1.0, 99.0, 1'000'000, 1'000'000, 1000, true},
      {"huge dollars clamp and saturate", 10, 1000, std::nullopt, 1e15, std::nullopt, kMax, kMax, 1000, false},
      {"infinite dollars use credits", 0, 1000, std::nullopt, kInf, 3.0, 3000, 3000, 1000, true},
      {"a unit below 1 becomes 1", 0, 0, std::nullopt, std::nullopt, 3000.0, 3000, 3000, 1, false},
      {"halves round away from zero", 0, 1, std::nullopt, std::nullopt, 2.5, 3, 3, 1, true},
      {"negative halves round to 0", 0, 1, std::nullopt, std::nullopt, -2.5, 0, 0, 1, true},
      {"a threshold above the balance", 0, 1000, 5000.0, 4.0, std::nullopt, 4'000'000, 4'000'000, 1000, true},
  };
  for (const auto& row : rows) {
    // The available amount starts at 42, which no row expects, so an update that left the old
    // value in place would fail.
    const auto before = profileWith(row.held, 42, row.unit, row.threshold);
    const auto after = before.updatingBalance(row.usd, row.credits);
    EXPECT_EQ(after.availableMicros, row.available) << row.label;
    EXPECT_EQ(after.balanceMicros, row.balance) << row.label;
    EXPECT_EQ(after.creditUnitMicros, row.unitAfter) << row.label;
    EXPECT_EQ(after.lowBalance, row.lowBalance) << row.label;
    EXPECT_EQ(after.heldMicros, row.held) << row.label;
    EXPECT_EQ(after.portalUrl, before.portalUrl) << row.label;
  }
}

// With neither value usable the profile comes back as it was. Even the unit of 0 is not raised to
// 1, although a successful update does raise it.
TEST(TarnCreditAccountProfileTests, AnUpdateWithoutAUsableValueChangesNothing) {
  const auto before = profileWith(7, 42, 0, std::nullopt);
  for (const auto& [usd, credits] : {std::pair<std::optional<double>, std::optional<double>>{std::nullopt, std::nullopt},
                                     {kNaN, kInf},
                                     {-kInf, kNaN}}) {
    EXPECT_EQ(before.updatingBalance(usd, credits), before);
    EXPECT_EQ(before.updatingBalance(usd, credits).creditUnitMicros, 0);
  }
}

TEST(TarnCreditAccountProfileTests, DerivedAmounts) {
  // 2,500,000 micros are 2500 credits or 2.5 dollars, and the 500 held micros are half a credit.
  const auto profile = profileWith(500, 2'500'000, 1000, std::nullopt);
  EXPECT_DOUBLE_EQ(profile.creditsAvailable(), 2500);
  EXPECT_DOUBLE_EQ(profile.creditsHeld(), 0.5);
  EXPECT_DOUBLE_EQ(profile.availableUSD(), 2.5);
  // A stored unit of 0 is treated as 1 when dividing, so 10 micros give 10 credits.
  EXPECT_DOUBLE_EQ(profileWith(0, 10, 0, std::nullopt).creditsAvailable(), 10);
}

}  // namespace
}  // namespace tarn
