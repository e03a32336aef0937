// Where a pass really ended: the reading of ffprobe's output, the seek each profile needs, and the end
// of real passes that ffmpeg wrote here.
#include "StrevioCore/Services/BridgeJoinPoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Media/FragmentTiming.h"
#include "StrevioCore/Services/BridgeFFmpegTooling.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

// Parsing takes the text up to the first comma or line end and ignores blanks around it. The whole
// field must then be a finite number: "4.0x" fails on its trailing letter instead of giving 4.0,
// and "inf" and "nan" are refused although standard number parsers accept them.
TEST(BridgeJoinPoint, ReadsTheFirstFieldOfTheFirstLineAsSeconds) {
  struct Row {
    const char* output;
    std::optional<double> seconds;
  };
  // An empty first line gives no value even when a number follows, as "\n4.0\n" shows, while a
  // second line is ignored once the first has parsed, as "3" is after 12.5.
  const Row rows[] = {
      {"4.046222,\n", 4.046222}, {"0.023000\n", 0.023},    {"  12.5 ,x\r\n3\n", 12.5}, {"-1.4\n", -1.4},
      {"N/A\n", std::nullopt},   {"", std::nullopt},       {"\n4.0\n", std::nullopt},  {"inf\n", std::nullopt},
      {"nan", std::nullopt},     {"4.0x\n", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(BridgeJoinPoint::parseFirstSeconds(row.output), row.seconds) << row.output;
}

// Copied video can only start on a keyframe, and ffmpeg lands on one at or before the seek time,
// so aiming 0.135 s late still selects the keyframe at 4.0. A transcode decodes and drops frames
// earlier than the seek, so it aims 0.004 s early to keep the wanted frame.
TEST(BridgeJoinPoint, ACopyAimsPastTheKeyframeAndATranscodeJustBeforeTheFrame) {
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::copyH264MPEGTS), 4.135);
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::copyHEVCFMP4), 4.135);
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::transcodeSoftwareX264MPEGTS), 3.996);
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::audioOnlyAAC), 3.996);
  // 0.001 - 0.004 would be negative, so the result is clamped to zero.
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(0.001, BridgeEncodingProfile::audioOnlyAAC), 0.0);
}

TEST(BridgeJoinPoint, TheEndOfARealPassIsWhereItsHeldBackSegmentBeginsInTheSource) {
  const auto ffmpeg = test::findProgram("ffmpeg");
  const auto ffprobe = test::findProgram("ffprobe");
  if (!ffmpeg || !ffprobe) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  test::TemporaryDirectory folder;
  const std::string source = folder.file("film.mkv");
  // Keyframes every second from 0; the audio starts a little before the video once it is re-encoded.
  ASSERT_TRUE(test::runFFmpeg({"-f",   "lavfi",   "-i",        "testsrc=size=160x120:rate=25:duration=7",
                               "-f",   "lavfi",   "-i",        "sine=duration=7",
                               "-c:v", "libx264", "-preset",   "ultrafast",
                               "-g",   "25",      "-pix_fmt",  "yuv420p",
                               "-c:a", "aac",     "-shortest", source}));
  const std::string pass = folder.file("p0");
  // The folder has to exist before ffmpeg opens its segment and playlist files in it.
  std::filesystem::create_directories(pass);
  // Copied video is cut at keyframes only. With one every second, the 2 s target is met exactly,
  // which gives the round boundaries expected below. A list size of 0 keeps every segment in the
  // playlist.
  ASSERT_TRUE(test::runFFmpeg({"-i",
                               source,
                               "-map",
                               "0:v:0",
                               "-map",
                               "0:a:0",
                               "-c:v",
                               "copy",
                               "-c:a",
                               "aac",
                               "-f",
                               "hls",
                               "-hls_time",
                               "2",
                               "-hls_list_size",
                               "0",
                               "-hls_playlist_type",
                               "event",
                               "-hls_segment_filename",
                               pass + "/seg_%05d.ts",
                               pass + "/stream.m3u8"}));
  const platform::Url probe = platform::Url::fileURL(*ffprobe);
  // Times from the source need not begin at zero, so the checks below compare the distance from
  // this start, not the raw end.
  const std::optional<double> start = BridgeJoinPoint::sourceStartSeconds(probe, platform::Url::fileURL(source), false);
  ASSERT_TRUE(start.has_value());
  const std::optional<double> end =
      BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(pass, true), 0, *start, false, false);
  ASSERT_TRUE(end.has_value());
  // Segments of 2 s: 0-2, 2-4, 4-6 and the ended pass's last one from 6, which the next pass carries.
  EXPECT_NEAR(*end - *start, 6.0, 0.002);

  // A killed pass lists only whole segments: it ends where its last one ends.
  const std::string playlist = platform::FileIO::readFile(pass + "/stream.m3u8");
  // The name is 12 characters long, so 13 also keeps its newline. What remains lists segments 0 to
  // 2 and drops both the last entry and the end marker.
  const std::string cut = playlist.substr(0, playlist.find("seg_00002.ts") + 13);
  // Only the playlist changes. The fourth segment stays on disk, so the answer has to follow what
  // is listed, not what the folder holds.
  platform::FileIO::writeFileAtomically(pass + "/stream.m3u8", cut);
  const std::optional<double> killedEnd =
      BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(pass, true), 0, *start, false, false);
  ASSERT_TRUE(killedEnd.has_value());
  // Both routes meet at 6 s: the finished pass through the start of its last segment, the killed
  // one through the end of its third.
  EXPECT_NEAR(*killedEnd - *start, 6.0, 0.002) << cut;
}

TEST(BridgeJoinPoint, AnOffsetCarriesAPassOnTheFirstPassTimelineOnlyWhenItIsPositive) {
  // The expected value repeats the subtraction because the comparison is exact, and a literal
  // 4.135 could differ in the last bit.
  EXPECT_EQ(BridgeJoinPoint::timelineOffsetSeconds(4.158, 0.023), std::optional<double>(4.158 - 0.023));
  EXPECT_EQ(BridgeJoinPoint::timelineOffsetSeconds(0.5, 0.5), std::nullopt);
  EXPECT_EQ(BridgeJoinPoint::timelineOffsetSeconds(0.3, 1.2), std::nullopt);
  // Infinity minus zero is still positive, so a sign test alone would let it through; non-finite
  // input has to be refused separately.
  EXPECT_EQ(BridgeJoinPoint::timelineOffsetSeconds(std::numeric_limits<double>::infinity(), 0), std::nullopt);
  EXPECT_EQ(BridgeJoinPoint::timelineOffsetSeconds(std::numeric_limits<double>::quiet_NaN(), 0), std::nullopt);
}

// A pass of the HEVC copy rung as the bridge starts it, in its own folder.
bool runHEVCCopyPass(const std::string& ffmpeg, const std::string& source, const std::string& pass,
                     std::optional<double> seek, std::optional<double> timelineOffset) {
  std::filesystem::create_directories(pass);
  // A first pass gives neither seek nor offset; a continuation gives both.
  const std::vector<std::string> arguments =
      BridgeFFmpegTooling::buildFFmpegArguments(platform::Url::fileURL(source), BridgeEncodingProfile::copyHEVCFMP4,
                                                platform::Url::fileURL(pass, true), seek, timelineOffset);
  return test::runProgram(ffmpeg, arguments).exitCode == 0;
}

TEST(BridgeJoinPoint, FragmentedMP4PassesAreTimedFromTheirBoxesAndAContinuationCarriesOnTheTimeline) {
  const auto ffmpeg = test::findProgram("ffmpeg");
  const auto ffprobe = test::findProgram("ffprobe");
  if (!ffmpeg || !ffprobe) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  // The encoder is optional in ffmpeg builds. The spaces around the name match it as a whole word
  // in the encoder list.
  if (test::runProgram(*ffmpeg, {"-hide_banner", "-encoders"}).out.find(" libx265 ") == std::string::npos) {
    GTEST_SKIP() << "this ffmpeg has no libx265 encoder";
  }
  test::TemporaryDirectory folder;
  const std::string source = folder.file("film.mkv");
  // Keyframes every second; reordered frames, so every sample has a composition offset.
  ASSERT_TRUE(test::runFFmpeg({"-f",           "lavfi",
                               "-i",           "testsrc=size=160x120:rate=25:duration=7",
                               "-f",           "lavfi",
                               "-i",           "sine=duration=7",
                               "-c:v",         "libx265",
                               "-preset",      "ultrafast",
                               "-x265-params", "log-level=none",
                               "-g",           "25",
                               "-pix_fmt",     "yuv420p",
                               "-c:a",         "aac",
                               "-shortest",    source}));
  const std::string first = folder.file("p0");
  ASSERT_TRUE(runHEVCCopyPass(*ffmpeg, source, first, std::nullopt, std::nullopt));
  const platform::Url probe = platform::Url::fileURL(*ffprobe);
  const std::optional<double> start = BridgeJoinPoint::sourceStartSeconds(probe, platform::Url::fileURL(source), false);
  ASSERT_TRUE(start.has_value());
  // The last argument is true here, unlike in the MPEG-TS test, and selects timing from the MP4
  // boxes.
  const std::optional<double> end =
      BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(first, true), 0, *start, false, true);
  ASSERT_TRUE(end.has_value());
  // A frame lasts 40 ms at 25 fps, so half a millisecond of tolerance still catches an end that is
  // off by a single frame.
  EXPECT_NEAR(*end - *start, 6.0, 0.0005) << "the held-back last segment begins at 6 s";
  // ffprobe cannot time the bare segments: without the boxes there is no answer.
  EXPECT_FALSE(BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(first, true), 0, *start, false, false));

  // Killed after its third segment: it ends where that segment's last frame ends.
  const std::string playlist = platform::FileIO::readFile(first + "/stream.m3u8");
  // This name has 13 characters, one more than the .ts one, hence 14 to keep the newline.
  const std::string cut = playlist.substr(0, playlist.find("seg_00002.m4s") + 14);
  platform::FileIO::writeFileAtomically(first + "/stream.m3u8", cut);
  const std::optional<double> killedEnd =
      BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(first, true), 0, *start, false, true);
  ASSERT_TRUE(killedEnd.has_value());
  EXPECT_NEAR(*killedEnd - *start, 6.0, 0.0005) << cut;

  // The continuation from there starts with the frame at 6 s on the first pass's timeline.
  const double seek = BridgeJoinPoint::seekSeconds(*killedEnd, BridgeEncodingProfile::copyHEVCFMP4);
  const std::string next = folder.file("p1");
  // The offset is taken from the seek time, not from the pass end. With the seek at start + 6.135,
  // the keyframe at 6 s lies 0.135 s before it, and adding the offset of 6.135 brings that frame
  // back to 6.0.
  ASSERT_TRUE(runHEVCCopyPass(*ffmpeg, source, next, seek, BridgeJoinPoint::timelineOffsetSeconds(seek, *start)));
  // A media segment counts time in ticks whose scale is stored only in the initialization file, so
  // the track is read first and handed to the segment reader.
  const auto track =
      platform::FragmentTiming::readInitializationFile(next + "/init.mp4", platform::FragmentTiming::TrackKind::video);
  ASSERT_TRUE(track.has_value());
  const auto span = platform::FragmentTiming::readSegmentFile(next + "/seg_00000.m4s", *track);
  ASSERT_TRUE(span.has_value());
  EXPECT_NEAR(span->firstSampleSeconds, 6.0, 0.0005);
  // The source lasts 7 s, so the continuation's first segment holds just the one second left after
  // 6.
  EXPECT_NEAR(span->endSeconds, 7.0, 0.0005);
}

}  // namespace
}  // namespace strevio
