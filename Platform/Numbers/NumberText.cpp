/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale. The
 * parsers deal with the signs from_chars does not take and accept a word only when all of it was
 * read. doubleWithFraction() gets digits and exponent from shortestDigits() and lays them out
 * itself, in fixed or exponent form.
 */
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/AsciiText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform::NumberText {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars leaves the value alone when the number is out of range; strtod's answer (infinity on
// overflow, zero on underflow) is what callers expect, so work out which side the number fell off.
// `digits` is the unsigned number text that from_chars matched.
double outOfRangeValue(std::string_view digits, bool negative) {
  // Decimal order of the first significant digit, relative to the point.
  int64_t order = 0;
  bool seenSignificant = false;
  bool afterPoint = false;
  std::size_t i = 0;
  // Counts the integer digits from the first significant one, or, below 1, minus the zeros right
  // after the point: "123.4" gives 3, "0.001" gives -2.
  for (; i < digits.size(); ++i) {
    const char c = digits[i];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    // Set before the two counts, so the first nonzero digit counts as an integer digit but not as
    // a leading zero.
    if (c != '0') seenSignificant = true;
    if (!afterPoint && seenSignificant) ++order;
    if (afterPoint && !seenSignificant) --order;
  }
  int64_t exponent = 0;
  if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) exponentNegative = digits[i++] == '-';
    for (; i < digits.size() && isDigit(digits[i]); ++i) {
      // Anything past a few thousand is far outside the double range; stop before overflowing.
      if (exponent < 100000) exponent = exponent * 10 + (digits[i] - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }
  // The sign of the sum is enough, because only numbers outside the double range come here:
  // "1e400" gives 1 + 400, so infinity; "0.001e-400" gives -2 - 400, so zero.
  const bool overflow = seenSignificant && order + exponent > 0;
  const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

// Shortest round-trip digits of a finite, non-zero magnitude, with the decimal exponent of the first digit:
// value = d.ddd x 10^exponent.
struct ShortestDigits {
  std::string digits;
  int exponent = 0;
};

// For 0.00015 to_chars writes "1.5e-04", which becomes digits "15" and exponent -4.
ShortestDigits shortestDigits(double magnitude) {
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  ShortestDigits out;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') out.digits.push_back(text[i]);
  }
  int exponent = 0;
  // from_chars reads a minus but not a plus, so "e+20" is entered after the plus and "e-05" at its
  // minus.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  out.exponent = exponent;
  return out;
}

}  // namespace

std::optional<double> parseDouble(std::string_view word) {
  if (word.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = word;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;

  // Also stops a second sign: from_chars would take the "-5" left over from "+-5".
  if (!isDigit(body.front()) && body.front() != '.') {
    if (AsciiText::equalsIgnoringCase(body, "inf") || AsciiText::equalsIgnoringCase(body, "infinity")) {
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (AsciiText::equalsIgnoringCase(body, "nan")) {
      return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    }
    return std::nullopt;
  }

  double value = 0;
  const char* end = body.data() + body.size();
  const auto result = std::from_chars(body.data(), end, value, std::chars_format::general);
  // Tested before the range error, since from_chars sets ptr past the matched number even then:
  // "1e999x" is refused, not read as infinity.
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) return outOfRangeValue(body, negative);
  if (result.ec != std::errc()) return std::nullopt;
  // Negating afterwards turns "-0" into negative zero.
  return negative ? -value : value;
}

std::optional<double> parseFiniteDouble(std::string_view word) {
  const auto value = parseDouble(word);
  // Refuses "1e999", which overflows to infinity, but lets "1e-999" through as zero.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<int64_t> parseInt64(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::string_view body = word;
  // from_chars takes a leading "-" itself but no "+".
  if (body.front() == '+') {
    body.remove_prefix(1);
    // A digit must follow the plus, or "+-5" would be read as -5.
    if (body.empty() || !isDigit(body.front())) return std::nullopt;
  }
  int64_t value = 0;
  const char* end = body.data() + body.size();
  const auto result = std::from_chars(body.data(), end, value, 10);
  // A number beyond the int64_t range, such as 9223372036854775808, ends here too.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

std::string shortestDouble(double value) {
  if (std::isnan(value)) return "nan";
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string doubleWithFraction(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // signbit, unlike a comparison with zero, sees the sign of negative zero, which comes out as
  // "-0.0".
  std::string out = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) return out + "0.0";

  const ShortestDigits shortest = shortestDigits(magnitude);
  const std::string& digits = shortest.digits;
  const int exponent = shortest.exponent;
  constexpr double twoToThe53 = 9007199254740992.0;

  if (exponent >= -4 && magnitude < twoToThe53) {
    if (exponent < 0) {
      out += "0.";
      // The first digit stands at place -exponent after the point: 0.00015 has exponent -4, so
      // three zeros precede "15".
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
      return out;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // 2500 has digits "25" and four integer digits, so two zeros are added, giving "2500.0".
    // 23.976 has more digits than its two integer ones and is split after "23".
    if (digits.size() <= integerDigits) {
      out += digits;
      out.append(integerDigits - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, integerDigits);
      out += '.';
      out.append(digits, integerDigits, std::string::npos);
    }
    return out;
  }

  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int exponentMagnitude = exponent < 0 ? -exponent : exponent;
  // Pads the exponent to two digits, as in "1e-05"; three-digit exponents stay as they are.
  if (exponentMagnitude < 10) out += '0';
  out += std::to_string(exponentMagnitude);
  return out;
}

}  // namespace platform::NumberText
