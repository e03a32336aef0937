/*
 * Wraps a variant with one alternative per bridge phase. The factories move their payload into the
 * matching alternative, and the accessors test which one is held, giving nothing for the others
 * instead of throwing.
 */
#include "StrevioCore/Engine/PartialBridgeState.h"

#include <utility>

namespace strevio {

PartialBridgeState PartialBridgeState::idle() { return PartialBridgeState(Idle{}); }

PartialBridgeState PartialBridgeState::preparing(std::string sourceName, std::string stageLabel,
                                                 std::optional<double> progressFraction, bool isPartialOrTorrent) {
  return PartialBridgeState(
      Preparing{std::move(sourceName), std::move(stageLabel), progressFraction, isPartialOrTorrent});
}

// Streaming and Completed carry the same payload type, so only the distinct wrapper structs let
// the variant tell a running session from a finished one.
PartialBridgeState PartialBridgeState::streaming(PartialBridgeLiveStatus status) {
  return PartialBridgeState(Streaming{std::move(status)});
}

PartialBridgeState PartialBridgeState::completed(PartialBridgeLiveStatus status) {
  return PartialBridgeState(Completed{std::move(status)});
}

PartialBridgeState PartialBridgeState::failed(PartialMediaDiagnostic diagnostic) {
  return PartialBridgeState(Failed{std::move(diagnostic)});
}

bool PartialBridgeState::isPreparing() const { return std::holds_alternative<Preparing>(value_); }

std::optional<PartialMediaDiagnostic> PartialBridgeState::diagnostic() const {
  if (const auto* failed = std::get_if<Failed>(&value_)) return failed->diagnostic;
  return std::nullopt;
}

// Returns a copy, so the result stays usable after this state is replaced by the next one.
std::optional<PartialBridgeLiveStatus> PartialBridgeState::liveStatus() const {
  if (const auto* streaming = std::get_if<Streaming>(&value_)) return streaming->status;
  if (const auto* completed = std::get_if<Completed>(&value_)) return completed->status;
  return std::nullopt;
}

}  // namespace strevio
