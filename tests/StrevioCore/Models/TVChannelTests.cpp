/*
 * Checks a channel's construction, JSON form, queue navigation and watched history. The
 * initialiser and the decoder both correct out-of-range numbers and fill in missing display
 * values, while direct field writes bypass that, so navigation has to cope with any stored index.
 * Tests build channels through channelWith() and queue(), then either read derived results or
 * change public fields to reach states the initialiser would not produce. Watched ids run from
 * oldest to newest, and that order decides what is dropped at the limit.
 */
#include "StrevioCore/Models/TVChannel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// Parsed once during static initialisation and shared read-only by the tests; the text must be a
// valid UUID because the result is dereferenced.
const platform::Uuid kId = *platform::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

std::vector<TVVideoItem> queue(const std::vector<std::string>& ids) {
  std::vector<TVVideoItem> videos;
  for (const auto& id : ids) videos.emplace_back(id, "Title " + id, "Maker", 60);
  return videos;
}

// Passes an explicit icon and accent so that neither is derived. The index still goes through the
// initialiser, so a test that needs a negative one must assign it afterwards.
TVChannel channelWith(std::vector<TVVideoItem> videos, int64_t index, std::vector<std::string> watched = {}) {
  return TVChannel(kId, 1, "Name", "query", std::string("tv.fill"), std::string("#FFFFFF"), std::move(videos), index,
                   std::nullopt, 0, std::move(watched));
}

// Both ends are included, so numberedIds(51, 300) holds 250 ids.
std::vector<std::string> numberedIds(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i) ids.push_back(std::to_string(i));
  return ids;
}

TEST(TVChannel, InitialiserNormalises) {
  // Number, index and page are raised to their minimums, and the absent accent comes out as the
  // colour for channel 1. Of the 300 watched ids the last 250 remain, so 1 to 50, the oldest, are
  // dropped.
  const TVChannel channel(kId, -4, "Space", "uzay, astronomy", std::nullopt, std::nullopt, {}, -3, std::nullopt, -1,
                          numberedIds(1, 300));
  EXPECT_EQ(channel.channelNumber, 1);
  EXPECT_EQ(channel.iconSymbol, "sparkles");
  EXPECT_EQ(channel.accentHex, "#FF3B7A");
  EXPECT_EQ(channel.currentVideoIndex, 0);
  EXPECT_EQ(channel.discoveryPage, 0);
  EXPECT_EQ(channel.watchedVideoIDs, numberedIds(51, 300));

  // An empty string counts as a supplied value and is kept; std::nullopt is what triggers the
  // derived icon and accent.
  const TVChannel empties(kId, 2, "Cooking", "food", std::string(), std::string(), {}, 0, std::nullopt, 0, {});
  EXPECT_EQ(empties.iconSymbol, "");
  EXPECT_EQ(empties.accentHex, "");

  const TVChannel second(kId, 2, "Other", "", std::nullopt, std::nullopt, {}, 0, std::nullopt, 0, {});
  EXPECT_EQ(second.accentHex, "#4CC9F0");
  EXPECT_EQ(second.iconSymbol, "tv.fill");
}

// Pads to at least two digits without cutting longer numbers. The number is assigned after
// construction to replace the fixed 1 from channelWith().
TEST(TVChannel, FormattedNumber) {
  const struct {
    int64_t number;
    const char* expected;
  } rows[] = {{7, "07"}, {10, "10"}, {123, "123"}, {1, "01"}};
  for (const auto& row : rows) {
    TVChannel channel = channelWith({}, 0);
    channel.channelNumber = row.number;
    EXPECT_EQ(channel.formattedNumber(), row.expected);
  }
}

TEST(TVChannel, DecodesWithDefaults) {
  const TVChannel channel =
      TVChannel::fromJson(nlohmann::json::parse(R"({"name": "Space", "interestQuery": "uzay, astronomy"})"));
  // With no id in the JSON, every decode makes a fresh one, so two such channels differ.
  // Re-encoding is what makes the id stable, as the round trip below shows.
  EXPECT_NE(channel.id, TVChannel::fromJson(nlohmann::json::parse(R"({"name": "a", "interestQuery": "b"})")).id);
  EXPECT_EQ(channel.channelNumber, 1);
  EXPECT_EQ(channel.iconSymbol, "sparkles");
  EXPECT_EQ(channel.accentHex, "#FF3B7A");
  EXPECT_TRUE(channel.videos.empty());
  EXPECT_EQ(channel.currentVideoIndex, 0);
  EXPECT_EQ(channel.discoveryPage, 0);
  EXPECT_FALSE(channel.lastRefreshedAt);
  EXPECT_TRUE(channel.watchedVideoIDs.empty());

  const nlohmann::json encoded = channel.toJson();
  // Ten keys are written even when they hold defaults; an unset refresh date is left out and not
  // written as null.
  EXPECT_EQ(encoded.size(), 10u);
  EXPECT_FALSE(encoded.contains("lastRefreshedAt"));
  EXPECT_EQ(encoded["id"], channel.id.uuidString());
  EXPECT_EQ(TVChannel::fromJson(encoded), channel);
}

TEST(TVChannel, DecodingRules) {
  // The extra text is spliced in before the closing brace, so it must begin with a comma.
  auto decode = [](const std::string& extra) {
    return TVChannel::fromJson(nlohmann::json::parse(R"({"name": "n", "interestQuery": "q")" + extra + "}"));
  };
  EXPECT_EQ(decode(R"(, "channelNumber": 0)").channelNumber, 1);
  EXPECT_EQ(decode(R"(, "channelNumber": -4)").channelNumber, 1);
  EXPECT_EQ(decode(R"(, "channelNumber": 10)").accentHex, "#FF3B7A");
  EXPECT_EQ(decode(R"(, "channelNumber": 2)").accentHex, "#4CC9F0");
  // As in the initialiser, an empty string is kept, while null is treated like a missing key and
  // gets the derived symbol.
  EXPECT_EQ(decode(R"(, "iconSymbol": "")").iconSymbol, "");
  EXPECT_EQ(decode(R"(, "iconSymbol": null)").iconSymbol, "tv.fill");
  EXPECT_EQ(decode(R"(, "accentHex": "")").accentHex, "");
  EXPECT_EQ(decode(R"(, "currentVideoIndex": -2, "discoveryPage": -9)").currentVideoIndex, 0);
  EXPECT_EQ(decode(R"(, "discoveryPage": -9)").discoveryPage, 0);
  EXPECT_EQ(decode(R"(, "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f")").id, kId);
  EXPECT_EQ(decode(R"(, "lastRefreshedAt": "2024-05-01T12:00:00Z")").lastRefreshedAt, platform::Date(1714564800));

  nlohmann::json history = nlohmann::json::array();
  for (int i = 1; i <= 300; ++i) history.push_back(std::to_string(i));
  EXPECT_EQ(decode(", \"watchedVideoIDs\": " + history.dump()).watchedVideoIDs, numberedIds(51, 300));

  const TVChannel withVideos =
      decode(R"(, "videos": [{"id": "a", "title": "A", "channelName": "", "durationSeconds": -5}])");
  ASSERT_EQ(withVideos.videos.size(), 1u);
  // Decoding a video does not clean its duration, unlike the TVVideoItem constructor, which would
  // turn -5 into 0.
  EXPECT_EQ(withVideos.videos[0].durationSeconds, -5);
}

// Optional keys may be missing, but a present value of the wrong type fails the whole channel
// instead of falling back to a default. One bad element in videos or watchedVideoIDs is enough,
// and dates with fractional seconds are rejected.
TEST(TVChannel, DecodingFailures) {
  const char* rows[] = {
      R"({"name": "n"})",
      R"({"interestQuery": "q"})",
      R"({"name": null, "interestQuery": "q"})",
      R"({"name": "n", "interestQuery": "q", "id": "not-a-uuid"})",
      R"({"name": "n", "interestQuery": "q", "id": 3})",
      R"({"name": "n", "interestQuery": "q", "channelNumber": "2"})",
      R"({"name": "n", "interestQuery": "q", "channelNumber": 1.5})",
      R"({"name": "n", "interestQuery": "q", "iconSymbol": 1})",
      R"({"name": "n", "interestQuery": "q", "videos": {}})",
      R"({"name": "n", "interestQuery": "q", "videos": [{"id": "a", "title": "A", "channelName": ""}]})",
      R"({"name": "n", "interestQuery": "q", "lastRefreshedAt": "2024-05-01T12:00:00.5Z"})",
      R"({"name": "n", "interestQuery": "q", "lastRefreshedAt": "yesterday"})",
      R"({"name": "n", "interestQuery": "q", "watchedVideoIDs": ["a", 2]})",
      R"({"name": "n", "interestQuery": "q", "currentVideoIndex": true})",
  };
  for (const char* row : rows) {
    EXPECT_THROW(TVChannel::fromJson(nlohmann::json::parse(row)), platform::JsonDecodingError) << row;
  }
}

TEST(TVChannel, EncodingWritesRefreshDateWhenPresent) {
  TVChannel channel = channelWith(queue({"a"}), 0, {"a"});
  // The .75 is dropped on encoding. This matters because the decoder refuses fractional seconds,
  // so writing them would make the channel unreadable.
  channel.lastRefreshedAt = platform::Date(1714564800.75);
  const nlohmann::json encoded = channel.toJson();
  EXPECT_EQ(encoded.size(), 11u);
  EXPECT_EQ(encoded["lastRefreshedAt"], "2024-05-01T12:00:00Z");
  EXPECT_EQ(encoded["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(encoded["watchedVideoIDs"], nlohmann::json::parse(R"(["a"])"));
}

TEST(TVChannel, QueueNavigation) {
  // 7 modulo 3 is 1: an index past the end wraps and is not clamped to the last video.
  EXPECT_EQ(channelWith(queue({"a", "b", "c"}), 7).normalizedVideoIndex(), 1);
  // The initialiser raises a negative index to 0; an assigned one wraps from the end.
  TVChannel wrapped = channelWith(queue({"a", "b", "c"}), -1);
  EXPECT_EQ(wrapped.currentVideo()->id, "a");
  wrapped.currentVideoIndex = -1;
  EXPECT_EQ(wrapped.normalizedVideoIndex(), 2);
  EXPECT_EQ(wrapped.currentVideo()->id, "c");
  // The int64_t minimum leaves remainder -2 when divided by 3, and adding 3 gives 1. Negating the
  // index first would overflow.
  wrapped.currentVideoIndex = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(wrapped.normalizedVideoIndex(), 1);
  EXPECT_EQ(channelWith({}, 5).normalizedVideoIndex(), 0);
  EXPECT_FALSE(channelWith({}, 0).currentVideo());
  EXPECT_FALSE(channelWith({}, 0).nextVideo());
  EXPECT_FALSE(channelWith({}, 0).nextUnwatchedIndex(0));
  EXPECT_EQ(channelWith({}, 0).unwatchedVideoCount(), 0);

  const TVChannel single = channelWith(queue({"a"}), 0);
  EXPECT_EQ(single.currentVideo()->id, "a");
  EXPECT_FALSE(single.nextVideo());

  // The search starts after index 0 and wraps back to include it, so with b and c watched it
  // returns "a" itself. Once everything is watched, nextUnwatchedIndex() gives nothing, while
  // nextVideo() falls back to the following video, "b".
  const struct {
    std::vector<std::string> watched;
    const char* next;
    std::optional<int64_t> unwatchedAfterZero;
    int64_t unwatchedCount;
  } rows[] = {
      {{}, "b", 1, 3},
      {{"b"}, "c", 2, 2},
      {{"b", "c"}, "a", 0, 1},
      {{"a", "b", "c"}, "b", std::nullopt, 0},
  };
  for (const auto& row : rows) {
    const TVChannel channel = channelWith(queue({"a", "b", "c"}), 0, row.watched);
    EXPECT_EQ(channel.nextVideo()->id, row.next) << row.next;
    EXPECT_EQ(channel.nextUnwatchedIndex(0), row.unwatchedAfterZero) << row.next;
    EXPECT_EQ(channel.unwatchedVideoCount(), row.unwatchedCount) << row.next;
  }
  // The search begins one past its argument, so -1 scans from the first video.
  EXPECT_EQ(channelWith(queue({"a", "b", "c"}), 0).nextUnwatchedIndex(-1), 0);
  // The count is of queue entries, not distinct ids: both copies of "a" are included.
  EXPECT_EQ(channelWith(queue({"a", "a", "b"}), 0, {"b"}).unwatchedVideoCount(), 2);
}

TEST(TVChannel, WatchedHistory) {
  TVChannel channel = channelWith({}, 0, {"a", "b", "c"});
  // Marking a known id again moves it to the newest end, which protects it from being dropped
  // early. Empty ids are ignored and matching is case-sensitive, so "A" becomes a fourth entry.
  channel.markVideoWatched("a");
  EXPECT_EQ(channel.watchedVideoIDs, (std::vector<std::string>{"b", "c", "a"}));
  channel.markVideoWatched("");
  EXPECT_EQ(channel.watchedVideoIDs, (std::vector<std::string>{"b", "c", "a"}));
  channel.markVideoWatched("A");
  EXPECT_EQ(channel.watchedVideoIDs.back(), "A");
  EXPECT_EQ(channel.watchedVideoIDs.size(), 4u);

  TVChannel full = channelWith({}, 0, numberedIds(1, 250));
  // At 250 entries, adding one pushes out the oldest, "1".
  full.markVideoWatched("251");
  EXPECT_EQ(full.watchedVideoIDs, numberedIds(2, 251));

  TVChannel repeats = channelWith({}, 0);
  // Assigned directly to get a history with repeats. Marking "x" removes both old copies before
  // appending one.
  repeats.watchedVideoIDs = {"x", "y", "x"};
  repeats.markVideoWatched("x");
  EXPECT_EQ(repeats.watchedVideoIDs, (std::vector<std::string>{"y", "x"}));
}

TEST(TVChannel, EqualityComparesEveryField) {
  const TVChannel base = channelWith(queue({"a"}), 0);
  EXPECT_EQ(base, base);
  // The copy is reset to base before each later edit, so every inequality rests on a single
  // changed field.
  TVChannel changed = base;
  changed.lastRefreshedAt = platform::Date(1);
  EXPECT_NE(changed, base);
  changed = base;
  changed.videos[0].title = "other";
  EXPECT_NE(changed, base);
  changed = base;
  changed.watchedVideoIDs.push_back("a");
  EXPECT_NE(changed, base);
}

}  // namespace
}  // namespace strevio
