#pragma once
// What the live bridge publishes while it streams a session. Every field is stored as given; the
// rules that fill them belong to the bridge.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/PartialMediaBridgeReason.h"
#include "StrevioCore/Models/BridgeEncodingProfile.h"

namespace strevio {

struct PartialBridgeLiveStatus {
  std::string sessionID;
  // Once the bridge followed a completed download to its final name, that file.
  platform::Url sourceURL;
  platform::Url playlistURL;
  PartialMediaBridgeReason reason;
  BridgeEncodingProfile profile;
  // Upper case, such as "MKV", "MEDIA" or "STREAM".
  std::string containerLabel;
  bool isPartialOrGrowing = false;
  int64_t logicalSizeBytes = 0;
  int64_t allocatedSizeBytes = 0;
  // Estimated downloaded share, 0 to 1, when known.
  std::optional<double> downloadedFraction;
  int64_t readySegmentsCount = 0;
  double bufferedDurationSeconds = 0;
  int64_t passCount = 1;
  bool isActivelyFeeding = false;
  bool isWatchingForGrowth = false;
  bool hitIncompleteBoundary = false;
  int64_t skippedCorruptPackets = 0;
  bool followedCompletedRename = false;
  platform::Date updatedAt;

  // "PARTIAL LIVE", "PARTIAL · 42%" or "LIVE · MKV".
  std::string shortBadgeText() const;

  // All nineteen fields, updatedAt to the instant: two statuses built at different moments differ.
  friend bool operator==(const PartialBridgeLiveStatus&, const PartialBridgeLiveStatus&) = default;
};

}  // namespace strevio
