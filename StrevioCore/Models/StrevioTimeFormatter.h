#pragma once
// The player's clock and offset texts. C-style number formats without locale.
#include <string>

namespace strevio::StrevioTimeFormatter {

// "mm:ss" below an hour, "h:mm:ss" from an hour on (hours unpadded, unlimited); fractions are dropped.
// Non-finite and non-positive values give "00:00"; values beyond the 64-bit range of seconds are clamped.
std::string formatClock(double seconds);

// Seconds to signed whole milliseconds, halves away from zero: "+1500 ms", "-250 ms", "0 ms".
// A non-finite value gives "0 ms"; counts beyond the 64-bit range are clamped.
std::string formatOffsetMilliseconds(double seconds);

}  // namespace strevio::StrevioTimeFormatter
