// ffprobe's subtitle list as the remux reads it: every entry looked at, text codecs only, tags as given.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StrevioCore/Services/ProbedSubtitleStream.h"

namespace strevio {
namespace {

TEST(ProbedSubtitleStreamTests, ReadsTextStreamsInListOrder) {
  // The picture-based codecs are passed over without ending the list. Codec names match in any
  // letter case, as SubRip shows, but are not trimmed: the last entry ends in a space and is left
  // out.
  const std::string output = R"({"streams":[
      {"index":2,"codec_name":"hdmv_pgs_subtitle","tags":{"language":"eng"}},
      {"index":3,"codec_name":"dvd_subtitle"},
      {"index":4,"codec_name":"dvb_subtitle"},
      {"index":5,"codec_name":"SubRip","tags":{"language":"ENG","title":"Full"}},
      {"index":6,"codec_name":"mov_text","tags":{"title":"Signs"}},
      {"index":7,"codec_name":"webvtt","tags":{"language":null}},
      {"index":8,"codec_name":"ssa","tags":"eng"},
      {"index":9,"codec_name":"text"},
      {"index":10,"codec_name":"ass"},
      {"index":11,"codec_name":"srt"},
      {"index":12,"codec_name":"subrip "}]})";
  // Without a usable language, whether absent, null or in tags that are no object, a stream
  // becomes "und". A missing title stays empty, and ENG keeps its capitals.
  const std::vector<ProbedSubtitleStream> expected = {
      {5, "ENG", "Full"},       {6, "und", "Signs"},       {7, "und", std::nullopt},  {8, "und", std::nullopt},
      {9, "und", std::nullopt}, {10, "und", std::nullopt}, {11, "und", std::nullopt},
  };
  EXPECT_EQ(ProbedSubtitleStream::listFromFFprobeOutput(output), expected);
}

TEST(ProbedSubtitleStreamTests, OutputThatIsNotAListOfObjectsGivesNone) {
  // One entry that is no object voids the whole list, even after a good one. An index must be a
  // whole number in range: "1", 1.5 and 18446744073709551615 are refused.
  const std::vector<std::string> outputs = {
      "",
      "not json",
      "[]",
      R"({"streams":null})",
      R"({"streams":{"index":1,"codec_name":"subrip"}})",
      R"({"streams":[{"index":1,"codec_name":"subrip"},"x"]})",
      R"({"streams":[{"index":"1","codec_name":"subrip"},{"index":1.5,"codec_name":"subrip"},{"codec_name":"srt"},
          {"index":2},{"index":3,"codec_name":7},{"index":18446744073709551615,"codec_name":"srt"}]})",
  };
  for (const std::string& output : outputs) {
    EXPECT_TRUE(ProbedSubtitleStream::listFromFFprobeOutput(output).empty()) << output;
  }
}

}  // namespace
}  // namespace strevio
