/*
 * Feeds JSON stream lists and frame-rate strings to the parser and compares the summaries it
 * returns. The tests separate two outcomes: text that is no valid stream list gives no summary,
 * while a valid list gives one even when it holds nothing useful. Within a summary, unusable
 * members fall back to zero, false or no value instead of rejecting the list.
 */
#include "StrevioCore/Services/BridgeStreamSummaryParser.h"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace strevio {
namespace {

// Empty pieces between slashes are dropped, so "//50//2//" splits into 50 and 2 and gives 25,
// while "1/2/3" has three pieces and gives 0. Both numbers must be finite, decimal and above zero:
// "1e400" overflows, "1e-400" underflows, and hexadecimal, inner spaces and a missing half also
// give 0.
TEST(BridgeStreamSummaryParserTests, FrameRatesComeFromTwoDecimalNumbers) {
  const struct {
    const char* text;
    double rate;
  } rows[] = {
      {"30000/1001", 30000.0 / 1001.0},
      {"25/1", 25},
      {"24000/1001", 24000.0 / 1001.0},
      {"//50//2//", 25},
      {"+50/2", 25},
      {"2.5e1/1", 25},
      {"0/0", 0},
      {"25", 0},
      {"/25", 0},
      {"25/", 0},
      {"", 0},
      {"1/2/3", 0},
      {"25/0", 0},
      {"25/-1", 0},
      {"-25/1", 0},
      {"inf/1", 0},
      {"nan/1", 0},
      {"0x19/1", 0},
      {"1e400/1", 0},
      {"1/1e-400", 0},
      {"25 /1", 0},
      {"twenty/1", 0},
  };
  for (const auto& row : rows) {
    EXPECT_DOUBLE_EQ(BridgeStreamSummaryParser::frameRate(row.text), row.rate) << row.text;
  }
  EXPECT_NEAR(BridgeStreamSummaryParser::frameRate("30000/1001"), 29.97, 0.001);
}

// One entry that is not an object rejects the whole list, even beside a valid object, and so does
// text after the closing brace.
TEST(BridgeStreamSummaryParserTests, TextThatIsNoStreamListGivesNothing) {
  for (const char* text : {"", "not json", "[]", "{}", "{\"streams\":{}}", "{\"streams\":null}", "{\"streams\":[1]}",
                           "{\"streams\":[{}, \"video\"]}", "{\"streams\":[]} trailing", "\"streams\""}) {
    EXPECT_FALSE(BridgeStreamSummaryParser::parse(text)) << text;
  }
}

TEST(BridgeStreamSummaryParserTests, TakesTheFirstVideoAndTheFirstAudioStream) {
  // The type must be the exact lower-case string, so the number 5, the missing type and "Video"
  // are passed over and the HEVC entry counts as the first video. Codec names come back in lower
  // case, and the transfer name matches in either case.
  const auto probe = BridgeStreamSummaryParser::parse(R"({"streams": [
      {},
      {"codec_type": 5, "codec_name": "mjpeg"},
      {"codec_name": "png", "width": 600},
      {"codec_type": "Video", "codec_name": "vp8"},
      {"codec_type": "audio", "codec_name": "AAC"},
      {"codec_type": "video", "codec_name": "HEVC", "width": 3840, "height": 2160, "r_frame_rate": "24000/1001",
       "color_transfer": "SMPTE2084"},
      {"codec_type": "video", "codec_name": "h264", "width": 640, "height": 360, "r_frame_rate": "25/1"},
      {"codec_type": "audio", "codec_name": "ac3"},
      {"codec_type": "subtitle", "codec_name": "subrip"}
  ]})");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->videoCodec, "hevc");
  EXPECT_EQ(probe->audioCodec, "aac");
  EXPECT_EQ(probe->width, 3840);
  EXPECT_EQ(probe->height, 2160);
  EXPECT_NEAR(probe->frameRate, 23.976, 0.001);
  EXPECT_TRUE(probe->isHDR);
  EXPECT_TRUE(probe->hasVideo);
  EXPECT_TRUE(probe->hasAudio);
}

// A stream with the right type still sets hasVideo or hasAudio when its other members are
// unusable. Numbers are not read out of strings, and 1080.5 is not rounded.
TEST(BridgeStreamSummaryParserTests, MembersOfTheWrongTypeCountAsMissing) {
  const auto probe = BridgeStreamSummaryParser::parse(R"({"streams": [
      {"codec_type": "video", "codec_name": 264, "width": "1920", "height": 1080.5, "r_frame_rate": 25,
       "color_transfer": ["smpte2084"]},
      {"codec_type": "audio", "codec_name": null}
  ]})");
  ASSERT_TRUE(probe);
  EXPECT_FALSE(probe->videoCodec);
  EXPECT_FALSE(probe->audioCodec);
  EXPECT_EQ(probe->width, 0);
  EXPECT_EQ(probe->height, 0);
  EXPECT_EQ(probe->frameRate, 0);
  EXPECT_FALSE(probe->isHDR);
  EXPECT_TRUE(probe->hasVideo);
  EXPECT_TRUE(probe->hasAudio);

  // The height is 2^64 - 1, beyond the signed 64-bit range, and becomes 0 just as the negative
  // width does.
  const auto negative = BridgeStreamSummaryParser::parse(
      R"({"streams": [{"codec_type": "video", "width": -2, "height": 18446744073709551615}]})");
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->width, 0);
  EXPECT_EQ(negative->height, 0);
}

TEST(BridgeStreamSummaryParserTests, HDRMeansAPerceptualQuantizerOrHybridLogGammaTransfer) {
  const struct {
    const char* transfer;
    bool isHDR;
  } rows[] = {{"smpte2084", true}, {"arib-std-b67", true}, {"ARIB-STD-B67", true},
              {"bt709", false},    {"smpte170m", false},   {"", false}};
  for (const auto& row : rows) {
    const auto probe = BridgeStreamSummaryParser::parse(
        std::string(R"({"streams":[{"codec_type":"video","color_transfer":")") + row.transfer + "\"}]}");
    ASSERT_TRUE(probe) << row.transfer;
    EXPECT_EQ(probe->isHDR, row.isHDR) << row.transfer;
  }
}

// The result is present but blank here, unlike the failed parse of text that is no stream list.
TEST(BridgeStreamSummaryParserTests, AListWithoutVideoOrAudioGivesAnEmptySummary) {
  for (const char* text : {R"({"streams":[]})", R"({"streams":[{"codec_type":"subtitle"},{"codec_type":"data"}]})",
                           R"({"programs":[],"streams":[{}]})"}) {
    const auto probe = BridgeStreamSummaryParser::parse(text);
    ASSERT_TRUE(probe) << text;
    EXPECT_FALSE(probe->hasVideo);
    EXPECT_FALSE(probe->hasAudio);
    EXPECT_FALSE(probe->videoCodec);
    EXPECT_EQ(probe->frameRate, 0);
  }
}

}  // namespace
}  // namespace strevio
