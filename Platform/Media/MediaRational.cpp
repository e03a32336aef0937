/*
 * Walks the continued fraction of the reduced input, building one convergent per term until the
 * remainder is zero or a part would pass the limit.
 */
#include "Platform/Media/MediaRational.h"

#include <algorithm>
#include <numeric>

namespace platform::MediaRational {

std::pair<int64_t, int64_t> reduced(int64_t numerator, int64_t denominator, int64_t limit) {
  const int64_t divisor = std::gcd(numerator, denominator);
  if (divisor != 0) {
    numerator /= divisor;
    denominator /= divisor;
  }
  // Convergents p/q of numerator/denominator: (previousN/previousD) and (currentN/currentD).
  int64_t previousN = 0, previousD = 1;
  int64_t currentN = 1, currentD = 0;
  // A fraction that already fits is returned as it is; the zeroed denominator keeps the loop from
  // running.
  if (numerator <= limit && denominator <= limit) {
    currentN = numerator;
    currentD = denominator;
    denominator = 0;
  }
  while (denominator != 0) {
    int64_t term = numerator / denominator;
    const int64_t remainder = numerator - denominator * term;
    const int64_t nextN = term * currentN + previousN;
    const int64_t nextD = term * currentD + previousD;
    // For 355/113 and limit 100, the convergents 3/1 and 22/7 fit, but term 16 would give 355. It
    // is cut to (100 - 3) / 22 = 4, the test 57 > 112 fails, and 22/7 stays.
    if (nextN > limit || nextD > limit) {
      // The largest term that keeps within the limit, taken when it lands closer than the last convergent.
      if (currentN != 0) term = (limit - previousN) / currentN;
      if (currentD != 0) term = std::min(term, (limit - previousD) / currentD);
      // The products in the comparison can exceed 64 bits for large inputs.
      __extension__ typedef __int128 Wide;
      if (static_cast<Wide>(denominator) * (2 * static_cast<Wide>(term) * currentD + previousD) >
          static_cast<Wide>(numerator) * currentD) {
        currentN = term * currentN + previousN;
        currentD = term * currentD + previousD;
      }
      break;
    }
    previousN = currentN;
    previousD = currentD;
    currentN = nextN;
    currentD = nextD;
    numerator = denominator;
    denominator = remainder;
  }
  return {currentN, currentD};
}

}  // namespace platform::MediaRational
