/*
 * Stores the session values exactly as passed; a passCount below 1 is not raised here, so readers
 * must apply that rule themselves.
 */
#include "StrevioCore/Models/LocalHLSSessionState.h"

#include <utility>

namespace strevio {

LocalHLSSessionState::LocalHLSSessionState(std::string sessionID, platform::Url rootDirectory, bool usesFMP4,
                                           int64_t passCount, bool isFinished)
    : sessionID(std::move(sessionID)),
      rootDirectory(std::move(rootDirectory)),
      usesFMP4(usesFMP4),
      passCount(passCount),
      isFinished(isFinished) {}

}  // namespace strevio
