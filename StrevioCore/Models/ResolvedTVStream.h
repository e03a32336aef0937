#pragma once
// A playable address resolved for one video; kept in memory only, never written to disk.
#include <string>

#include "Platform/Foundation/Date.h"
#include "Platform/Url/Url.h"

namespace strevio {

class ResolvedTVStream {
 public:
  ResolvedTVStream(std::string videoID, platform::Url streamURL, std::string title, std::string channelName,
                   double durationSeconds, bool isHLSAdaptive, platform::Date resolvedAt);

  const std::string& videoID() const { return videoID_; }
  const platform::Url& streamURL() const { return streamURL_; }
  const std::string& title() const { return title_; }
  const std::string& channelName() const { return channelName_; }
  double durationSeconds() const { return durationSeconds_; }
  // An adaptive HLS playlist rather than a single media file.
  bool isHLSAdaptive() const { return isHLSAdaptive_; }
  platform::Date resolvedAt() const { return resolvedAt_; }

  // True while the age is strictly below the maximum; a resolution time in the future counts as fresh.
  bool isFresh(platform::Date now, double maxAgeSeconds) const;

  friend bool operator==(const ResolvedTVStream&, const ResolvedTVStream&) = default;

 private:
  std::string videoID_;
  platform::Url streamURL_;
  std::string title_;
  std::string channelName_;
  double durationSeconds_;
  bool isHLSAdaptive_;
  platform::Date resolvedAt_;
};

}  // namespace strevio
