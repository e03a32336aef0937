/*
 * Checks that a resolved stream keeps its values, compares by them, and tells from its age whether
 * it is still fresh.
 */
#include "StrevioCore/Models/ResolvedTVStream.h"

#include <gtest/gtest.h>

namespace strevio {
namespace {

// Streams from this helper differ only in resolvedAt, so the inequality below rests on that date
// alone.
ResolvedTVStream streamAt(double resolvedAt) {
  return ResolvedTVStream("abc", *platform::Url::parse("https://cdn.example/v.m3u8"), "Title", "Maker", 120, true,
                          platform::Date(resolvedAt));
}

TEST(ResolvedTVStream, StoresEveryValue) {
  const ResolvedTVStream stream = streamAt(1000);
  EXPECT_EQ(stream.videoID(), "abc");
  EXPECT_EQ(stream.streamURL().absoluteString(), "https://cdn.example/v.m3u8");
  EXPECT_EQ(stream.title(), "Title");
  EXPECT_EQ(stream.channelName(), "Maker");
  EXPECT_EQ(stream.durationSeconds(), 120);
  EXPECT_TRUE(stream.isHLSAdaptive());
  EXPECT_EQ(stream.resolvedAt(), platform::Date(1000));
  EXPECT_EQ(stream, streamAt(1000));
  EXPECT_NE(stream, streamAt(1001));
}

TEST(ResolvedTVStream, Freshness) {
  const ResolvedTVStream stream = streamAt(10000);
  // The age must be strictly below the limit of 1500 seconds: 1499.9 is fresh, 1500 is not. A
  // negative age, where the clock reads earlier than resolvedAt, counts as fresh.
  const struct {
    double age;
    bool fresh;
  } rows[] = {{1499.9, true}, {1500, false}, {1600, false}, {0, true}, {-50, true}};
  for (const auto& row : rows) {
    EXPECT_EQ(stream.isFresh(platform::Date(10000 + row.age), 1500), row.fresh) << row.age;
  }
}

}  // namespace
}  // namespace strevio
