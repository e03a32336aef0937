/*
 * Turns stored wallet numbers into display text, and typed spending caps back into numbers. Wallet
 * amounts go from micros to credits in walletCredits() and then through ICU for the language's
 * grouping and decimal mark, while byte sizes, dollar estimates and fractional caps use
 * fixedText() with a plain point. parseLimitInput() and editableNumberText() are the two
 * directions of the cap field. Failures become values rather than exceptions: an ICU error gives
 * an empty string that the caller replaces, and numbers outside the integer range saturate.
 */
#include "TarnKit/UI/TarnCreditsUIFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

// Distance of the value from its nearest whole number, halves going away from zero.
double fractionDistance(double value) { return std::fabs(value - std::round(value)); }

// An empty result signals an ICU error to formatCredits(). Rounding is half to even, so 0.125 with
// two digits gives 0.12.
std::string icuDecimal(double value, TarnLanguage language, int minFraction, int maxFraction) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language.rawValue()), status);
  if (U_FAILURE(status)) return {};
  const auto formatter = icu::number::NumberFormatter::withLocale(locale)
                             .precision(icu::number::Precision::minMaxFraction(minFraction, maxFraction))
                             .roundingMode(UNUM_ROUND_HALFEVEN);
  // ICU calls do nothing once status holds a failure, so one check afterwards covers both
  // formatting and conversion.
  const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
  if (U_FAILURE(status)) return {};
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Where a number that from_chars cannot hold lies: true when it is too small (rounds to zero), false when
// too large. The text is a well-formed decimal number without sign.
bool underflows(std::string_view text) {
  // Compares orders of magnitude instead of values. "0.001e-400" has no digits before the point,
  // two zeros after it and exponent -400, so -402 means too small; "12e400" has two digits and
  // exponent 400, so 402 means too large.
  long digitsBeforePoint = 0;
  long zerosAfterPoint = 0;
  bool seenPoint = false;
  bool seenNonZero = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    // Leading zeros carry no magnitude before the point, but each one after it lowers the
    // magnitude by one.
    if (!seenNonZero && c == '0') {
      if (seenPoint) ++zerosAfterPoint;
      continue;
    }
    if (!seenPoint) ++digitsBeforePoint;
    seenNonZero = true;
    // Once a nonzero digit has been seen, further fraction digits cannot change the magnitude.
    if (seenPoint) break;
  }
  // Zero digits stay zero whatever exponent follows.
  if (!seenNonZero) return true;
  long exponent = 0;
  const std::size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::string_view rest = text.substr(e + 1);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
      negative = rest[0] == '-';
      rest.remove_prefix(1);
    }
    for (char c : rest) {
      // The cap keeps a very long exponent from overflowing long.
      exponent = std::min<long>(exponent * 10 + (c - '0'), 100000);
    }
    if (negative) exponent = -exponent;
  }
  const long magnitude = (digitsBeforePoint > 0 ? digitsBeforePoint : -zerosAfterPoint) + exponent;
  return magnitude <= 0;
}

}  // namespace

std::string TarnCreditsUIFormatter::fixedText(double value, int digits) {
  // The largest double has 309 digits before the point, which leaves room here for a sign, the
  // point and 201 decimals. If more are asked for, to_chars reports an error and the result is
  // empty.
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

std::string TarnCreditsUIFormatter::formatCredits(double value, TarnLanguage language) {
  if (!std::isfinite(value) || value < 0) value = 0;
  int minFraction = 0;
  int maxFraction = 0;
  if (value < 100) {
    // Values this close to a whole number would show a zero second decimal, so the fraction is
    // made optional: 42.003 gives "42". Otherwise at least one decimal stays: 99.5 gives "99.5"
    // and 7.25 gives "7.25" in English.
    if (fractionDistance(value) < 0.005) {
      maxFraction = 1;
    } else {
      minFraction = 1;
      maxFraction = 2;
    }
  }
  std::string text = icuDecimal(value, language, minFraction, maxFraction);
  if (text.empty()) text = fixedText(value, 1);
  return text;
}

std::string TarnCreditsUIFormatter::formatBytes(int64_t bytes) {
  if (bytes <= 0) return {};
  // The unit is chosen from the unrounded size: 1610612736 bytes are 1.5 GiB and give "1.5 GB".
  const double gib = static_cast<double>(bytes) / 1073741824.0;
  if (gib >= 1) return fixedText(gib, 1) + " GB";
  return fixedText(static_cast<double>(bytes) / 1048576.0, 0) + " MB";
}

TarnCreditsUIFormatter::LimitInput TarnCreditsUIFormatter::parseLimitInput(std::string_view text) {
  const std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(text);
  if (trimmed.empty()) return {.valid = true, .value = std::nullopt};
  std::string number;
  number.reserve(trimmed.size());
  // Drops spaces inside the number too, so "1 250,5" becomes 1250.5. A comma is never grouping:
  // "1,250" reads as 1.25.
  for (char c : trimmed) {
    if (c == ' ') continue;
    number.push_back(c == ',' ? '.' : c);
  }
  std::string_view digits = number;
  // from_chars takes a minus but not a plus; a second sign after the plus stays and fails the parse.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  // A lone "+" ends here as invalid, unlike an empty field, which is a valid "no cap".
  if (digits.empty()) return {};
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  // Must come before the range check. from_chars moves ptr past the whole number even when it is
  // out of range, so "1e999x" is rejected for its tail; text that is no number leaves ptr at the
  // start and fails here too.
  if (result.ptr != digits.data() + digits.size()) return {};
  if (result.ec == std::errc::result_out_of_range) {
    std::string_view unsignedDigits = digits;
    const bool negative = unsignedDigits[0] == '-';
    if (negative) unsignedDigits.remove_prefix(1);
    // Too small to hold reads as zero (no cap); too large is infinite, hence invalid.
    if (underflows(unsignedDigits)) return {.valid = true, .value = std::nullopt};
    return {};
  }
  if (result.ec != std::errc()) return {};
  // from_chars also accepts "inf" and "nan", which are not caps.
  if (!std::isfinite(value) || value < 0) return {};
  // Catches "-0" as well, since it compares equal to 0 and passes the negative test above.
  if (value == 0) return {.valid = true, .value = std::nullopt};
  return {.valid = true, .value = value};
}

std::string TarnCreditsUIFormatter::editableNumberText(std::optional<double> value) {
  if (!value || !std::isfinite(*value) || *value <= 0) return {};
  const double rounded = std::round(*value);
  // 24.999 gives "25" and 12.5 gives "12.50". The bound of 2^63 keeps the cast defined; larger
  // values take the fixed notation below.
  if (std::fabs(rounded - *value) < 0.005 && rounded < 9223372036854775808.0) {
    return std::to_string(static_cast<int64_t>(rounded));
  }
  return fixedText(*value, 2);
}

double TarnCreditsUIFormatter::walletCredits(int64_t micros, int64_t creditUnitMicros) {
  // Dividing as doubles keeps fractions of a credit: 2500000 micros with a unit of 1000000 are
  // 2.5.
  return static_cast<double>(micros) / static_cast<double>(std::max<int64_t>(creditUnitMicros, 1));
}

int64_t TarnCreditsUIFormatter::roundedWalletCredits(int64_t micros, int64_t creditUnitMicros) {
  return saturatingRound(walletCredits(micros, creditUnitMicros));
}

std::string TarnCreditsUIFormatter::walletBalanceText(int64_t micros, int64_t creditUnitMicros, TarnLanguage language) {
  return formatCredits(walletCredits(micros, creditUnitMicros), language) + " " + tarnText("cr", "kr", language);
}

std::string TarnCreditsUIFormatter::dollarEstimateText(double micros) {
  double dollars = micros / 1000000.0;
  if (!std::isfinite(dollars) || dollars < 0) dollars = 0;
  return "≈ $" + fixedText(dollars, 2);
}

std::string TarnCreditsUIFormatter::groupedInteger(int64_t value, std::string_view localeIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(std::string(localeIdentifier), status);
  if (U_FAILURE(status)) {
    // The status must be reset, or the formatting below would do nothing and the fallback locale
    // would never be used.
    status = U_ZERO_ERROR;
    locale = icu::Locale::getRoot();
  }
  const auto formatter = icu::number::NumberFormatter::withLocale(locale).precision(icu::number::Precision::integer());
  const icu::UnicodeString text = formatter.formatInt(value, status).toString(status);
  if (U_FAILURE(status)) return std::to_string(value);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string TarnCreditsUIFormatter::currentFormattingLocale() {
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* raw = std::getenv(name);
    if (!raw || !*raw) continue;
    std::string tag(raw);
    // The codeset is cut before the comparison, so "C.UTF-8" counts as "C" and "tr_TR.UTF-8" ends
    // as "tr-TR". The first variable that is set decides; a "C" there does not pass the question
    // on to the next one.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return "en-US";
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
  }
  return "en-US";
}

int64_t TarnCreditsUIFormatter::saturatingRound(double value) {
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // 2^63 is exact as a double; every double below it converts.
  if (rounded >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // Strictly less, because -2^63 itself fits in the integer type.
  if (rounded < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

}  // namespace tarn
