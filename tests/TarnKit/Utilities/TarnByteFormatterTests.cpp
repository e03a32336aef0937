/*
 * Pins the exact texts the formatter gives for byte counts, durations, transfer rates and CSV
 * fields, plus the arithmetic of the savings percentage. The functions are called statically and
 * share no state, so the tests are independent and mostly run over tables of input and expected
 * text. The tables concentrate on band edges, rounding and input that is negative, not finite or
 * at the integer limits.
 */
#include "TarnKit/Utilities/TarnByteFormatter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tarn {
namespace {

// The unit is chosen from the raw count before rounding, so 999,999 is still in the KB band:
// 999.999 rounds to "1000.0 KB" and does not move up to "1.0 MB". KB and MB show one decimal, GB
// and TB two. Negative counts read as zero.
TEST(TarnByteFormatterTests, FormatsByteCountsInDecimalBands) {
  const struct {
    int64_t bytes;
    const char* text;
  } rows[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 KB"},
      {1536, "1.5 KB"},
      {999'999, "1000.0 KB"},
      {1'000'000, "1.0 MB"},
      {999'999'999, "1000.0 MB"},
      {1'500'000'000, "1.50 GB"},
      {2'000'000'000'000, "2.00 TB"},
      {-5, "0 B"},
      {std::numeric_limits<int64_t>::min(), "0 B"},
      {std::numeric_limits<int64_t>::max(), "9223372.04 TB"},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnByteFormatter::format(row.bytes), row.text) << row.bytes;
}

// Seconds are rounded before they are split into fields: 3599.5 becomes 3600 and so "1:00:00",
// while 3599.4 stays "59:59". Hours appear only when there are some, without padding, and do not
// wrap into days. Infinity gives zero, unlike a huge finite value, which is capped.
TEST(TarnByteFormatterTests, FormatsDurationsAsClockTexts) {
  const struct {
    double seconds;
    const char* text;
  } rows[] = {
      {0, "00:00"},
      {59.4, "00:59"},
      {59.5, "01:00"},
      {3600 - 0.6, "59:59"},
      {3600 - 0.5, "1:00:00"},
      {3661, "1:01:01"},
      {90'000, "25:00:00"},
      {-3, "00:00"},
      {-0.4, "00:00"},
      {std::nan(""), "00:00"},
      {std::numeric_limits<double>::infinity(), "00:00"},
      {-std::numeric_limits<double>::infinity(), "00:00"},
      // Beyond the 64-bit range the largest whole count of seconds is shown.
      {1e300, "2562047788015215:30:07"},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnByteFormatter::formatDuration(row.seconds), row.text) << row.seconds;
}

TEST(TarnByteFormatterTests, FormatsTransferRates) {
  const struct {
    double rate;
    const char* text;
  } rows[] = {
      {999.4, "999 B/s"},
      {999.6, "1000 B/s"},
      {0.5, "1 B/s"},
      {1500, "1.5 KB/s"},
      {2'500'000, "2.5 MB/s"},
      {3e9, "3.00 GB/s"},
      {-1, "0 B/s"},
      {std::nan(""), "0 B/s"},
      {-std::numeric_limits<double>::infinity(), "0 B/s"},
      {std::numeric_limits<double>::infinity(), "inf GB/s"},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnByteFormatter::formatRate(row.rate), row.text) << row.rate;
}

TEST(TarnByteFormatterTests, ComputesSavingsPercentUnclamped) {
  EXPECT_DOUBLE_EQ(TarnByteFormatter::savingsPercent(200, 50), 75.0);
  EXPECT_DOUBLE_EQ(TarnByteFormatter::savingsPercent(0, 50), 0.0);
  EXPECT_DOUBLE_EQ(TarnByteFormatter::savingsPercent(-10, 50), 0.0);
  // Growth shows as a negative saving: (100 - 150) / 100 is -50 percent. An original size of zero
  // or less gives 0 instead of a division.
  EXPECT_DOUBLE_EQ(TarnByteFormatter::savingsPercent(100, 150), -50.0);
  EXPECT_DOUBLE_EQ(TarnByteFormatter::savingsPercent(100, 100), 0.0);
  // No overflow in the subtraction for extreme counts.
  EXPECT_TRUE(std::isfinite(
      TarnByteFormatter::savingsPercent(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min())));
}

// A leading formula character gets an apostrophe inside the quotes, so a spreadsheet takes the
// cell as text; the same character later on, as in "a=b", is left alone. Inner quotes are doubled.
TEST(TarnByteFormatterTests, QuotesCsvFieldsAndDefusesFormulas) {
  const struct {
    std::string text;
    std::string field;
  } rows[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"=SUM(A1)", "\"'=SUM(A1)\""},
      {"+1", "\"'+1\""},
      {"-1", "\"'-1\""},
      {"@cmd", "\"'@cmd\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      // CR LF is one character, not in the list.
      {"\r\nx", "\"\r\nx\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a=b", "\"a=b\""},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnByteFormatter::csvSafeField(row.text), row.field) << row.text;
}

}  // namespace
}  // namespace tarn
