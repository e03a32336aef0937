/*
 * Describes how a source is to be played: directly, through the live bridge for a reason, or not
 * at all with a diagnostic. A kind tag says which payload counts; the factories set the two
 * together, and the accessors, equality and JSON output look at the tag before touching a payload.
 * In JSON a plan is an object whose single case key holds the payload object.
 */
#include "StrevioCore/Engine/PartialMediaPlaybackPlan.h"

#include <array>
#include <string_view>
#include <utility>

#include "Platform/Json/JsonReader.h"

namespace strevio {

PartialMediaPlaybackPlan PartialMediaPlaybackPlan::nativeDirect() {
  return PartialMediaPlaybackPlan(Kind::nativeDirect);
}

PartialMediaPlaybackPlan PartialMediaPlaybackPlan::liveStreamBridge(PartialMediaBridgeReason reason) {
  PartialMediaPlaybackPlan plan(Kind::liveStreamBridge);
  plan.reason_ = reason;
  return plan;
}

PartialMediaPlaybackPlan PartialMediaPlaybackPlan::blocked(PartialMediaDiagnostic diagnostic) {
  PartialMediaPlaybackPlan plan(Kind::blocked);
  plan.diagnostic_ = std::move(diagnostic);
  return plan;
}

PartialMediaPlaybackPlan::Kind PartialMediaPlaybackPlan::kind() const { return kind_; }

// Hides reason_ unless the plan is a bridge plan, since the member exists in the other kinds too
// but means nothing there.
std::optional<PartialMediaBridgeReason> PartialMediaPlaybackPlan::reason() const {
  if (kind_ == Kind::liveStreamBridge) return reason_;
  return std::nullopt;
}

// The pointer refers into this plan, so it must not be used after the plan is destroyed; it is
// null unless the plan is blocked.
const PartialMediaDiagnostic* PartialMediaPlaybackPlan::diagnostic() const {
  return kind_ == Kind::blocked ? &diagnostic_ : nullptr;
}

// Only the payload belonging to the shared kind is compared, so two direct plans are equal
// whatever their unused members hold.
bool operator==(const PartialMediaPlaybackPlan& a, const PartialMediaPlaybackPlan& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case PartialMediaPlaybackPlan::Kind::liveStreamBridge:
      return a.reason_ == b.reason_;
    case PartialMediaPlaybackPlan::Kind::blocked:
      return a.diagnostic_ == b.diagnostic_;
    case PartialMediaPlaybackPlan::Kind::nativeDirect:
      break;
  }
  return true;
}

nlohmann::json PartialMediaPlaybackPlan::toJson() const {
  switch (kind_) {
    case Kind::liveStreamBridge:
      return nlohmann::json{{"liveStreamBridge", nlohmann::json{{"reason", reason_.toJson()}}}};
    case Kind::blocked:
      // The diagnostic sits under "_0", the key that fromJson() looks for; both sides must change
      // together.
      return nlohmann::json{{"blocked", nlohmann::json{{"_0", diagnostic_.toJson()}}}};
    case Kind::nativeDirect:
      break;
  }
  // A direct plan has no payload but still writes an empty object, because fromJson() asks for an
  // object under whichever key it finds.
  return nlohmann::json{{"nativeDirect", nlohmann::json::object()}};
}

PartialMediaPlaybackPlan PartialMediaPlaybackPlan::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  constexpr std::array<std::string_view, 3> kKeys{"nativeDirect", "liveStreamBridge", "blocked"};
  std::optional<std::string_view> found;
  // Counts the known case keys: an object with both "nativeDirect" and "blocked" gives 2 and an
  // empty one gives 0, and both are refused. Keys outside kKeys are not counted.
  int count = 0;
  for (std::string_view key : kKeys) {
    if (value.contains(key)) {
      found = key;
      ++count;
    }
  }
  if (count != 1) {
    const std::string message = "Invalid number of keys found, expected one.";
    throw platform::JsonDecodingError(path.empty() ? message : path + ": " + message);
  }
  // found is set here, because a count of exactly 1 means one key matched.
  const platform::JsonObjectReader payload = reader.requiredObject(*found);
  if (*found == "liveStreamBridge") {
    const nlohmann::json* reason = payload.raw("reason");
    if (!reason) payload.fail("reason", "is required");
    return liveStreamBridge(PartialMediaBridgeReason::fromJson(*reason, payload.keyPath("reason")));
  }
  if (*found == "blocked") {
    const nlohmann::json* diagnostic = payload.raw("_0");
    if (!diagnostic) payload.fail("_0", "is required");
    return blocked(PartialMediaDiagnostic::fromJson(*diagnostic, payload.keyPath("_0")));
  }
  return nativeDirect();
}

}  // namespace strevio
