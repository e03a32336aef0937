#pragma once
// The live bridge's published state, mirrored by the playback controller.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "StrevioCore/Engine/PartialBridgeLiveStatus.h"
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"

namespace strevio {

class PartialBridgeState {
 public:
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Preparing {
    std::string sourceName;
    std::string stageLabel;
    std::optional<double> progressFraction;
    bool isPartialOrTorrent = false;
    friend bool operator==(const Preparing&, const Preparing&) = default;
  };
  struct Streaming {
    PartialBridgeLiveStatus status;
    friend bool operator==(const Streaming&, const Streaming&) = default;
  };
  struct Completed {
    PartialBridgeLiveStatus status;
    friend bool operator==(const Completed&, const Completed&) = default;
  };
  struct Failed {
    PartialMediaDiagnostic diagnostic;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  using Value = std::variant<Idle, Preparing, Streaming, Completed, Failed>;

  // Idle.
  PartialBridgeState() = default;
  PartialBridgeState(Value value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

  static PartialBridgeState idle();
  static PartialBridgeState preparing(std::string sourceName, std::string stageLabel,
                                      std::optional<double> progressFraction, bool isPartialOrTorrent);
  static PartialBridgeState streaming(PartialBridgeLiveStatus status);
  static PartialBridgeState completed(PartialBridgeLiveStatus status);
  static PartialBridgeState failed(PartialMediaDiagnostic diagnostic);

  const Value& value() const { return value_; }

  bool isPreparing() const;
  // The payload of `failed`; nullopt in every other case.
  std::optional<PartialMediaDiagnostic> diagnostic() const;
  // The payload of `streaming` or `completed`; nullopt otherwise.
  std::optional<PartialBridgeLiveStatus> liveStatus() const;

  // Same case and equal payloads; `streaming` never equals `completed`, even with the same status.
  friend bool operator==(const PartialBridgeState&, const PartialBridgeState&) = default;

 private:
  Value value_;
};

}  // namespace strevio
