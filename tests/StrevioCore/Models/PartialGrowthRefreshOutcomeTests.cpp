/*
 * Pins the string of each outcome kind and checks that outcomes compare field by field. The
 * equality test applies one small change at a time to a copy of a base outcome, so a field left
 * out of the comparison is reported by name.
 */
#include "StrevioCore/Models/PartialGrowthRefreshOutcome.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

using Kind = PartialGrowthRefreshOutcome::Kind;

TEST(PartialGrowthRefreshOutcome, KindRawValuesAreCaseNames) {
  const char* names[] = {"extended", "unchanged", "completedRename", "unavailable", "failed"};
  const auto& cases = Kind::allCases();
  ASSERT_EQ(cases.size(), std::size(names));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), names[i]);
    EXPECT_EQ(Kind::fromRawValue(names[i]), cases[i]);
  }
  // Lookup is case-sensitive.
  EXPECT_FALSE(Kind::fromRawValue("Extended"));
  EXPECT_FALSE(Kind::fromRawValue("completedrename"));
  EXPECT_FALSE(Kind::fromRawValue(""));
}

TEST(PartialGrowthRefreshOutcome, EqualityComparesEveryField) {
  const PartialGrowthRefreshOutcome base{Kind::extended,    12.5,         4096,
                                         "Stream extended", std::nullopt, platform::Date(1000)};
  EXPECT_EQ(base, base);
  struct Change {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*apply)(PartialGrowthRefreshOutcome&);
  };
  // The differences are kept small on purpose: one byte, a full stop, a millisecond. An empty
  // detail must differ from the absent one in base.
  const Change changes[] = {
      {"kind", [](PartialGrowthRefreshOutcome& o) { o.kind = Kind::unchanged; }},
      {"added", [](PartialGrowthRefreshOutcome& o) { o.addedDurationSeconds = 12.0; }},
      {"bytes", [](PartialGrowthRefreshOutcome& o) { o.currentAllocatedBytes = 4097; }},
      {"headline", [](PartialGrowthRefreshOutcome& o) { o.headline = "Stream extended."; }},
      {"detail present", [](PartialGrowthRefreshOutcome& o) { o.detail = ""; }},
      {"checkedAt", [](PartialGrowthRefreshOutcome& o) { o.checkedAt = platform::Date(1000.001); }},
  };
  for (const auto& change : changes) {
    PartialGrowthRefreshOutcome other = base;
    change.apply(other);
    EXPECT_NE(other, base) << change.what;
  }
  // base has no detail, so this covers two details that are present and equal.
  PartialGrowthRefreshOutcome a = base, b = base;
  a.detail = "more";
  b.detail = "more";
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace strevio
