// Where a pass really ended: the reading of ffprobe's output, the seek each profile needs, and the end
// of real passes that ffmpeg wrote here.
#include "StrevioCore/Services/BridgeJoinPoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Files/FileIO.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

TEST(BridgeJoinPoint, ReadsTheFirstFieldOfTheFirstLineAsSeconds) {
  struct Row {
    const char* output;
    std::optional<double> seconds;
  };
  const Row rows[] = {
      {"4.046222,\n", 4.046222}, {"0.023000\n", 0.023},    {"  12.5 ,x\r\n3\n", 12.5}, {"-1.4\n", -1.4},
      {"N/A\n", std::nullopt},   {"", std::nullopt},       {"\n4.0\n", std::nullopt},  {"inf\n", std::nullopt},
      {"nan", std::nullopt},     {"4.0x\n", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(BridgeJoinPoint::parseFirstSeconds(row.output), row.seconds) << row.output;
}

TEST(BridgeJoinPoint, ACopyAimsPastTheKeyframeAndATranscodeJustBeforeTheFrame) {
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::copyH264MPEGTS), 4.135);
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::copyHEVCFMP4), 4.135);
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::transcodeSoftwareX264MPEGTS), 3.996);
  EXPECT_DOUBLE_EQ(BridgeJoinPoint::seekSeconds(4.0, BridgeEncodingProfile::audioOnlyAAC), 3.996);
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
  std::filesystem::create_directories(pass);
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
  const std::optional<double> start = BridgeJoinPoint::sourceStartSeconds(probe, platform::Url::fileURL(source), false);
  ASSERT_TRUE(start.has_value());
  const std::optional<double> end =
      BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(pass, true), 0, *start, false, false);
  ASSERT_TRUE(end.has_value());
  // Segments of 2 s: 0-2, 2-4, 4-6 and the ended pass's last one from 6, which the next pass carries.
  EXPECT_NEAR(*end - *start, 6.0, 0.002);

  // A killed pass lists only whole segments: it ends where its last one ends.
  const std::string playlist = platform::FileIO::readFile(pass + "/stream.m3u8");
  const std::string cut = playlist.substr(0, playlist.find("seg_00002.ts") + 13);
  platform::FileIO::writeFileAtomically(pass + "/stream.m3u8", cut);
  const std::optional<double> killedEnd =
      BridgeJoinPoint::passEndSeconds(probe, platform::Url::fileURL(pass, true), 0, *start, false, false);
  ASSERT_TRUE(killedEnd.has_value());
  EXPECT_NEAR(*killedEnd - *start, 6.0, 0.002) << cut;
}

}  // namespace
}  // namespace strevio
