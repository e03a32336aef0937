/*
 * Checks the helpers that colour, label, search for, merge, reorder and step through channels and
 * videos. Table tests feed in scalar inputs and print the row on failure; list tests build videos
 * with video() and compare their order through ids(). The tests share no mutable state, so they
 * can run in any order. Several rows use int64_t extremes, so wrapping and capping must work
 * without overflow.
 */
#include "StrevioCore/Models/TVChannelGuideHelper.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace strevio {
namespace {

namespace guide = TVChannelGuideHelper;

TVVideoItem video(const std::string& id, const std::string& creator = "Maker") {
  return TVVideoItem(id, "Title " + id, creator, 60);
}

// Keeps order and repeats, so comparing the result checks positions as well as membership.
std::vector<std::string> ids(const std::vector<TVVideoItem>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

// Colours repeat with a period of nine: 1 and 10 match, as do 9 and 18. Numbers below 1 get the
// colour of channel 1 and do not wrap backwards.
TEST(TVChannelGuideHelper, AccentHex) {
  const struct {
    int64_t number;
    const char* expected;
  } rows[] = {{0, "#FF3B7A"},
              {-5, "#FF3B7A"},
              {1, "#FF3B7A"},
              {2, "#4CC9F0"},
              {9, "#34D399"},
              {10, "#FF3B7A"},
              {18, "#34D399"},
              {std::numeric_limits<int64_t>::min(), "#FF3B7A"},
              {std::numeric_limits<int64_t>::max(), "#38BDF8"}};
  for (const auto& row : rows) EXPECT_EQ(guide::accentHex(row.number), row.expected) << row.number;
}

// Matching ignores case and is not limited to whole words: "Rocket launches" yields the music
// symbol. The hyphen matters too, since "E-spor" and "Espor" land on different symbols. Text that
// matches nothing, including empty text, falls back to "tv.fill".
TEST(TVChannelGuideHelper, SuggestedSymbol) {
  const struct {
    const char* text;
    const char* expected;
  } rows[] = {
      {"Rocket launches", "music.note"},
      {"Daily vlogs", "cpu.fill"},
      {"Space documentaries", "sparkles"},
      {"E-spor", "sportscourt.fill"},
      {"Espor turnuvası", "gamecontroller.fill"},
      {"", "tv.fill"},
      {"SWIFT tutorials", "cpu.fill"},
      {"İstanbul YEMEK tarifleri", "fork.knife"},
      {"Belgesel", "globe.europe.africa.fill"},
      {"Film", "film.fill"},
      {"Finans haberleri", "newspaper.fill"},
      {"Motor sesleri", "car.fill"},
      {"Comedy", "theatermasks.fill"},
      {"Röportaj", "mic.fill"},
      {"zzz", "tv.fill"},
  };
  for (const auto& row : rows) EXPECT_EQ(guide::suggestedSymbol(row.text), row.expected) << row.text;
}

// The page picks one of eight variants: 0 and 8 give the bare trimmed query, 1 and 9 the same
// suffix, and the int64_t maximum leaves remainder 7. A negative page acts like page 0. The suffix
// is skipped if the query already ends with it in any letter case, and a blank query stays empty.
// Turkish queries get Turkish suffixes; "spor2025" counts as Turkish but "sporcular" does not.
TEST(TVChannelGuideHelper, DiscoveryQuery) {
  const struct {
    const char* query;
    int64_t page;
    const char* expected;
  } rows[] = {
      {"  lofi jazz  ", 0, "lofi jazz"},
      {"  lofi jazz  ", 8, "lofi jazz"},
      {"  lofi jazz  ", 1, "lofi jazz latest 2026"},
      {"  lofi jazz  ", 9, "lofi jazz latest 2026"},
      {"lofi jazz", -3, "lofi jazz"},
      {"chess best episodes", 5, "chess best episodes"},
      {"Chess BEST Episodes", 5, "Chess BEST Episodes"},
      {"bilim kurgu", 2, "bilim kurgu belgesel analiz"},
      {"köpekler", 1, "köpekler yeni 2026"},
      {"aşk", 1, "aşk yeni 2026"},
      {"spor2025", 1, "spor2025 yeni 2026"},
      {"sporcular", 1, "sporcular latest 2026"},
      {"SPOR", 3, "SPOR sohbet podcast"},
      {"", 1, ""},
      {" \n\t ", 0, ""},
      {" \n\t ", 3, ""},
      {"x", std::numeric_limits<int64_t>::max(), "x 2025 highlights"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(guide::discoveryQuery(row.query, row.page), row.expected) << row.query << " " << row.page;
  }
}

TEST(TVChannelGuideHelper, ParseInterestTopics) {
  // Commas, semicolons and newlines all separate topics. Pieces are trimmed, empty ones dropped,
  // and repeats compared without case, so the first spelling, "Jazz", survives.
  EXPECT_EQ(guide::parseInterestTopics("Jazz, jazz ;Lo-fi\n\nRock,"),
            (std::vector<std::string>{"Jazz", "Lo-fi", "Rock"}));
  EXPECT_TRUE(guide::parseInterestTopics("").empty());
  EXPECT_TRUE(guide::parseInterestTopics(" , ;\n").empty());
  EXPECT_EQ(guide::parseInterestTopics("uzay"), (std::vector<std::string>{"uzay"}));
}

TEST(TVChannelGuideHelper, MergeUniqueVideos) {
  const std::vector<TVVideoItem> existing = {video("a"), video("b")};
  const std::vector<TVVideoItem> incoming = {video("b"), video("c"), video("c"), video(""), video("d")};

  // Filtering drops the known "b", the second "c" and the empty id, leaving c and d. The count is
  // 2 even though the cap of 3 then cuts d off.
  auto appended = guide::mergeUniqueVideos(existing, incoming, false, 3);
  EXPECT_EQ(ids(appended.merged), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(appended.addedCount, 2);

  // Prepending keeps the incoming order and trims from the end, so the older "b" is what falls
  // out.
  auto prepended = guide::mergeUniqueVideos(existing, incoming, true, 3);
  EXPECT_EQ(ids(prepended.merged), (std::vector<std::string>{"c", "d", "a"}));
  EXPECT_EQ(prepended.addedCount, 2);

  // A cap below 1 acts as 1, so the merged queue keeps its first video.
  for (int64_t cap : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
    auto tiny = guide::mergeUniqueVideos(existing, incoming, false, cap);
    EXPECT_EQ(ids(tiny.merged), (std::vector<std::string>{"a"})) << cap;
    EXPECT_EQ(tiny.addedCount, 2);
  }
  auto roomy = guide::mergeUniqueVideos(existing, incoming, false, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ids(roomy.merged), (std::vector<std::string>{"a", "b", "c", "d"}));

  // The existing queue is never filtered, even of its own repeats.
  auto repeats = guide::mergeUniqueVideos({video("a"), video("a")}, {}, true, 10);
  EXPECT_EQ(ids(repeats.merged), (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(repeats.addedCount, 0);
}

TEST(TVChannelGuideHelper, InterleaveByCreator) {
  const std::vector<TVVideoItem> input = {video("A1", "A"), video("A2", "A"), video("B1", "B"),
                                          video("A3", "A"), video("B2", "B"), video("C1", "C")};
  // Creators take turns in order of first appearance: A1, B1, C1, then A2, B2, then A3.
  EXPECT_EQ(ids(guide::interleaveByCreator(input)), (std::vector<std::string>{"A1", "B1", "C1", "A2", "B2", "A3"}));

  // Creator names are compared trimmed and without case, so 1, 2 and 4 form one group and 3 the
  // other.
  const std::vector<TVVideoItem> sameCreator = {video("1", "Maker"), video("2", " maker "), video("3", "Other"),
                                                video("4", "MAKER")};
  EXPECT_EQ(ids(guide::interleaveByCreator(sameCreator)), (std::vector<std::string>{"1", "3", "2", "4"}));

  // Blank creators are not grouped together. If 1 and 2 shared a group, the result would be 1, 3,
  // 2, 4.
  const std::vector<TVVideoItem> anonymous = {video("1", ""), video("2", " "), video("3", "A"), video("4", "A")};
  EXPECT_EQ(ids(guide::interleaveByCreator(anonymous)), (std::vector<std::string>{"1", "2", "3", "4"}));

  const std::vector<TVVideoItem> two = {video("1", "A"), video("2", "A")};
  EXPECT_EQ(guide::interleaveByCreator(two), two);
  EXPECT_TRUE(guide::interleaveByCreator({}).empty());
}

TEST(TVChannelGuideHelper, Renumbered) {
  const platform::Uuid id;
  std::vector<TVChannel> channels;
  for (int64_t number : {5, 2, 9}) {
    channels.emplace_back(id, number, std::string("n").append(std::to_string(number)), "q", std::nullopt, std::nullopt,
                          std::vector<TVVideoItem>{}, 0, std::nullopt, 0, std::vector<std::string>{});
  }
  // Numbers follow list position, not the old numbers: 5, 2, 9 become 1, 2, 3. The accent is
  // carried over, so the first channel keeps the colour it got as number 5.
  const std::vector<TVChannel> numbered = guide::renumbered(channels);
  ASSERT_EQ(numbered.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(numbered[i].channelNumber, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(numbered[i].name, channels[i].name);
    EXPECT_EQ(numbered[i].accentHex, channels[i].accentHex);
  }
  EXPECT_TRUE(guide::renumbered({}).empty());
}

TEST(TVChannelGuideHelper, ZappedIndex) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // With no current index, a negative delta starts at the last item and any other delta at 0.
  // Otherwise the sum wraps: 1 - 7 = -6, which is 4 modulo 5. A count of zero or less has no
  // index. In the extreme rows, both operands must be reduced before adding: kMin is -1 modulo
  // kMax, so kMin + kMin becomes -2, or kMax - 2.
  const struct {
    std::optional<int64_t> current;
    int64_t count;
    int64_t delta;
    std::optional<int64_t> expected;
  } rows[] = {
      {std::nullopt, 5, -1, 4},
      {std::nullopt, 5, 0, 0},
      {std::nullopt, 5, 1, 0},
      {4, 5, 1, 0},
      {0, 5, -1, 4},
      {1, 5, -7, 4},
      {2, 5, 0, 2},
      {0, 0, 1, std::nullopt},
      {0, -3, 1, std::nullopt},
      {kMax - 1, kMax, 1, 0},
      {kMax, kMax, kMax, 0},
      {kMin, kMax, kMin, kMax - 2},
      {kMax - 1, kMax, kMax - 1, kMax - 2},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(guide::zappedIndex(row.current, row.count, row.delta), row.expected)
        << row.current.value_or(-99) << " " << row.count << " " << row.delta;
  }
}

// The host decides, ignoring case and port. A suffix match needs a dot before it, which rules out
// "notyoutube.com", and text without a scheme has no host to match. The parse result is
// dereferenced, so each row must be parseable.
TEST(TVChannelGuideHelper, IsYouTubeURL) {
  const struct {
    const char* url;
    bool expected;
  } rows[] = {
      {"https://www.youtube.com/watch?v=x", true},
      {"https://M.YouTube.com/watch?v=x", true},
      {"http://youtube.com:8080/", true},
      {"https://youtu.be/x", true},
      {"https://YOUTU.BE/x", true},
      {"https://notyoutube.com/", false},
      {"https://youtube.com.example/", false},
      {"file:///youtube.com/x", false},
      {"https://vimeo.com/1", false},
      {"youtube.com/watch", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(guide::isYouTubeURL(*platform::Url::parse(row.url)), row.expected) << row.url;
  }
}

}  // namespace
}  // namespace strevio
