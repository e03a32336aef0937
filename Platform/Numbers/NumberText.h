#pragma once
// Locale-free number parsing and formatting. Never calls setlocale; the decimal point is always ".".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::NumberText {

// The whole word must be a number: optional "+" or "-", digits with an optional fraction and exponent,
// or "inf", "infinity", "nan" in any case. No leading or trailing blank. Returns nullopt otherwise.
std::optional<double> parseDouble(std::string_view word);
// As parseDouble, but a non-finite value counts as no number.
std::optional<double> parseFiniteDouble(std::string_view word);
// Optional sign, decimal digits, whole word, in range.
std::optional<int64_t> parseInt64(std::string_view word);

// Shortest text that reads back as the same double ("0.1", "25", "1e+20" style from std::to_chars).
std::string shortestDouble(double value);
// Always at least one digit after the point: 25 -> "25.0", 23.976 -> "23.976", 0.5 -> "0.5";
// exponent form ("1e-05", "1e+16") for magnitudes below 1e-4 or from 2^53 on; "inf", "-inf", "nan".
std::string doubleWithFraction(double value);

}  // namespace platform::NumberText
