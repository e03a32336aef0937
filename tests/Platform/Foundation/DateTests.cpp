/*
 * Checks the conversion between seconds since 1970 and ISO 8601 text in both directions, with
 * fixed tables, round trips and a comparison against gmtime_r. Writing floors to whole seconds and
 * clamps to the years 0000 to 9999. Parsing keeps fractions, applies the UTC offset and gives an
 * empty result for text outside the one accepted form.
 */
#include "Platform/Foundation/Date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace platform {
namespace {

TEST(DateTest, WritesIso8601InUtcRoundingDown) {
  struct Case {
    double seconds;
    const char* expected;
  };
  // Rounding goes towards the past, not towards zero: -0.001 belongs to the last second of 1969,
  // and -86400.5 falls half a second before midnight, hence on December 30. NaN has no nearest
  // time and is written as the epoch.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {0.999, "1970-01-01T00:00:00Z"},
      {-0.001, "1969-12-31T23:59:59Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-86400, "1969-12-31T00:00:00Z"},
      {-86400.5, "1969-12-30T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1709164800, "2024-02-29T00:00:00Z"},
      {1718454896.75, "2024-06-15T12:34:56Z"},
      {4102444800, "2100-01-01T00:00:00Z"},
      {-62135596800, "0001-01-01T00:00:00Z"},
      {-62167219200, "0000-01-01T00:00:00Z"},
      {253402300799.9, "9999-12-31T23:59:59Z"},
      // Beyond the four-digit years the nearest writable time is written; never undefined.
      {1e300, "9999-12-31T23:59:59Z"},
      {-1e300, "0000-01-01T00:00:00Z"},
      {std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59Z"},
      {-std::numeric_limits<double>::infinity(), "0000-01-01T00:00:00Z"},
      {std::numeric_limits<double>::quiet_NaN(), "1970-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Date(c.seconds).iso8601(), c.expected) << c.seconds;
}

TEST(DateTest, ParsesUtcOffsetsAndFractions) {
  struct Case {
    const char* text;
    double seconds;
  };
  // The offset is subtracted to reach UTC, so 14:34:56+02:00 and 07:04:56-05:30 are both
  // 12:34:56Z. In the last row 00:30 less 23:59 crosses into the previous day, giving
  // 2023-12-31T00:31:00Z.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2024-06-15T12:34:56Z", 1718454896},
      {"2024-06-15T14:34:56+02:00", 1718454896},
      {"2024-06-15T07:04:56-05:30", 1718454896},
      {"2024-06-15T12:34:56+00:00", 1718454896},
      {"2024-06-15T12:34:56-00:00", 1718454896},
      {"2024-06-15T12:34:56.5Z", 1718454896.5},
      {"2024-06-15T12:34:56.250+01:00", 1718451296.25},
      {"2024-06-15T12:34:56.123456789012345678901234Z", 1718454896.123456789},
      {"1969-12-31T23:59:59Z", -1},
      {"2000-02-29T00:00:00Z", 951782400},
      {"0000-01-01T00:00:00Z", -62167219200},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"2024-01-01T00:30:00+23:59", 1704069000 - 86340},
  };
  for (const Case& c : cases) {
    auto date = Date::parseISO8601(c.text);
    ASSERT_TRUE(date) << c.text;
    // Doubles of this size are about 2.4e-7 apart, so a fraction such as .123456789 can't be
    // stored exactly and needs a tolerance.
    EXPECT_NEAR(date->timeIntervalSince1970(), c.seconds, 1e-6) << c.text;
  }
}

TEST(DateTest, RejectsAnythingElse) {
  // Several entries have the right shape but an impossible value: 1900 is no leap year, being
  // divisible by 100 but not by 400, whereas 2000-02-29 parses above. Hour 24 and second 60 are
  // refused too.
  const char* rejected[] = {
      "",
      "2024-06-15",
      "2024-06-15T12:34:56",
      "2024-06-15 12:34:56Z",
      "2024-06-15t12:34:56Z",
      "2024-06-15T12:34:56z",
      "2024-06-15T12:34Z",
      "24-06-15T12:34:56Z",
      "+2024-06-15T12:34:56Z",
      "2024-6-15T12:34:56Z",
      "2024-13-01T00:00:00Z",
      "2024-00-01T00:00:00Z",
      "2024-02-30T00:00:00Z",
      "2023-02-29T00:00:00Z",
      "1900-02-29T00:00:00Z",
      "2024-04-31T00:00:00Z",
      "2024-06-00T00:00:00Z",
      "2024-06-15T24:00:00Z",
      "2024-06-15T12:60:00Z",
      "2024-06-15T12:34:60Z",
      "2024-06-15T12:34:56.Z",
      "2024-06-15T12:34:56,5Z",
      "2024-06-15T12:34:56+0200",
      "2024-06-15T12:34:56+02",
      "2024-06-15T12:34:56+24:00",
      "2024-06-15T12:34:56+02:60",
      "2024-06-15T12:34:56Z ",
      " 2024-06-15T12:34:56Z",
      "2024-06-15T12:34:56ZZ",
      "2024-06-15T12:34:56+02:00Z",
      "2024-06-15T1a:34:56Z",
      "2024-06-15T12:34:56-",
  };
  for (const char* text : rejected) EXPECT_FALSE(Date::parseISO8601(text)) << text;
}

TEST(DateTest, RoundTripsWholeSeconds) {
  // Whole seconds of this magnitude are exact in a double, so the round trip is compared without a
  // tolerance.
  const double samples[] = {0, -1, 1, 86399, 951782400, 1718454896, -62167219200, 253402300799, -12345678901};
  for (double seconds : samples) {
    auto parsed = Date::parseISO8601(Date(seconds).iso8601());
    ASSERT_TRUE(parsed) << seconds;
    EXPECT_EQ(parsed->timeIntervalSince1970(), seconds);
  }
  // Covers roughly 400 years on either side of 1970. The step is a week plus 3607 seconds, so the
  // time of day shifts with each sample instead of staying at one hour.
  for (int64_t seconds = -400LL * 366 * 86400; seconds < 400LL * 366 * 86400; seconds += 86400 * 7 + 3607) {
    auto parsed = Date::parseISO8601(Date(static_cast<double>(seconds)).iso8601());
    ASSERT_TRUE(parsed) << seconds;
    ASSERT_EQ(parsed->timeIntervalSince1970(), static_cast<double>(seconds));
  }
}

TEST(DateTest, AgreesWithTheCLibrary) {
  // The samples run from 1906 to 2096, which includes negative times and values beyond 32 signed
  // bits, while %Y still gives four digits.
  for (time_t t = -2000000000; t < 4000000000; t += 123456789) {
    tm parts{};
    gmtime_r(&t, &parts);
    char expected[32];
    strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &parts);
    EXPECT_EQ(Date(static_cast<double>(t)).iso8601(), expected);
  }
}

TEST(DateTest, ArithmeticAndNow) {
  Date a(100);
  EXPECT_EQ(a.addingTimeInterval(5.5).timeIntervalSince1970(), 105.5);
  EXPECT_EQ(Date(110).timeIntervalSince(a), 10);
  EXPECT_LT(a, Date(101));
  // time() drops the fraction and the clock may advance between the two calls, hence the allowance
  // of two seconds.
  EXPECT_NEAR(Date::now().timeIntervalSince1970(), static_cast<double>(::time(nullptr)), 2);
}

}  // namespace
}  // namespace platform
