/*
 * Feeds hand-built JSON text to the two parser entry points and compares what comes back.
 * parseSearch turns a playlist document into a list of videos, dropping unusable, repeated and, in
 * some cases, short entries. parseResolvedStream turns one video's document into a stream, or into
 * nothing when no acceptable address is found. The small builders below produce the documents, and
 * most tests are tables of rows whose name is printed on failure. The parser gets everything it
 * needs as arguments, including the date, so the tests need no tool, clock or language setup.
 */
#include "StrevioCore/Services/YouTubeTVOutputParser.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace strevio {
namespace {

using nlohmann::json;
namespace Parser = YouTubeTVOutputParser;

// Wraps the entries in the playlist object that parseSearch looks inside, and returns text because
// the parser starts from raw output, not from parsed JSON.
std::string searchOutput(const json& entries) { return json{{"_type", "playlist"}, {"entries", entries}}.dump(); }

// Builds an entry that is complete apart from what the caller varies. The title is never blank, so
// an entry made here with a usable, unrepeated id can only be left out because of its duration.
json entry(const std::string& id, double duration, const std::string& channel = "Creator") {
  return json{{"id", id}, {"title", "Video " + id}, {"channel", channel}, {"duration", duration}, {"thumbnail", "t"}};
}

// Reduces the videos to their ids in order, so a comparison checks the sequence as well as the
// membership.
std::vector<std::string> ids(const std::vector<TVVideoItem>& videos) {
  std::vector<std::string> out;
  for (const TVVideoItem& video : videos) out.push_back(video.id);
  return out;
}

TEST(YouTubeTVOutputParserTests, ReadsEachSearchEntrysFields) {
  // Two long videos only, so the short ones stay in the result.
  const json entries = json::array({
      {{"id", "a"},
       {"title", "  Night drive \n"},
       {"channel", "Road"},
       {"uploader", "Up"},
       {"duration", 61.5},
       {"thumbnail", "https://img/a.jpg"}},
      {{"id", "b"}, {"title", "B"}, {"uploader", "Uploader B"}, {"duration", 20}, {"thumbnail", ""}},
      {{"id", "c"},
       {"title", "C"},
       {"duration", "long"},
       {"thumbnails", json::array({{{"url", "https://img/small"}}, {{"url", "https://img/big"}}})}},
      {{"id", "d"}, {"title", "D"}, {"channel", 5}, {"duration", -3}},
  });
  const std::vector<TVVideoItem> videos = Parser::parseSearch(searchOutput(entries));
  ASSERT_EQ(videos.size(), 4u);
  // The title loses its surrounding whitespace, and channel is preferred when uploader is present
  // too.
  EXPECT_EQ(videos[0], TVVideoItem("a", "Night drive", "Road", 61.5, "https://img/a.jpg"));
  // Without a channel the uploader is used. An empty thumbnail string counts as given, so no still
  // image address is built in its place.
  EXPECT_EQ(videos[1], TVVideoItem("b", "B", "Uploader B", 20, ""));
  // A duration that is not a number reads as 0, and the last element of thumbnails is taken, not
  // the first.
  EXPECT_EQ(videos[2], TVVideoItem("c", "C", "", 0, "https://img/big"));
  // A channel of the wrong type is treated as absent, -3 becomes 0, and with no thumbnail at all
  // the address is built from the id.
  EXPECT_EQ(videos[3], TVVideoItem("d", "D", "", 0, "https://i.ytimg.com/vi/d/hqdefault.jpg"));
}

// Short clips go only if at least three long videos remain. In "three long", 45, 0 and 600 all
// count as long, so s1 at 10 seconds is dropped; in "two long" only 45 and 600 do, so s1 stays, in
// its original place.
TEST(YouTubeTVOutputParserTests, LeavesOutShortClipsOnlyWhenEnoughLongVideosRemain) {
  const struct {
    const char* name;
    json entries;
    std::vector<std::string> expected;
  } rows[] = {
      {"all short", json::array({entry("s1", 10), entry("s2", 44.9), entry("s3", 1)}), {"s1", "s2", "s3"}},
      {"three long",
       json::array({entry("s1", 10), entry("l1", 45), entry("l2", 0), entry("l3", 600)}),
       {"l1", "l2", "l3"}},
      {"two long", json::array({entry("s1", 10), entry("l1", 45), entry("l2", 600)}), {"s1", "l1", "l2"}},
      // A negative duration is stored as 0 but is not a long video.
      {"negative",
       json::array({entry("n", -5), entry("l1", 45), entry("l2", 50), entry("l3", 60)}),
       {"l1", "l2", "l3"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ids(Parser::parseSearch(searchOutput(row.entries))), row.expected) << row.name;
  }
  // A missing duration reads as 0, which counts as long.
  json noDuration = json::array({entry("s1", 10), entry("l1", 45), entry("l2", 46)});
  // The entry without a duration is the third long one after 45 and 46, which is what pushes s1
  // out.
  noDuration.push_back({{"id", "m"}, {"title", "M"}});
  EXPECT_EQ(ids(Parser::parseSearch(searchOutput(noDuration))), (std::vector<std::string>{"l1", "l2", "m"}));
}

// An id is marked as seen before its title is judged. The first "p" is rejected as a private
// video, and the complete "p" after it is then dropped as a repeat. Blank titles, empty ids and
// ids that are not strings are rejected as well.
TEST(YouTubeTVOutputParserTests, AnIdCountsOnceEvenWhenItsFirstEntryWasRejected) {
  json entries = json::array({entry("x", 100), entry("x", 200), entry("y", 100)});
  entries.push_back({{"id", "p"}, {"title", "[Private video]"}});
  entries.push_back(entry("p", 100));
  entries.push_back({{"id", "q"}, {"title", "[Deleted video]"}});
  entries.push_back({{"id", "r"}, {"title", " \n "}});
  entries.push_back({{"id", ""}, {"title", "no id"}});
  entries.push_back({{"id", 7}, {"title", "number id"}});
  const std::vector<TVVideoItem> videos = Parser::parseSearch(searchOutput(entries));
  EXPECT_EQ(ids(videos), (std::vector<std::string>{"x", "y"}));
  // 100 and not 200 shows that the first "x" was kept and not overwritten by the second.
  EXPECT_EQ(videos[0].durationSeconds, 100);
}

// Only the last thumbnail is considered. v1 and v3 have a good address earlier in the list, yet
// the still image is built from the id. A null last element must be handled like one without a
// url.
TEST(YouTubeTVOutputParserTests, BuildsTheStillImageWhenTheLastThumbnailHasNoAddress) {
  const json entries = json::array({
      {{"id", "v1"}, {"title", "T"}, {"thumbnails", json::array({{{"url", "https://img/1"}}, {{"width", 120}}})}},
      {{"id", "v2"}, {"title", "T"}, {"thumbnails", json::array()}},
      {{"id", "v3"}, {"title", "T"}, {"thumbnails", json::array({{{"url", "https://img/1"}}, nullptr})}},
  });
  for (const TVVideoItem& video : Parser::parseSearch(searchOutput(entries))) {
    EXPECT_EQ(video.thumbnailURLString, "https://i.ytimg.com/vi/" + video.id + "/hqdefault.jpg") << video.id;
  }
}

// Covers text that is not JSON, a top level that is not an object, entries that is missing or not
// an array, and a byte that cannot begin a JSON value. Each must give an empty list and not an
// exception.
TEST(YouTubeTVOutputParserTests, UnreadableSearchOutputGivesNoVideos) {
  for (const std::string& text : {std::string(), std::string("not json"), std::string("[1,2]"),
                                  std::string(R"({"entries": {"id": "a"}})"), std::string(R"({"entries": 3})"),
                                  std::string(R"({"id": "a", "title": "A"})"), std::string("{\"entries\": [\xff]}")}) {
    EXPECT_TRUE(Parser::parseSearch(text).empty()) << text;
  }
}

TEST(YouTubeTVOutputParserTests, ANullEntryIsDroppedAndTheRestOfThePageKept) {
  // --ignore-errors leaves a null where a video could not be listed.
  const json entries = json::array({entry("a", 100), nullptr, "text", entry("b", 100)});
  EXPECT_EQ(ids(Parser::parseSearch(searchOutput(entries))), (std::vector<std::string>{"a", "b"}));
}

// One expected outcome for parseResolvedStream. A url of std::nullopt means that no stream may
// come back, in which case adaptive has no meaning and keeps its default.
struct StreamRow {
  const char* name;
  json document;
  std::optional<std::string> url;
  bool adaptive = false;
};

// Manifests in requested_formats and a top-level manifest_url win over the top-level url. Among
// requested manifests an hls_variant address is preferred, otherwise the first one; in formats the
// last match wins. A plain url is marked adaptive by lower-case text in the address, which is why
// /HLS/ is not.
TEST(YouTubeTVOutputParserTests, ChoosesTheStreamAddressByTheFirstRuleThatGivesOne) {
  // A format with both a video and an audio codec. In the table, mp4 formats lacking either one,
  // or naming "none", are passed over.
  const json mp4 = {{"ext", "mp4"}, {"vcodec", "avc1.64001F"}, {"acodec", "mp4a.40.2"}};
  // The format is taken by value, so each call returns a changed copy and mp4 itself stays without
  // a url.
  auto with = [](json format, const char* key, const char* value) {
    format[key] = value;
    return format;
  };
  const StreamRow rows[] = {
      {"requested variant first",
       {{"requested_formats",
         json::array({{{"manifest_url", "https://m/plain.m3u8"}}, {{"manifest_url", "https://m/hls_variant/a.m3u8"}}})},
        {"url", "https://top/file.mp4"}},
       "https://m/hls_variant/a.m3u8",
       true},
      {"requested first manifest",
       {{"requested_formats",
         json::array(
             {{{"url", "x"}}, {{"manifest_url", "https://m/one.m3u8"}}, {{"manifest_url", "https://m/two.m3u8"}}})},
        {"url", "https://top/file.mp4"}},
       "https://m/one.m3u8",
       true},
      {"top manifest",
       {{"manifest_url", "https://m/top.m3u8"}, {"url", "https://top/file.mp4"}},
       "https://m/top.m3u8",
       true},
      {"top url plain", {{"url", "https://top/file.mp4"}}, "https://top/file.mp4", false},
      {"top url m3u8", {{"url", "https://top/index.m3u8?x=1"}}, "https://top/index.m3u8?x=1", true},
      {"top url hls", {{"url", "https://top/hls/file"}}, "https://top/hls/file", true},
      {"top url HLS is not hls", {{"url", "https://top/HLS/file"}}, "https://top/HLS/file", false},
      {"formats variant from the end",
       {{"formats", json::array({{{"manifest_url", "https://m/hls_variant/first"}},
                                 with(mp4, "url", "https://f/1.mp4"),
                                 {{"manifest_url", "https://m/hls_variant/last"}}})}},
       "https://m/hls_variant/last",
       true},
      {"formats last progressive mp4",
       {{"formats", json::array({with(mp4, "url", "https://f/first.mp4"),
                                 with(mp4, "url", "https://f/last.mp4"),
                                 {{"ext", "mp4"}, {"vcodec", "none"}, {"acodec", "mp4a"}, {"url", "https://f/audio"}},
                                 {{"ext", "webm"}, {"vcodec", "vp9"}, {"acodec", "opus"}, {"url", "https://f/w"}},
                                 {{"ext", "MP4"}, {"vcodec", "avc1"}, {"url", "https://f/silent"}}})}},
       "https://f/last.mp4",
       false},
      {"upper-case codecs and ext",
       {{"formats", json::array({{{"ext", "MP4"}, {"vcodec", "AVC1"}, {"acodec", "MP4A"}, {"url", "https://f/u"}}})}},
       "https://f/u",
       false},
      {"nothing usable", {{"formats", json::array({{{"ext", "mp4"}, {"url", "https://f/x"}}})}}, std::nullopt},
      {"not an address goes on",
       {{"manifest_url", "not a url"}, {"url", "https://top/file.mp4"}},
       "https://top/file.mp4",
       false},
  };
  for (const StreamRow& row : rows) {
    // No fallbacks and a fixed date are passed because these rows are only about the address.
    const auto stream = Parser::parseResolvedStream(row.document.dump(), std::nullopt, std::nullopt, platform::Date(0));
    // Presence has to match before either optional is dereferenced, so a mismatch ends the test
    // here.
    ASSERT_EQ(stream.has_value(), row.url.has_value()) << row.name;
    if (!stream) continue;
    EXPECT_EQ(stream->streamURL().absoluteString(), *row.url) << row.name;
    EXPECT_EQ(stream->isHLSAdaptive(), row.adaptive) << row.name;
  }
}

// An address needs an http or https scheme and a host. The scheme is matched without regard to
// case, but the address is handed on as it was written.
TEST(YouTubeTVOutputParserTests, OnlyWebAddressesReachThePlayer) {
  // Each rule skips an address of another scheme, so a later rule's web address wins.
  const StreamRow rows[] = {
      {"file manifest",
       {{"manifest_url", "file:///etc/passwd"}, {"url", "https://top/file.mp4"}},
       "https://top/file.mp4",
       false},
      {"file url only", {{"url", "file:///tmp/x.mp4"}}, std::nullopt},
      {"file url then formats",
       {{"url", "file:///tmp/x.mp4"},
        {"formats",
         json::array({{{"ext", "mp4"}, {"vcodec", "avc1"}, {"acodec", "mp4a"}, {"url", "http://f/a.mp4"}}})}},
       "http://f/a.mp4",
       false},
      {"requested ftp",
       {{"requested_formats", json::array({{{"manifest_url", "ftp://m/hls_variant"}}})}, {"url", "https://top/x"}},
       "https://top/x",
       false},
      {"other schemes", {{"manifest_url", "javascript:alert(1)"}, {"url", "data:video/mp4;base64,AAAA"}}, std::nullopt},
      {"no host", {{"url", "https:///path/only"}}, std::nullopt},
      {"relative", {{"url", "/videoplayback?id=1"}}, std::nullopt},
      {"upper-case scheme", {{"url", "HTTPS://top/x.mp4"}}, "HTTPS://top/x.mp4", false},
  };
  for (const StreamRow& row : rows) {
    const auto stream = Parser::parseResolvedStream(row.document.dump(), std::nullopt, std::nullopt, platform::Date(0));
    ASSERT_EQ(stream.has_value(), row.url.has_value()) << row.name;
    if (stream) {
      EXPECT_EQ(stream->streamURL().absoluteString(), *row.url) << row.name;
    }
  }
}

// The document's title wins whenever it is a string, even if trimming leaves it empty: "  " gives
// "" and not "FT". The channel goes from channel to uploader to the fallback and then to "".
// Unlike in parseSearch, a negative duration is kept, so -4 stays -4.
TEST(YouTubeTVOutputParserTests, ReadsTheDescriptiveFieldsWithTheirFallbacks) {
  const std::string url = "https://top/file.mp4";
  const struct {
    json document;
    std::optional<std::string> fallbackTitle;
    std::optional<std::string> fallbackChannel;
    std::string id, title, channel;
    double duration;
  } rows[] = {
      {{{"id", "v"}, {"title", " T \n"}, {"channel", "C"}, {"uploader", "U"}, {"duration", 12.5}},
       "FT",
       "FC",
       "v",
       "T",
       "C",
       12.5},
      {{{"title", "  "}, {"uploader", "U"}, {"duration", 30}}, "FT", "FC", "", "", "U", 30},
      {{{"duration", -4}}, "FT", "FC", "", "FT", "FC", -4},
      {{{"title", 3}, {"channel", nullptr}, {"duration", "x"}}, std::nullopt, std::nullopt, "", "YouTube Video", "", 0},
  };
  for (const auto& row : rows) {
    json document = row.document;
    // Every row needs an acceptable address, since without one there would be no stream whose
    // fields could be compared.
    document["url"] = url;
    const auto stream =
        Parser::parseResolvedStream(document.dump(), row.fallbackTitle, row.fallbackChannel, platform::Date(77));
    ASSERT_TRUE(stream) << document.dump();
    EXPECT_EQ(*stream, ResolvedTVStream(row.id, *platform::Url::parse(url), row.title, row.channel, row.duration, false,
                                        platform::Date(77)))
        << document.dump();
  }
  // Fallbacks do not rescue a document that is not an object, and a JSON string that is itself an
  // address is not accepted as one.
  for (const std::string& text : {std::string("[]"), std::string("nope"), std::string(R"("https://x/y")")}) {
    EXPECT_FALSE(Parser::parseResolvedStream(text, "T", "C", platform::Date(0))) << text;
  }
}

}  // namespace
}  // namespace strevio
