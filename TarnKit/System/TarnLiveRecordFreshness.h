#pragma once
// The one freshness rule of the suite's live records: a record is fresh while the absolute difference
// between its timestamp and now is at most the maximum age (a NaN on either side is never fresh) and the
// process that wrote it is alive.
#include <cstdint>

#include "Platform/Foundation/Date.h"

namespace tarn::TarnLiveRecordFreshness {

// kill(pid, 0) succeeds, or fails only for want of permission (another user's process); 0 or less is
// never alive.
bool isPIDAlive(int32_t pid);
bool isFresh(platform::Date timestamp, int32_t senderPID, platform::Date now, double maxAgeSeconds);

}  // namespace tarn::TarnLiveRecordFreshness
