#pragma once
// How to play a source: directly with the platform player, through the live stream bridge (with the
// reason), or not at all (with the diagnostic that explains why).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Engine/PartialMediaBridgeReason.h"
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"

namespace strevio {

class PartialMediaPlaybackPlan {
 public:
  enum class Kind { nativeDirect, liveStreamBridge, blocked };

  static PartialMediaPlaybackPlan nativeDirect();
  static PartialMediaPlaybackPlan liveStreamBridge(PartialMediaBridgeReason reason);
  static PartialMediaPlaybackPlan blocked(PartialMediaDiagnostic diagnostic);

  Kind kind() const;
  // Present for liveStreamBridge only.
  std::optional<PartialMediaBridgeReason> reason() const;
  // Present for blocked only.
  const PartialMediaDiagnostic* diagnostic() const;

  // {"nativeDirect":{}}, {"liveStreamBridge":{"reason":"..."}}, {"blocked":{"_0":{...}}}.
  nlohmann::json toJson() const;
  // Exactly one of the three keys must be present (other keys are ignored), else the error reads
  // "Invalid number of keys found, expected one.". Throws platform::JsonDecodingError.
  static PartialMediaPlaybackPlan fromJson(const nlohmann::json& value, const std::string& path = "");

  // Same case and equal payload.
  friend bool operator==(const PartialMediaPlaybackPlan& a, const PartialMediaPlaybackPlan& b);

 private:
  explicit PartialMediaPlaybackPlan(Kind kind) : kind_(kind) {}

  Kind kind_;
  // Meaningful only for their own case; kept as plain members (no variant) so that copies stay simple.
  PartialMediaBridgeReason reason_ = PartialMediaBridgeReason::incompleteDownloadExtension;
  PartialMediaDiagnostic diagnostic_;
};

}  // namespace strevio
