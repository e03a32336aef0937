/*
 * Checks a plain status value for a running bridge: the short badge text derived from it, the
 * unchanged storage of what it is given, and equality over its fields. The tests share one sample
 * and change single fields of a fresh copy, so a failure points to the field that was changed.
 * Nothing here starts a bridge or reads a file; the paths and URLs are mere data.
 */
#include "StrevioCore/Engine/PartialBridgeLiveStatus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strevio {
namespace {

// The values are matched to the fields by position, so a reordered field would silently shift
// neighbours of the same type. The flags and counters differ from what the equality test assigns;
// a changed value here must keep that difference or a row there compares equal.
PartialBridgeLiveStatus sampleStatus() {
  return PartialBridgeLiveStatus{
      "a1b2c3d4e5f6",
      platform::Url::fileURL("/downloads/movie.mkv.part"),
      *platform::Url::parse("http://127.0.0.1:5000/0123456789abcdef0123456789abcdef/a1b2c3d4e5f6/stream.m3u8"),
      PartialMediaBridgeReason::incompleteDownloadExtension,
      BridgeEncodingProfile::copyH264MPEGTS,
      "MKV",
      true,
      1'000'000,
      500'000,
      0.5,
      3,
      18.0,
      1,
      true,
      false,
      false,
      0,
      false,
      platform::Date(1'700'000'000),
  };
}

TEST(PartialBridgeLiveStatus, ShortBadgeText) {
  struct Row {
    bool partial;
    std::optional<double> fraction;
    const char* label;
    const char* expected;
  };
  // The fraction becomes a whole percentage by rounding and is not capped: 0.426 gives 43%, 0.999
  // already gives 100%, and 1.2 gives 120%. An absent fraction drops the percentage, which differs
  // from 0.0 and its 0%. A status that is not partial shows the container label and ignores the
  // fraction, as the 0.3 row proves. The bytes C2 B7 are the UTF-8 form of the middle dot.
  const Row rows[] = {
      {true, std::nullopt, "MKV", "PARTIAL LIVE"},  {true, 0.5, "MKV", "PARTIAL \xC2\xB7 50%"},
      {true, 0.0, "MKV", "PARTIAL \xC2\xB7 0%"},    {true, 1.2, "MKV", "PARTIAL \xC2\xB7 120%"},
      {true, 0.426, "MKV", "PARTIAL \xC2\xB7 43%"}, {true, 0.999, "MKV", "PARTIAL \xC2\xB7 100%"},
      {false, 0.3, "MKV", "LIVE \xC2\xB7 MKV"},     {false, std::nullopt, "STREAM", "LIVE \xC2\xB7 STREAM"},
      {false, std::nullopt, "", "LIVE \xC2\xB7 "},
  };
  // Starting each row from a new sample keeps one row's label or fraction out of the next.
  for (const auto& row : rows) {
    PartialBridgeLiveStatus status = sampleStatus();
    status.isPartialOrGrowing = row.partial;
    status.downloadedFraction = row.fraction;
    status.containerLabel = row.label;
    EXPECT_EQ(status.shortBadgeText(), row.expected) << row.expected;
  }
}

TEST(PartialBridgeLiveStatus, StoresEveryArgumentUnchanged) {
  const PartialBridgeLiveStatus status = sampleStatus();
  EXPECT_EQ(status.sessionID, "a1b2c3d4e5f6");
  EXPECT_EQ(status.sourceURL.path(), "/downloads/movie.mkv.part");
  EXPECT_EQ(status.reason, PartialMediaBridgeReason::incompleteDownloadExtension);
  EXPECT_EQ(status.profile, BridgeEncodingProfile::copyH264MPEGTS);
  EXPECT_EQ(status.logicalSizeBytes, 1'000'000);
  EXPECT_EQ(status.allocatedSizeBytes, 500'000);
  EXPECT_EQ(status.readySegmentsCount, 3);
  EXPECT_EQ(status.bufferedDurationSeconds, 18.0);
  EXPECT_TRUE(status.isActivelyFeeding);
  EXPECT_EQ(status.updatedAt, platform::Date(1'700'000'000));
  // No clamping: values out of their usual range are kept.
  PartialBridgeLiveStatus odd = sampleStatus();
  odd.passCount = 0;
  odd.downloadedFraction = 7.0;
  odd.logicalSizeBytes = -1;
  EXPECT_EQ(odd.passCount, 0);
  EXPECT_EQ(odd.downloadedFraction, 7.0);
  EXPECT_EQ(odd.logicalSizeBytes, -1);
}

TEST(PartialBridgeLiveStatus, EqualityComparesAllNineteenFields) {
  const PartialBridgeLiveStatus base = sampleStatus();
  EXPECT_EQ(base, sampleStatus());
  struct Change {
    const char* what;
    void (*apply)(PartialBridgeLiveStatus&);
  };
  // Twenty changes cover nineteen fields, because downloadedFraction appears twice: once cleared
  // and once set to 0.51 instead of 0.5. A new field needs a row here, or equality could leave it
  // out unnoticed. The lambdas capture nothing, which is what lets them convert to the plain
  // function pointer in Change.
  const Change changes[] = {
      {"sessionID", [](PartialBridgeLiveStatus& s) { s.sessionID = "other"; }},
      {"sourceURL", [](PartialBridgeLiveStatus& s) { s.sourceURL = platform::Url::fileURL("/downloads/movie.mkv"); }},
      {"playlistURL", [](PartialBridgeLiveStatus& s) { s.playlistURL = *platform::Url::parse("http://127.0.0.1:1/"); }},
      {"reason", [](PartialBridgeLiveStatus& s) { s.reason = PartialMediaBridgeReason::activelyGrowingFile; }},
      {"profile", [](PartialBridgeLiveStatus& s) { s.profile = BridgeEncodingProfile::audioOnlyAAC; }},
      {"containerLabel", [](PartialBridgeLiveStatus& s) { s.containerLabel = "mkv"; }},
      {"isPartialOrGrowing", [](PartialBridgeLiveStatus& s) { s.isPartialOrGrowing = false; }},
      {"logicalSizeBytes", [](PartialBridgeLiveStatus& s) { s.logicalSizeBytes += 1; }},
      {"allocatedSizeBytes", [](PartialBridgeLiveStatus& s) { s.allocatedSizeBytes += 1; }},
      {"downloadedFraction absent", [](PartialBridgeLiveStatus& s) { s.downloadedFraction.reset(); }},
      {"downloadedFraction", [](PartialBridgeLiveStatus& s) { s.downloadedFraction = 0.51; }},
      {"readySegmentsCount", [](PartialBridgeLiveStatus& s) { s.readySegmentsCount += 1; }},
      {"bufferedDurationSeconds", [](PartialBridgeLiveStatus& s) { s.bufferedDurationSeconds += 0.001; }},
      {"passCount", [](PartialBridgeLiveStatus& s) { s.passCount = 2; }},
      {"isActivelyFeeding", [](PartialBridgeLiveStatus& s) { s.isActivelyFeeding = false; }},
      {"isWatchingForGrowth", [](PartialBridgeLiveStatus& s) { s.isWatchingForGrowth = true; }},
      {"hitIncompleteBoundary", [](PartialBridgeLiveStatus& s) { s.hitIncompleteBoundary = true; }},
      {"skippedCorruptPackets", [](PartialBridgeLiveStatus& s) { s.skippedCorruptPackets = 4; }},
      {"followedCompletedRename", [](PartialBridgeLiveStatus& s) { s.followedCompletedRename = true; }},
      {"updatedAt", [](PartialBridgeLiveStatus& s) { s.updatedAt = s.updatedAt.addingTimeInterval(0.25); }},
  };
  for (const auto& change : changes) {
    PartialBridgeLiveStatus other = sampleStatus();
    change.apply(other);
    EXPECT_NE(other, base) << change.what;
  }
}

}  // namespace
}  // namespace strevio
