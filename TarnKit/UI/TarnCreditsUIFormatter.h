#pragma once
// The numbers of the credits and budget views: credit amounts in the reader's language, memory sizes,
// the spending-cap field (what the user typed, and what to show for a stored cap) and the wallet's
// balance texts. Pure functions: no state, no process locale, never fail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnCreditsUIFormatter {
 public:
  struct LimitInput {
    bool valid = false;
    // Absent: no cap (an empty field or zero), and always absent when not valid.
    std::optional<double> value;
    friend bool operator==(const LimitInput&, const LimitInput&) = default;
  };

  TarnCreditsUIFormatter() = delete;

  // A credit amount with the grouping and decimal mark of the language: whole numbers from 100 up,
  // otherwise up to one or two fraction digits. Not finite or negative shows as 0.
  static std::string formatCredits(double value, TarnLanguage language);
  // "12.0 GB" from one GiB up, else "512 MB" (powers of 1024, point as decimal mark); empty for 0 or less.
  static std::string formatBytes(int64_t bytes);
  // A cap as typed: spaces ignored, "," read as ".", C syntax. Empty or zero means no cap; negative,
  // not finite or not a number is invalid.
  static LimitInput parseLimitInput(std::string_view text);
  // The text a cap field starts with: whole numbers without grouping, else two fraction digits; empty
  // for no cap.
  static std::string editableNumberText(std::optional<double> value);

  // Credits held by a wallet: micros divided by the unit, a unit of 0 or less counting as 1.
  static double walletCredits(int64_t micros, int64_t creditUnitMicros);
  // walletCredits rounded half away from zero to a whole number, saturating at the 64-bit range.
  static int64_t roundedWalletCredits(int64_t micros, int64_t creditUnitMicros);
  // "1,250 cr" / "1.250 kr": formatCredits of walletCredits, a space and the language's unit.
  static std::string walletBalanceText(int64_t micros, int64_t creditUnitMicros, TarnLanguage language);
  // "≈ $1.25": micros as US dollars with two digits; not finite or negative shows as 0.
  static std::string dollarEstimateText(double micros);

  // A whole number with the grouping of a locale ("5,000" in "en-US", "5.000" in "tr-TR"); a locale
  // ICU does not know groups as the root locale does.
  static std::string groupedInteger(int64_t value, std::string_view localeIdentifier);
  // The user's formatting locale as a language tag: the first of LC_ALL, LC_NUMERIC and LANG that is set
  // and not empty, without codeset or modifier; "en-US" for none, "C" or "POSIX".
  static std::string currentFormattingLocale();

  // Half away from zero to the nearest 64-bit integer; NaN gives 0, beyond the range the nearest end.
  static int64_t saturatingRound(double value);
  // printf-style fixed notation in the C locale ("%.<digits>f"), for finite values.
  static std::string fixedText(double value, int digits);
};

}  // namespace tarn
