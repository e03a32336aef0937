/*
 * Pins the texts and numbers of the credits formatter with tables of input and expected output:
 * credit amounts, byte sizes, typed and stored caps, wallet balances, dollar estimates and locale
 * tags. Amounts that go through localised units or marks use a fixture for localised text, while
 * the locale tests at the end pass tags directly or set environment variables and restore them.
 * Two rounding rules live side by side: displayed credit amounts send ties to the even digit, and
 * wallet credits send them away from zero.
 */
#include "TarnKit/UI/TarnCreditsUIFormatter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/LocalizedTextTest.h"

namespace tarn {
namespace {

using F = TarnCreditsUIFormatter;

// The unit texts go through the kit's localisation, which reads the user's folders.
class TarnCreditsUIFormatterTests : public strevio::test::LocalizedTextTest {};

// One amount with its expected text in both languages, which differ in their grouping and decimal
// marks.
struct CreditsCase {
  double value;
  const char* english;
  const char* turkish;
};

TEST_F(TarnCreditsUIFormatterTests, CreditAmountsFollowTheFractionRulesInEnglishAndTurkish) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const CreditsCase cases[] = {
      {1234, "1,234", "1.234"},  {150.6, "151", "151"}, {12.5, "12.5", "12,5"},
      {12.25, "12.25", "12,25"}, {12, "12", "12"},      {12.003, "12", "12"},
      {99.998, "100", "100"},    {0.004, "0", "0"},     {-3, "0", "0"},
      {nan, "0", "0"},           {inf, "0", "0"},       {-inf, "0", "0"},
      {99.996, "100", "100"},    {100.4, "100", "100"}, {1234567, "1,234,567", "1.234.567"},
      {0.25, "0.25", "0,25"},    {5.1, "5.1", "5,1"},   {0, "0", "0"},
  };
  for (const CreditsCase& c : cases) {
    // Names the failing row, since the expectations share the same source lines for the whole
    // table.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(F::formatCredits(c.value, TarnLanguage::en), c.english);
    EXPECT_EQ(F::formatCredits(c.value, TarnLanguage::tr), c.turkish);
  }
}

// 0.125 lies midway between 0.12 and 0.13 and goes to 0.12, while 0.375 goes up to 0.38. For whole
// numbers 100.5 gives 100 but 101.5 gives 102. The 2.5 row has no tie, as its one decimal fits.
TEST_F(TarnCreditsUIFormatterTests, CreditAmountsRoundHalfToEven) {
  // Exact binary halves, so the tie is real: the even neighbour wins.
  const CreditsCase cases[] = {
      {0.125, "0.12", "0,12"}, {0.375, "0.38", "0,38"},    {100.5, "100", "100"},
      {101.5, "102", "102"},   {2500.5, "2,500", "2.500"}, {2.5, "2.5", "2,5"},
  };
  for (const CreditsCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(F::formatCredits(c.value, TarnLanguage::en), c.english);
    EXPECT_EQ(F::formatCredits(c.value, TarnLanguage::tr), c.turkish);
  }
}

// 1e20 is beyond the 64-bit integer range, so the digits can't come from a plain cast to int64_t.
TEST_F(TarnCreditsUIFormatterTests, HugeAmountsAreGroupedInFull) {
  EXPECT_EQ(F::formatCredits(1e20, TarnLanguage::en), "100,000,000,000,000,000,000");
  EXPECT_EQ(F::formatCredits(1e20, TarnLanguage::tr), "100.000.000.000.000.000.000");
  // The largest double has 309 digits before the point; grouping by three adds 102 commas, which
  // makes 411 characters.
  EXPECT_EQ(F::formatCredits(std::numeric_limits<double>::max(), TarnLanguage::en).size(), 411u);
}

TEST_F(TarnCreditsUIFormatterTests, OtherLanguagesUseTheirOwnMarks) {
  EXPECT_EQ(F::formatCredits(1234.0, TarnLanguage::de), "1.234");
  EXPECT_EQ(F::formatCredits(12.5, TarnLanguage::de), "12,5");
  EXPECT_EQ(F::formatCredits(12.5, TarnLanguage::ptBR), "12,5");
  EXPECT_EQ(F::formatCredits(12.5, TarnLanguage::zhHant), "12.5");
}

// The unit is picked before rounding. One byte below 2^30 is still counted in megabytes and rounds
// up to "1024 MB", while 2^30 itself becomes "1.0 GB". Zero and negative counts give an empty text
// rather than "0 MB", which 1000 bytes does give.
TEST_F(TarnCreditsUIFormatterTests, ByteCountsUsePowersOf1024AndAPoint) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, ""},
      {-1, ""},
      {std::numeric_limits<int64_t>::min(), ""},
      {1000, "0 MB"},
      {536870912, "512 MB"},
      {1073741823, "1024 MB"},
      {1073741824, "1.0 GB"},
      {12884901888, "12.0 GB"},
      // printf rounding: an exact half goes to the even digit.
      {1572864, "2 MB"},
      {2621440, "2 MB"},
      {1610612736, "1.5 GB"},
      {std::numeric_limits<int64_t>::max(), "8589934592.0 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(F::formatBytes(c.bytes), c.text);
  }
}

TEST_F(TarnCreditsUIFormatterTests, LimitInputFollowsTheCapRules) {
  using L = F::LimitInput;
  // Blank or zero input is a valid answer that means no cap. It has to stay distinct from
  // unreadable input, which also carries no value but has valid set to false.
  const L none{.valid = true, .value = std::nullopt};
  const L invalid{.valid = false, .value = std::nullopt};
  const auto value = [](double v) { return L{.valid = true, .value = v}; };
  // Inner ASCII spaces are dropped and a comma is read as the decimal mark, so "1,5e2" is 150 and
  // "1,234.5" fails with two marks. 1e-400 underflows to zero and means no cap, while 1e400
  // overflows and is refused. The byte escapes are split from the digits after them because a hex
  // escape swallows every hex digit that follows.
  const struct {
    const char* input;
    L expected;
  } cases[] = {
      {"", none},
      {"   ", none},
      {"\n", none},
      {" \t\n ", none},
      {"  25  ", value(25)},
      {"1 000", value(1000)},
      {"1 5 0", value(150)},
      {"2,5", value(2.5)},
      {"+7", value(7)},
      {"1e3", value(1000)},
      {"1,5e2", value(150)},
      {".5", value(0.5)},
      {"5.", value(5)},
      {"0", none},
      {"0,0", none},
      {"-0", none},
      {"1e-400", none},
      {"1,234.5", invalid},
      {"-5", invalid},
      {"abc", invalid},
      {"inf", invalid},
      {"nan", invalid},
      {"INFINITY", invalid},
      {"1e400", invalid},
      {"0x10", invalid},
      {"+-5", invalid},
      {"++5", invalid},
      {"+", invalid},
      {"12abc", invalid},
      {"1\xC2\xA0"
       "000",
       invalid},  // a no-break space inside stays and breaks the number
      {"\xC2\xA0"
       "42\xC2\xA0",
       value(42)},  // at the ends it is trimmed like any white space
      {"\xE2\x80\x83"
       "7",
       value(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(F::parseLimitInput(c.input), c.expected);
  }
}

// The value is rounded to two decimals first; a whole result drops them, so 49.999 gives "50" and
// 12.5 gives "12.50". No grouping mark is written, since parseLimitInput would read a comma as a
// decimal mark. 0.004 gives "0", whereas an exact zero counts as no cap and gives an empty text.
TEST_F(TarnCreditsUIFormatterTests, EditableTextOfAStoredCap) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::optional<double> value;
    const char* text;
  } cases[] = {
      {50.0, "50"},
      {49.999, "50"},
      {1500.0, "1500"},
      {12.5, "12.50"},
      {0.004, "0"},
      {12.345, "12.35"},  // 12.345 is stored just above the half
      {std::nullopt, ""},
      {0.0, ""},
      {-2.0, ""},
      {nan, ""},
      {std::numeric_limits<double>::infinity(), ""},
      {9.2e18, "9200000000000000000"},
      // A whole value past the 64-bit range cannot take the integer form.
      {1e19, "10000000000000000000.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? std::to_string(*c.value) : "absent");
    EXPECT_EQ(F::editableNumberText(c.value), c.text);
  }
}

// 2.5 becomes 3 and -2.5 becomes -3, while 1.499999 becomes 1. A unit of zero or less counts as 1,
// so 1250 stays 1250.
TEST_F(TarnCreditsUIFormatterTests, WalletCreditsRoundAwayFromZeroAndSaturate) {
  const struct {
    int64_t micros;
    int64_t unit;
    int64_t credits;
  } cases[] = {
      {2500000, 1000000, 3},
      {12345000000, 1000000, 12345},
      {1250, 0, 1250},
      {1250, -5, 1250},
      {-2500000, 1000000, -3},
      {1499999, 1000000, 1},
      {std::numeric_limits<int64_t>::max(), 1, std::numeric_limits<int64_t>::max()},
      {std::numeric_limits<int64_t>::min(), 1, std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.micros);
    EXPECT_EQ(F::roundedWalletCredits(c.micros, c.unit), c.credits);
  }
  // Converting a double outside the int64_t range is undefined in C++, so the ends have to be
  // clamped and NaN given a fixed result, 0.
  EXPECT_EQ(F::saturatingRound(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(F::saturatingRound(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(F::saturatingRound(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(F::saturatingRound(-std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(F::saturatingRound(-0.5), -1);
}

TEST_F(TarnCreditsUIFormatterTests, WalletBalanceAndDollarTexts) {
  // 1,234,567,000 over 1,000,000 is 1234.567, shown as 1,235; 12,500 over 1000 is 12.5 and keeps
  // its decimal.
  EXPECT_EQ(F::walletBalanceText(1234567000, 1000000, TarnLanguage::en), "1,235 cr");
  EXPECT_EQ(F::walletBalanceText(1234567000, 1000000, TarnLanguage::tr), "1.235 kr");
  EXPECT_EQ(F::walletBalanceText(12500, 1000, TarnLanguage::tr), "12,5 kr");
  EXPECT_EQ(F::walletBalanceText(-5, 1000, TarnLanguage::en), "0 cr");
  EXPECT_EQ(F::walletBalanceText(7, 0, TarnLanguage::en), "7 cr");

  // The amount is in millionths of a dollar: 1,234,567 is 1.234567 and shows as 1.23. Negative and
  // non-finite amounts fall back to zero.
  EXPECT_EQ(F::dollarEstimateText(1234567), "≈ $1.23");
  EXPECT_EQ(F::dollarEstimateText(0), "≈ $0.00");
  EXPECT_EQ(F::dollarEstimateText(-10), "≈ $0.00");
  EXPECT_EQ(F::dollarEstimateText(std::numeric_limits<double>::quiet_NaN()), "≈ $0.00");
  EXPECT_EQ(F::dollarEstimateText(std::numeric_limits<double>::infinity()), "≈ $0.00");
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  // A null value removes the variable. The old text is copied into a string because the pointer
  // from getenv may no longer hold after the change.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // Undone in reverse order, so that a name set twice ends with its earliest value: after A, B,
    // C the saved list is A, B, and A is written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // std::nullopt records that the variable didn't exist, which is different from one set to an
  // empty string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(TarnCreditsUIFormatterLocaleTests, WholeNumbersGroupedByALocale) {
  EXPECT_EQ(TarnCreditsUIFormatter::groupedInteger(5000, "en-US"), "5,000");
  EXPECT_EQ(TarnCreditsUIFormatter::groupedInteger(5000, "tr-TR"), "5.000");
  EXPECT_EQ(TarnCreditsUIFormatter::groupedInteger(25000, "de"), "25.000");
  EXPECT_EQ(TarnCreditsUIFormatter::groupedInteger(-1234567, "en"), "-1,234,567");
  EXPECT_EQ(TarnCreditsUIFormatter::groupedInteger(0, "en"), "0");
  // A malformed tag must still yield some text; which marks it uses is left open.
  EXPECT_FALSE(TarnCreditsUIFormatter::groupedInteger(5000, "!!not a tag").empty());
}

// LC_ALL goes before LC_NUMERIC, which goes before LANG. The encoding or modifier suffix is cut
// and the underscore becomes a hyphen, so "de_DE@euro" gives "de-DE". POSIX in LC_ALL settles the
// matter as en-US even with a Turkish LANG.
TEST(TarnCreditsUIFormatterLocaleTests, TheFormattingLocaleComesFromTheEnvironment) {
  const struct {
    const char* all;
    const char* numeric;
    const char* lang;
    const char* tag;
  } cases[] = {
      {nullptr, nullptr, nullptr, "en-US"},
      {nullptr, nullptr, "tr_TR.UTF-8", "tr-TR"},
      {nullptr, "de_DE@euro", "tr_TR", "de-DE"},
      {"pt_BR.UTF-8", "de_DE", "tr_TR", "pt-BR"},
      {"", "", "C", "en-US"},
      {"POSIX", nullptr, "tr_TR", "en-US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // Lives inside the loop body, so each row's variables are restored before the next row starts.
    // All three names are set or cleared because one inherited from the shell could otherwise
    // decide the result.
    ScopedEnvironment environment;
    environment.set("LC_ALL", c.all);
    environment.set("LC_NUMERIC", c.numeric);
    environment.set("LANG", c.lang);
    EXPECT_EQ(TarnCreditsUIFormatter::currentFormattingLocale(), c.tag);
  }
}

}  // namespace
}  // namespace tarn
