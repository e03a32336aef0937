/*
 * Checks which subtitle streams are picked from a JSON stream list and how each is described. The
 * selection looks at the first four entries, keeps those with a usable index and a text codec, and
 * fills in a language where none is given. Input of the wrong shape gives an empty selection, not
 * an error.
 */
#include "StrevioCore/Services/BridgeSubtitleStreamSelection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace strevio {
namespace {

// Builds an expected stream. The position is the zero-based place in the list, counting skipped
// entries, whereas the index is the number the JSON gives.
BridgeSubtitleStream stream(std::size_t position, int64_t index, std::string codec, std::string language,
                            std::optional<std::string> title = std::nullopt) {
  return {position, index, std::move(codec), std::move(language), std::move(title)};
}

// The limit applies to entries looked at, not to streams chosen: with four image streams in front,
// a subrip stream in fifth place is never reached. In the first row the image stream takes
// position 0, so subrip gets position 1 with index 3. A missing or non-text language becomes
// "und", and a given one keeps its case and spaces.
TEST(BridgeSubtitleStreamSelection, ChoosesTextStreamsAmongTheFirstFour) {
  struct Row {
    const char* name;
    std::string json;
    std::vector<BridgeSubtitleStream> expected;
  };
  const std::vector<Row> rows = {
      {"image stream first, then subrip in Turkish",
       R"({"streams":[{"index":2,"codec_name":"hdmv_pgs_subtitle"},{"index":3,"codec_name":"subrip","tags":{"language":"tur"}}]})",
       {stream(1, 3, "subrip", "tur")}},
      {"title without language",
       R"({"streams":[{"index":4,"codec_name":"subrip","tags":{"title":"Forced"}}]})",
       {stream(0, 4, "subrip", "und", "Forced")}},
      {"upper-case codec name", R"({"streams":[{"index":1,"codec_name":"SUBRIP"}]})", {stream(0, 1, "subrip", "und")}},
      {"five text streams give four",
       R"({"streams":[{"index":1,"codec_name":"subrip"},{"index":2,"codec_name":"ass"},{"index":3,"codec_name":"webvtt"},{"index":4,"codec_name":"mov_text"},{"index":5,"codec_name":"srt"}]})",
       {stream(0, 1, "subrip", "und"), stream(1, 2, "ass", "und"), stream(2, 3, "webvtt", "und"),
        stream(3, 4, "mov_text", "und")}},
      {"four image streams, then text",
       R"({"streams":[{"index":1,"codec_name":"dvd_subtitle"},{"index":2,"codec_name":"dvb_subtitle"},{"index":3,"codec_name":"hdmv_pgs_subtitle"},{"index":4,"codec_name":"xsub"},{"index":5,"codec_name":"subrip"}]})",
       {}},
      {"skipped entries still count towards four",
       R"({"streams":[{},{"index":"2","codec_name":"subrip"},{"index":3},{"index":4.5,"codec_name":"subrip"},{"index":6,"codec_name":"subrip"}]})",
       {}},
      {"every text codec",
       R"({"streams":[{"index":1,"codec_name":"ssa"},{"index":2,"codec_name":"text"}]})",
       {stream(0, 1, "ssa", "und"), stream(1, 2, "text", "und")}},
      {"language kept as given, tags that are not text ignored",
       R"({"streams":[{"index":1,"codec_name":"subrip","tags":{"language":" En ","title":7}},{"index":2,"codec_name":"subrip","tags":"eng"}]})",
       {stream(0, 1, "subrip", " En "), stream(1, 2, "subrip", "und")}},
      {"no streams member", R"({"programs":[]})", {}},
      {"streams not a list", R"({"streams":{"index":1}})", {}},
      {"a list with a non-object", R"({"streams":[{"index":1,"codec_name":"subrip"},3]})", {}},
      {"not an object", R"([{"index":1,"codec_name":"subrip"}])", {}},
      {"not JSON", "Invalid data found when processing input", {}},
      {"empty", "", {}},
  };
  for (const Row& row : rows) {
    // Names the row in failure messages, since the expected value alone would not tell which JSON
    // was used.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BridgeSubtitleStreamSelection::select(row.json), row.expected);
  }
}

// The check itself is case-sensitive and refuses "SUBRIP". The selection accepts that spelling and
// returns "subrip", so callers with raw codec names have to lower-case them first.
TEST(BridgeSubtitleStreamSelection, TheSevenTextCodecs) {
  for (const char* codec : {"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text"}) {
    EXPECT_TRUE(BridgeSubtitleStreamSelection::isTextSubtitleCodec(codec)) << codec;
  }
  for (const char* codec : {"hdmv_pgs_subtitle", "dvd_subtitle", "eia_608", "SUBRIP", "", "sub"}) {
    EXPECT_FALSE(BridgeSubtitleStreamSelection::isTextSubtitleCodec(codec)) << codec;
  }
}

}  // namespace
}  // namespace strevio
