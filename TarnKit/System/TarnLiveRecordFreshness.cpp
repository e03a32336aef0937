/*
 * Judges a live record by age first and asks the kernel about its writer only if that passes.
 */
#include "TarnKit/System/TarnLiveRecordFreshness.h"

#include <signal.h>

#include <cerrno>
#include <cmath>

namespace tarn::TarnLiveRecordFreshness {

bool isPIDAlive(int32_t pid) {
  // kill() reads 0 and negative values as process groups, not as one process.
  if (pid <= 0) return false;
  if (::kill(pid, 0) == 0) return true;
  return errno == EPERM;
}

bool isFresh(platform::Date timestamp, int32_t senderPID, platform::Date now, double maxAgeSeconds) {
  const double age = std::fabs(timestamp.timeIntervalSince(now));
  if (!(age <= maxAgeSeconds)) return false;
  return isPIDAlive(senderPID);
}

}  // namespace tarn::TarnLiveRecordFreshness
