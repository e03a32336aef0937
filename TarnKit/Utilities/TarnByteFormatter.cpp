/*
 * Turns byte counts, seconds and rates into short display texts, works out a saving and quotes
 * text for CSV. The functions are independent and keep no state. The size and rate formatters
 * treat negative input as zero and pick the unit by comparing the unrounded value with powers of
 * 1000.
 */
#include "TarnKit/Utilities/TarnByteFormatter.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnByteFormatter {

std::string format(int64_t byteCount) {
  if (byteCount < 1000) return fmt::format("{} B", byteCount < 0 ? 0 : byteCount);
  const double value = static_cast<double>(byteCount);
  // The unit is chosen before rounding, so 999,999 becomes 999.999 and prints as "1000.0 KB", not
  // "1.0 MB".
  if (byteCount < 1'000'000) return fmt::sprintf("%.1f KB", value / 1e3);
  if (byteCount < 1'000'000'000) return fmt::sprintf("%.1f MB", value / 1e6);
  if (byteCount < 1'000'000'000'000) return fmt::sprintf("%.2f GB", value / 1e9);
  return fmt::sprintf("%.2f TB", value / 1e12);
}

std::string formatDuration(double seconds) {
  if (!std::isfinite(seconds)) return "00:00";
  // Rounding comes before the split into fields, so 59.6 becomes 60 and reads "01:00" rather than
  // "00:60".
  const double rounded = std::round(seconds);
  int64_t t = 0;
  // 2^63 is the first double that no longer fits; larger durations show the largest count.
  if (rounded >= 9223372036854775808.0) {
    t = std::numeric_limits<int64_t>::max();
  } else if (rounded > 0) {
    // Casting a double outside the integer's range is undefined, hence the bound above; zero and
    // negatives leave t at 0.
    t = static_cast<int64_t>(rounded);
  }
  const int64_t h = t / 3600;
  const int64_t m = (t % 3600) / 60;
  const int64_t s = t % 60;
  if (t < 3600) return fmt::sprintf("%02d:%02d", m, s);
  return fmt::sprintf("%d:%02d:%02d", h, m, s);
}

std::string formatRate(double bytesPerSecond) {
  const double r = (std::isnan(bytesPerSecond) || bytesPerSecond < 0) ? 0.0 : bytesPerSecond;
  if (r < 1000) return fmt::format("{} B/s", static_cast<int64_t>(std::round(r)));
  if (r < 1e6) return fmt::sprintf("%.1f KB/s", r / 1e3);
  if (r < 1e9) return fmt::sprintf("%.1f MB/s", r / 1e6);
  return fmt::sprintf("%.2f GB/s", r / 1e9);
}

double savingsPercent(int64_t original, int64_t optimized) {
  if (original <= 0) return 0;
  // In doubles, so that extreme counts cannot overflow the subtraction.
  const double before = static_cast<double>(original);
  // 200 reduced to 150 gives 25; 100 grown to 150 gives -50.
  return (before - static_cast<double>(optimized)) / before * 100.0;
}

std::string csvSafeField(std::string_view text) {
  std::string out = "\"";
  // Compared as a whole character: "\r\n" is one character and is not a formula start.
  const std::string first = platform::UnicodeText::graphemePrefix(text, 1);
  // The apostrophe goes inside the quotes: =1+1 becomes "'=1+1".
  if (first == "=" || first == "+" || first == "-" || first == "@" || first == "\t" || first == "\r") out += '\'';
  for (char c : text) {
    // A quote within a quoted field is written twice, or it would end the field early.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tarn::TarnByteFormatter
