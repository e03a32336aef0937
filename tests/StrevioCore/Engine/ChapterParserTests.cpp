/*
 * Checks how chapter lists are read from JSON and from timestamped text, and how sidecar files
 * next to a media file are found. Both parsers turn accepted entries into markers sorted by start,
 * and a marker without a usable end gets the next start, or the media duration if it is the last.
 * The tests cover that path from its small helpers up to whole documents, and also the lookup of
 * the chapter at a playback time. Expected lists therefore show the order and ends after sorting,
 * not as written in the input.
 */
#include "StrevioCore/Engine/ChapterParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Engine/ChapterParserError.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using ChapterParser::parseJSON;
using ChapterParser::parseYouTubeText;
namespace detail = ChapterParser::detail;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Expected {
  std::string title;
  double start;
  std::optional<double> end;
};

// The size assertion returns from this helper before the loop could index past the shorter list.
// It does not stop the calling test.
void expectMarkers(const std::vector<ChapterMarker>& markers, const std::vector<Expected>& expected,
                   const std::string& context = "") {
  ASSERT_EQ(markers.size(), expected.size()) << context;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    EXPECT_EQ(markers[i].title, expected[i].title) << context << " #" << i;
    EXPECT_DOUBLE_EQ(markers[i].startTimeSeconds, expected[i].start) << context << " #" << i;
    EXPECT_EQ(markers[i].endTimeSeconds, expected[i].end) << context << " #" << i;
  }
}

TEST(ChapterParserJSON, ArrayOrChaptersObject) {
  const std::string array = R"([{"start": 0, "title": "Intro"}, {"start": 95.5, "title": "Main"}])";
  // The first end comes from the next start, 95.5, and the last one from the duration of 600.
  expectMarkers(parseJSON(array, 600.0), {{"Intro", 0, 95.5}, {"Main", 95.5, 600.0}});
  expectMarkers(parseJSON(R"({"version": 1, "chapters": )" + array + "}", 600.0),
                {{"Intro", 0, 95.5}, {"Main", 95.5, 600.0}});
  EXPECT_TRUE(parseJSON("[]", 10.0).empty());
  EXPECT_TRUE(parseJSON(R"({"chapters": []})", std::nullopt).empty());
  // A leading byte-order mark is no reason to refuse the document.
  EXPECT_EQ(parseJSON("\xEF\xBB\xBF" + array, std::nullopt).size(), 2u);
}

TEST(ChapterParserJSON, WrongShapesAndMalformedText) {
  // All of these are valid JSON of the wrong shape. One entry that is not an object refuses the
  // whole document, even after a good one.
  for (const char* text : {R"({"items": []})", R"({"chapters": {"start": 1}})", R"({"chapters": [1, 2]})",
                           R"([{"start": 1, "title": "a"}, 3])", R"([[]])", R"({"chapters": null})", "{}"}) {
    try {
      parseJSON(text, std::nullopt);
      // Reached only when nothing was thrown. The catch is written out because the error's code
      // and message are checked too.
      ADD_FAILURE() << text;
    } catch (const ChapterParserError& error) {
      EXPECT_EQ(error.code(), ChapterParserError::Code::invalidJSONStructure);
      EXPECT_STREQ(error.what(), "Unsupported .chapters.json structure; expected an array of chapter objects.");
    }
  }
  // A lone value such as 12 or true is reported as a decoding error like broken text, and so is
  // content after the first array.
  for (const char* text : {"", "not json", "[{\"start\": 1,", "12", "\"text\"", "true", "null", "[] []"}) {
    EXPECT_THROW(parseJSON(text, std::nullopt), platform::JsonDecodingError) << text;
  }
}

TEST(ChapterParserJSON, EntryKeys) {
  // Entries without a usable start or title are dropped before the ends are worked out. Of the
  // fourteen here eight remain, which is why Scene runs to 50 and not to the untitled entry at 40.
  // The first start key present decides even when its value is null, so the entry with start 55 is
  // lost. A title that is not text gives way to the name.
  const std::string text = R"([
    {"startTimeSeconds": "12.5", "title": "Text start"},
    {"start": "1:30", "title": "Clock text"},
    {"start": -1, "title": "Negative"},
    {"title": "No start"},
    {"start": 20, "title": 7, "name": "From name"},
    {"start": 30, "sceneName": "  Scene  "},
    {"start": 40, "title": "   "},
    {"start": 41},
    {"timestampSeconds": 50, "startTime": "bad", "title": "First key wins"},
    {"startTime": null, "start": 55, "title": "Null is present"},
    {"startSeconds": 60, "title": "Start seconds", "endSeconds": 62},
    {"startTime": 70, "title": "Start time", "endTime": "71.5"},
    {"start": 80, "title": "Unreadable end", "end": {"at": 1}},
    {"start": true, "title": "Boolean start"}
  ])";
  expectMarkers(parseJSON(text, std::nullopt), {
                                                   {"Boolean start", 1, 12.5},
                                                   {"Text start", 12.5, 20},
                                                   {"From name", 20, 30},
                                                   {"Scene", 30, 50},
                                                   {"First key wins", 50, 60},
                                                   {"Start seconds", 60, 62},
                                                   {"Start time", 70, 71.5},
                                                   {"Unreadable end", 80, std::nullopt},
                                               });
}

TEST(ChapterParserJSON, EndsAndIdentifiers) {
  const std::string text = R"([
    {"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "start": 0, "end": -4, "title": "End before start"},
    {"id": "not-a-uuid", "start": 10, "end": 500, "title": "Long end"},
    {"id": 5, "start": 20, "title": "Last"}
  ])";
  const auto markers = parseJSON(text, 30.0);
  // A broken end is dropped from its marker, which then ends where the next one starts; a given end is kept
  // even past the next start.
  expectMarkers(markers, {{"End before start", 0, 10}, {"Long end", 10, 500}, {"Last", 20, 30}});
  // The identifier is matched by value, so lower-case text equals its upper-case form.
  EXPECT_EQ(markers[0].id(), platform::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
  // Neither a malformed identifier nor a number can be used, so these markers receive identifiers
  // of their own, which must differ.
  EXPECT_NE(markers[1].id(), markers[2].id());
}

TEST(ChapterParserJSON, NonFiniteTextValues) {
  // Texts read as numbers the way numbers are read anywhere; the marker then cleans what is not finite.
  const auto markers =
      parseJSON(R"([{"start": "inf", "title": "A", "end": "nan"}, {"start": "5", "title": "B"}])", kNaN);
  // The infinite start becomes 0, and the NaN end is dropped, so A ends at the next start. A NaN
  // duration counts as unknown and leaves B open.
  expectMarkers(markers, {{"A", 0, 5}, {"B", 5, std::nullopt}});
}

TEST(ChapterParserDoubleValue, Kinds) {
  const nlohmann::json values =
      nlohmann::json::parse(R"([1, -2.5, "3.25", " 4", "1:30", null, {}, [], false, 18446744073709551615])");
  // Text must be a number from its first character, so " 4" with its leading space is refused.
  // Booleans count as 0 or 1. The last value is the largest unsigned 64-bit integer, which a
  // signed conversion would not hold.
  const std::optional<double> expected[] = {
      1, -2.5, 3.25, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 18446744073709551615.0};
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(detail::doubleValue(&values[i]), expected[i]) << i;
  // A null pointer, as for a key that is not there, gives no value.
  EXPECT_EQ(detail::doubleValue(nullptr), std::nullopt);
}

TEST(ChapterParserText, TimestampLines) {
  // The lines end in CRLF, in a lone CR and in LF, and all three must split the text. Bullets,
  // brackets and the separators before a title are not part of the result.
  const std::string text =
      "\xEF\xBB\xBF"
      "0:00 Intro\r\n"
      "- 1:05 \xE2\x80\x93 Part one\r\n"
      "[02:10] Part two\r"
      "1:02:03.5 : Finale\n";
  expectMarkers(parseYouTubeText(text, 4000.0), {
                                                    {"Intro", 0, 65},
                                                    {"Part one", 65, 130},
                                                    {"Part two", 130, 3723.5},
                                                    {"Finale", 3723.5, 4000},
                                                });
}

TEST(ChapterParserText, LinesThatAreSkippedOrRenamed) {
  // A line is dropped when its first token is not a clock time, or when minutes after hours, or
  // seconds, reach 60. Brackets around a time are accepted, even with the title directly behind
  // them. A bracketed time with no title gets a numbered name, while the bare 3:00 is skipped.
  const std::string text =
      "Chapters:\n"
      "# 0:10 commented out\n"
      "0:30: Teaser\n"  // the colon glued to the time spoils the token
      "3:00\n"          // a bare time has no title and no space
      "0:60 Bad seconds\n"
      "1:60:00 Bad minutes\n"
      "[3:00]\n"
      "(4:00)Glued\n"
      "\xE2\x80\xA2 5:00 \xE2\x80\x94 Bulleted\n"
      "* 6:00 -:- Stars\n"
      "  \t 75:30   Long minutes  \n"
      "[abc] 8:00 Not a time\n"
      "+1:05 Signed\n";
  // The last line of the text comes first here because of the sort. [3:00] was the first line
  // accepted, so it is Chapter 1 although it ends up second.
  expectMarkers(parseYouTubeText(text, std::nullopt), {
                                                          {"Signed", 65, 180},
                                                          {"Chapter 1", 180, 240},
                                                          {"Glued", 240, 300},
                                                          {"Bulleted", 300, 360},
                                                          {"Stars", 360, 4530},
                                                          {"Long minutes", 4530, std::nullopt},
                                                      });
}

TEST(ChapterParserText, OrderAndUntitledNumbering) {
  // Numbers follow the order in the text, counting titled lines too: [0:30] is the fourth accepted
  // line and becomes Chapter 4. A and A2 share a start and keep their text order, which leaves A
  // with no length.
  const std::string text = "2:00 B\n1:00 A\n1:00 A2\n[0:30]\n[0:40] \xE2\x80\x94 \n";
  expectMarkers(parseYouTubeText(text, 60.0), {
                                                  {"Chapter 4", 30, 40},
                                                  {"Chapter 5", 40, 60},
                                                  {"A", 60, 60},
                                                  {"A2", 60, 120},
                                                  {"B", 120, std::nullopt},  // the duration lies before it
                                              });
  EXPECT_TRUE(parseYouTubeText("", 10.0).empty());
  EXPECT_TRUE(parseYouTubeText("no chapters here\n", 10.0).empty());
}

TEST(ChapterParserClock, Tokens) {
  struct Row {
    const char* token;
    std::optional<double> expected;
  };
  // The leading part has no upper limit, so 75:30 is 4530 seconds and 100 hours are accepted; the
  // parts after it must stay below 60. Only the last part may have a fraction or an exponent,
  // hence 0:1e1 is 10 while 1.5:10 is refused. At least two parts and at most three are needed.
  const Row rows[] = {
      {"0:00", 0},
      {"1:05", 65},
      {"75:30", 4530},
      {"1:02:03.5", 3723.5},
      {" 2:10 ", 130},
      {"0:59.999", 59.999},
      {"0:60", std::nullopt},
      {"1:60:00", std::nullopt},
      {"1:00:60", std::nullopt},
      {"90", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {":30", std::nullopt},
      {"1:", std::nullopt},
      {"1::3", std::nullopt},
      {"-1:00", std::nullopt},
      {"1:-5", std::nullopt},
      {"a:10", std::nullopt},
      {"1.5:10", std::nullopt},
      {"0:nan", std::nullopt},
      {"0:inf", std::nullopt},
      {"", std::nullopt},
      {"100:59:59", 100 * 3600 + 59 * 60 + 59},
      {"0:1e1", 10},
  };
  for (const auto& row : rows) EXPECT_EQ(detail::parseClockToken(row.token), row.expected) << row.token;
}

TEST(ChapterParserFinalize, EndsComeFromTheNextStartOrTheDuration) {
  auto marker = [](double start, std::optional<double> end = std::nullopt) {
    return ChapterMarker(platform::Uuid(), "m", start, end);
  };
  for (const std::optional<double> duration : {std::optional<double>(), std::optional<double>(kInf),
                                               std::optional<double>(kNaN), std::optional<double>(10.0)}) {
    // The markers are passed in reverse to show that this step does the sorting. The one at 10
    // stays open even with a duration of 10, since an end there would not lie after its start.
    const auto markers = detail::finalizeMarkers({marker(10), marker(0)}, duration);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].endTimeSeconds, 10.0);
    EXPECT_EQ(markers[1].endTimeSeconds, std::nullopt);  // starts at or after the duration, or there is none
  }
  // A given end is kept although 50 lies past both the next start at 5 and the duration of 20.
  // Only the missing end is filled in.
  const auto kept = detail::finalizeMarkers({marker(0, 50.0), marker(5)}, 20.0);
  EXPECT_EQ(kept[0].endTimeSeconds, 50.0);
  EXPECT_EQ(kept[1].endTimeSeconds, 20.0);
}

TEST(ChapterParserActive, ChapterAtATime) {
  const std::vector<ChapterMarker> markers{ChapterMarker(platform::Uuid(), "A", 0, 10.0),
                                           ChapterMarker(platform::Uuid(), "B", 95, 100.0)};
  struct Row {
    double time;
    std::optional<std::string> expected;
  };
  // A chapter becomes active slightly early: 94.96 already counts as B at 95, while 94.9 does not.
  // The same margin lets -0.04 find A but not -0.06. Ends play no part, so A is still active at
  // 94.9 although it ended at 10.
  const Row rows[] = {{94.96, "B"},         {94.9, "A"},           {0, "A"},
                      {-0.04, "A"},         {-0.06, std::nullopt}, {5000, "B"},
                      {kNaN, std::nullopt}, {kInf, std::nullopt}};
  for (const auto& row : rows) {
    const auto active = ChapterParser::activeChapter(row.time, markers);
    EXPECT_EQ(active ? std::optional<std::string>(active->title) : std::nullopt, row.expected) << row.time;
  }
  EXPECT_EQ(ChapterParser::activeChapter(1, {}), std::nullopt);
}

TEST(ChapterParserSidecars, JsonFirstThenText) {
  test::TemporaryDirectory folder;
  // Sidecar names replace the media file's extension, so Talk.mkv leads to Talk.chapters.json and
  // Talk.chapters.txt.
  const platform::Url media = platform::Url::fileURL(folder.file("Talk.mkv"));
  const std::string text = "0:00 From text\n1:00 Second\n";
  const std::string json = R"([{"start": 0, "title": "From JSON"}])";

  EXPECT_TRUE(ChapterParser::discoverSidecarChapters(media, 100.0).empty());

  folder.write("Talk.chapters.txt", text);
  expectMarkers(ChapterParser::discoverSidecarChapters(media, 100.0), {{"From text", 0, 60}, {"Second", 60, 100}});

  folder.write("Talk.chapters.json", json);
  // The text file is still there, so this shows that JSON is preferred when both can be read.
  expectMarkers(ChapterParser::discoverSidecarChapters(media, 100.0), {{"From JSON", 0, 100}});

  // Broken JSON, a wrong shape and an empty list all fall back to the text file without an error
  // reaching the caller. The count of 2 identifies the text, since the JSON written before had one
  // chapter.
  for (const char* broken : {"{not json", R"({"items": []})", "[]"}) {
    folder.write("Talk.chapters.json", broken);
    EXPECT_EQ(ChapterParser::discoverSidecarChapters(media, 100.0).size(), 2u) << broken;
  }

  // A text sidecar that is not UTF-8 counts as none.
  folder.write("Talk.chapters.txt", "0:00 Caf\xE9\n");
  // The JSON file still holds the empty list from the loop above, so the text file alone decides
  // the result here.
  EXPECT_TRUE(ChapterParser::discoverSidecarChapters(media, 100.0).empty());

  // Only local files have sidecars.
  EXPECT_TRUE(ChapterParser::discoverSidecarChapters(platform::Url::parse("https://h/Talk.mkv").value(), 1.0).empty());
}

}  // namespace
}  // namespace strevio
