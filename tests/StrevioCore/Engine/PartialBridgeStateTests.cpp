/*
 * Checks the state value that a bridge passes through: idle, preparing, streaming, completed or
 * failed. Each state is made by a named factory and carries its own payload, which the accessors
 * expose as optionals. The tests cover which accessor answers for which state, and that equality
 * looks at both the state and its payload.
 */
#include "StrevioCore/Engine/PartialBridgeState.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

// The parameter sets the update time and nothing else, so status(1) and status(1.5) are unequal in
// that one field. This lets the tests below tell two payloads apart without building a second
// sample.
PartialBridgeLiveStatus status(double updatedAt) {
  return PartialBridgeLiveStatus{
      "abcdefabcdef",
      platform::Url::fileURL("/m/movie.mkv"),
      *platform::Url::parse("http://127.0.0.1:4000/t/abcdefabcdef/stream.m3u8"),
      PartialMediaBridgeReason::nonNativeLocalContainer,
      BridgeEncodingProfile::copyHEVCFMP4,
      "MKV",
      false,
      10,
      10,
      std::nullopt,
      1,
      6,
      1,
      true,
      false,
      false,
      0,
      false,
      platform::Date(updatedAt),
  };
}

const PartialMediaDiagnostic kDiagnostic{
    PartialMediaDiagnosticCode::ffmpegRequired, "Title", "Cause", "Remedy", "details", false, true};

TEST(PartialBridgeState, DefaultIsIdle) {
  const PartialBridgeState state;
  EXPECT_EQ(state, PartialBridgeState::idle());
  // Looks at the held alternative directly, so the check does not rest on equality alone, which a
  // comparison that accepts too much would also pass.
  EXPECT_TRUE(std::holds_alternative<PartialBridgeState::Idle>(state.value()));
}

TEST(PartialBridgeState, DerivedProperties) {
  struct Row {
    const char* name;
    PartialBridgeState state;
    bool isPreparing;
    bool hasDiagnostic;
    bool hasLiveStatus;
  };
  // Streaming and completed both carry a live status, failed carries a diagnostic, and idle and
  // preparing carry neither. The table checks presence; the three lines after the loop check that
  // the payload comes back unaltered. Times 1 and 2 differ so that a mixed-up status would show.
  const Row rows[] = {
      {"idle", PartialBridgeState::idle(), false, false, false},
      {"preparing", PartialBridgeState::preparing("movie.mkv", "Probing", 0.25, true), true, false, false},
      {"streaming", PartialBridgeState::streaming(status(1)), false, false, true},
      {"completed", PartialBridgeState::completed(status(2)), false, false, true},
      {"failed", PartialBridgeState::failed(kDiagnostic), false, true, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.state.isPreparing(), row.isPreparing) << row.name;
    EXPECT_EQ(row.state.diagnostic().has_value(), row.hasDiagnostic) << row.name;
    EXPECT_EQ(row.state.liveStatus().has_value(), row.hasLiveStatus) << row.name;
  }
  EXPECT_EQ(PartialBridgeState::completed(status(2)).liveStatus(), status(2));
  EXPECT_EQ(PartialBridgeState::streaming(status(1)).liveStatus(), status(1));
  EXPECT_EQ(PartialBridgeState::failed(kDiagnostic).diagnostic(), kDiagnostic);
}

TEST(PartialBridgeState, EqualityNeedsTheSameCaseAndEqualPayloads) {
  EXPECT_EQ(PartialBridgeState::idle(), PartialBridgeState::idle());
  // Progress absent differs from progress 0.
  EXPECT_NE(PartialBridgeState::preparing("a", "b", std::nullopt, false),
            PartialBridgeState::preparing("a", "b", 0.0, false));
  EXPECT_EQ(PartialBridgeState::preparing("a", "b", 0.0, false), PartialBridgeState::preparing("a", "b", 0.0, false));
  EXPECT_EQ(PartialBridgeState::preparing("a", "b", std::nullopt, true),
            PartialBridgeState::preparing("a", "b", std::nullopt, true));
  // From here each pair differs in a single argument: the flag, then the second text, then the
  // first text.
  EXPECT_NE(PartialBridgeState::preparing("a", "b", std::nullopt, true),
            PartialBridgeState::preparing("a", "b", std::nullopt, false));
  EXPECT_NE(PartialBridgeState::preparing("a", "b", 0.5, true), PartialBridgeState::preparing("a", "c", 0.5, true));
  EXPECT_NE(PartialBridgeState::preparing("a", "b", 0.5, true), PartialBridgeState::preparing("x", "b", 0.5, true));
  // Statuses that differ only in their time differ.
  EXPECT_NE(PartialBridgeState::streaming(status(1)), PartialBridgeState::streaming(status(1.5)));
  EXPECT_EQ(PartialBridgeState::streaming(status(1)), PartialBridgeState::streaming(status(1)));
  // Both sides hold an equal status, so the case alone must make them differ.
  EXPECT_NE(PartialBridgeState::streaming(status(1)), PartialBridgeState::completed(status(1)));
  EXPECT_EQ(PartialBridgeState::failed(kDiagnostic), PartialBridgeState::failed(kDiagnostic));
  PartialMediaDiagnostic other = kDiagnostic;
  other.title = "Other";
  EXPECT_NE(PartialBridgeState::failed(kDiagnostic), PartialBridgeState::failed(other));
  EXPECT_NE(PartialBridgeState::idle(), PartialBridgeState::failed(kDiagnostic));
}

}  // namespace
}  // namespace strevio
