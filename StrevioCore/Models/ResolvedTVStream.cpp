/*
 * Holds the outcome of resolving one video as a read-only value, whose age is judged against a
 * time the caller supplies.
 */
#include "StrevioCore/Models/ResolvedTVStream.h"

#include <utility>

namespace strevio {

ResolvedTVStream::ResolvedTVStream(std::string videoID, platform::Url streamURL, std::string title,
                                   std::string channelName, double durationSeconds, bool isHLSAdaptive,
                                   platform::Date resolvedAt)
    : videoID_(std::move(videoID)),
      streamURL_(std::move(streamURL)),
      title_(std::move(title)),
      channelName_(std::move(channelName)),
      durationSeconds_(durationSeconds),
      isHLSAdaptive_(isHLSAdaptive),
      resolvedAt_(resolvedAt) {}

bool ResolvedTVStream::isFresh(platform::Date now, double maxAgeSeconds) const {
  // With a maximum of 60, an age of 59.9 is fresh and 60 is not.
  return now.timeIntervalSince(resolvedAt_) < maxAgeSeconds;
}

}  // namespace strevio
