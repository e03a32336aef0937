/*
 * Runs the media probe on generated samples and on broken or missing input, and compares the
 * reports and errors. The local probe helper drives the coroutine on its own io_context and turns
 * its outcome into a plain return or exception, which most tests build on. Expected sizes,
 * durations and bit rates are computed from the sample itself, so they do not depend on the
 * encoder's exact output. Tests that need samples skip when these cannot be had.
 */
#include "StrevioCore/Engine/MediaFileProbe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Media/MediaAssetError.h"
#include "Platform/Url/Url.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using strevio::test::SampleMedia;
using strevio::test::TemporaryDirectory;
using SubtitleToolsAndMediaProbeEngine::fourCCToString;
using SubtitleToolsAndMediaProbeEngine::probeMediaFile;

// co_spawn only queues the coroutine, so run() has to come before get(), which would otherwise
// wait forever. An exception thrown by the probe is stored in the future and rethrown by get(),
// which is how the error tests can catch it.
MediaFileProbeReport probe(const std::string& path) {
  asio::io_context context;
  auto result = asio::co_spawn(context, probeMediaFile(platform::Url::fileURL(path)), asio::use_future);
  context.run();
  return result.get();
}

int64_t fileSize(const std::string& path) { return static_cast<int64_t>(test::readFileOrEmpty(path).size()); }

// Rounds to one decimal by scaling with 10 around the rounding: 61728 bytes in 2 seconds are
// 246.912 kbit/s, giving 246.9. The duration must not be zero.
double expectedKbps(int64_t bytes, double seconds) { return std::round(double(bytes) * 8 / seconds / 1000 * 10) / 10; }

TEST(MediaFileProbe, ReportsAVideoWithSound) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoWithAudioMP4);
  MediaFileProbeReport report = probe(path);
  MediaFileProbeReport expected;
  expected.path = path;
  expected.fileName = "video-audio.mp4";
  expected.fileSizeBytes = fileSize(path);
  expected.durationSeconds = 2;
  expected.width = 320;
  expected.height = 240;
  expected.nominalFrameRate = 25;
  expected.videoCodecFourCC = "avc1";
  expected.isHDR = false;
  expected.videoTrackCount = 1;
  expected.audioTrackCount = 1;
  expected.subtitleTrackCount = 0;
  expected.audioSampleRateHz = 48000;
  expected.audioChannelCount = 2;
  expected.estimatedBitrateKbps = expectedKbps(expected.fileSizeBytes, 2);
  // Comparing whole reports also catches a field that no single check would name.
  EXPECT_EQ(report, expected);
}

TEST(MediaFileProbe, ReportsEachSample) {
  struct Case {
    SampleMedia sample;
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> frameRate;
    std::optional<std::string> codec;
    bool hdr;
    int64_t videos, audios, subtitles;
    std::optional<double> sampleRate;
    std::optional<int64_t> channels;
  };
  // Empty optionals mean the report has no value at all, not zero. Cover art is a picture inside
  // an audio file and must not count as a video track, so that row looks like plain audio. The
  // film rate is 24000/1001, about 23.97602, and is expected rounded to exactly 23.976.
  const Case cases[] = {
      {SampleMedia::videoWithAudioMKV, 320, 240, 25.0, "avc1", false, 1, 1, 0, 48000.0, 2},
      {SampleMedia::videoOnlyMP4, 320, 240, 25.0, "avc1", false, 1, 0, 0, std::nullopt, std::nullopt},
      {SampleMedia::audioOnlyM4A, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, 0, 1, 0, 44100.0, 2},
      // A quarter turn swaps the displayed sides.
      {SampleMedia::rotatedMP4, 240, 320, 25.0, "avc1", false, 1, 1, 0, 48000.0, 2},
      {SampleMedia::filmRateMP4, 320, 240, 23.976, "avc1", false, 1, 0, 0, std::nullopt, std::nullopt},
      {SampleMedia::hdrHevcMP4, 320, 240, 25.0, "hev1", true, 1, 0, 0, std::nullopt, std::nullopt},
      {SampleMedia::subtitlesMKV, 320, 240, 25.0, "avc1", false, 1, 1, 3, 48000.0, 2},
      {SampleMedia::coverArtMP4, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, 0, 1, 0, 44100.0, 2},
  };
  // Only a missing ffmpeg skips the test. Once it is installed, a sample that cannot be made is a
  // failure, and the loop goes on with the others.
  if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: none of the samples can be made";
  for (const Case& c : cases) {
    SCOPED_TRACE(test::sampleFileName(c.sample));
    auto path = test::sampleMedia(c.sample);
    if (!path) {
      ADD_FAILURE() << "ffmpeg is installed but could not make this sample";
      continue;
    }
    MediaFileProbeReport report = probe(*path);
    EXPECT_EQ(report.path, *path);
    EXPECT_EQ(report.fileName, test::sampleFileName(c.sample));
    EXPECT_EQ(report.fileSizeBytes, fileSize(*path));
    EXPECT_EQ(report.width, c.width);
    EXPECT_EQ(report.height, c.height);
    EXPECT_EQ(report.nominalFrameRate, c.frameRate);
    EXPECT_EQ(report.videoCodecFourCC, c.codec);
    EXPECT_EQ(report.isHDR, c.hdr);
    EXPECT_EQ(report.videoTrackCount, c.videos);
    EXPECT_EQ(report.audioTrackCount, c.audios);
    EXPECT_EQ(report.subtitleTrackCount, c.subtitles);
    EXPECT_EQ(report.audioSampleRateHz, c.sampleRate);
    EXPECT_EQ(report.audioChannelCount, c.channels);
    // Duration and bit rate follow from the container's own duration.
    auto seconds = test::ffprobeDuration(*path);
    if (seconds) {
      // The reported duration is rounded to milliseconds, so 2.0234 would become 2.023. The bit
      // rate below is worked out from the unrounded seconds, since rounding first could shift its
      // last digit.
      EXPECT_EQ(report.durationSeconds, std::round(*seconds * 1000) / 1000);
      EXPECT_EQ(report.estimatedBitrateKbps, expectedKbps(report.fileSizeBytes, *seconds));
    }
  }
}

TEST(MediaFileProbe, GivesNoBitRateWhenTheDurationIsUnknown) {
  TemporaryDirectory folder;
  // A raw H.264 stream has no container to tell its duration.
  std::string stream = folder.file("camera.h264");
  if (!test::runFFmpeg(
          {"-f", "lavfi", "-i", "testsrc=size=16x16:rate=10:duration=1", "-c:v", "libx264", "-f", "h264", stream})) {
    GTEST_SKIP() << "ffmpeg is missing";
  }
  MediaFileProbeReport report = probe(stream);
  EXPECT_EQ(report.durationSeconds, 0);
  // With a duration of 0 there is nothing to divide by, so the bit rate is absent instead of zero
  // or infinite. The picture size and codec are still reported.
  EXPECT_EQ(report.estimatedBitrateKbps, std::nullopt);
  EXPECT_EQ(report.width, 16);
  EXPECT_EQ(report.height, 16);
  EXPECT_EQ(report.videoCodecFourCC, std::optional<std::string>("avc1"));
}

TEST(MediaFileProbe, PassesOnWhatIsNoAudioOrVideoAsTheAssetLayersError) {
  TemporaryDirectory folder;
  struct Case {
    std::string name;
    std::string bytes;
    std::string format;
  };
  // Both are well-formed subtitle files, so the format is recognised and then refused as neither
  // audio nor video. That is why the message can name it.
  const Case cases[] = {
      {"talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n", "srt"},
      {"cues.webvtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n", "webvtt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      probe(folder.write(c.name, c.bytes));
      // Reached only when nothing was thrown; without it a probe that wrongly succeeds would pass
      // unnoticed.
      ADD_FAILURE() << "probed";
    } catch (const platform::MediaAssetError& error) {
      EXPECT_EQ(error.reason(), platform::MediaAssetError::Reason::unsupportedMedia);
      EXPECT_EQ(std::string(error.what()), "The file '" + c.name + "' couldn't be opened as media: its format (" +
                                               c.format + ") is not an audio or video container");
    }
  }
}

TEST(MediaFileProbe, NamesTheStandardizedPathOfAMissingFile) {
  TemporaryDirectory folder;
  struct Case {
    std::string given;
    std::string expected;
  };
  // The folders "a" and "b" are not created here, so the dots have to be resolved in the text of
  // the path and not by asking the file system.
  const Case cases[] = {
      {folder.path() + "/a/../missing.mp4", folder.path() + "/missing.mp4"},
      {folder.path() + "/./b/./gone.mkv", folder.path() + "/b/gone.mkv"},
  };
  for (const Case& c : cases) {
    try {
      probe(c.given);
      ADD_FAILURE() << c.given;
    } catch (const MediaProbeError& error) {
      EXPECT_EQ(error.kind(), MediaProbeError::Kind::fileNotFound);
      EXPECT_EQ(error.path(), c.expected);
      EXPECT_EQ(std::string(error.what()), "Media file not found at '" + c.expected + "'.");
    }
  }
}

TEST(MediaFileProbe, MakesARelativePathAbsolute) {
  TemporaryDirectory folder;
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  std::string saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  try {
    probe("sub/../nothing.mp4");
    ADD_FAILURE();
  } catch (const MediaProbeError& error) {
    // Asks the system for the directory instead of using folder.path(), because the two can differ
    // when a symbolic link is on the way.
    EXPECT_EQ(error.path(), std::filesystem::current_path().string() + "/nothing.mp4");
  }
  std::filesystem::current_path(saved);
}

TEST(MediaFileProbe, PassesTheMediaErrorOnUnchanged) {
  TemporaryDirectory folder;
  struct Case {
    std::string path;
    std::string message;
  };
  // Both paths exist, so the error is the media layer's own and not fileNotFound. The trailing
  // slash must not leave the directory's name empty in the message.
  const Case cases[] = {
      {folder.path() + "/", "The file '" + std::filesystem::path(folder.path()).filename().string() +
                                "' couldn't be opened as media: Is a directory"},
      {folder.write("notes.mp4", "hello\n"),
       "The file 'notes.mp4' couldn't be opened as media: Invalid data found when processing input (moov atom not "
       "found)"},
  };
  for (const Case& c : cases) {
    try {
      probe(c.path);
      ADD_FAILURE() << c.path;
    } catch (const platform::MediaAssetError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(MediaFileProbe, ConvertsFourCharacterCodes) {
  struct Case {
    uint32_t code;
    std::string expected;
  };
  // The highest byte is the first character: 0x61766331 is 61 76 63 31, "avc1". Trimming works
  // only at the ends, so the last row keeps its inner blank, and its zero byte needs the explicit
  // length of 4 because a plain literal would stop there.
  const Case cases[] = {
      {0x61766331, "avc1"},
      {0x68766331, "hvc1"},
      {0x61616320, "aac"},  // a trailing blank is trimmed
      {0x20206176, "av"},   // leading blanks too
      {0x09616209, "ab"},   // and tabs
      {0x20202020, ""},     // nothing but blanks
      {0x61766380, ""},     // a byte of 128 or more gives the empty text
      {0xff766331, ""},
      {0x7f766331,
       "\x7f"
       "vc1"},  // 127 is still ASCII
      {0x61002063, std::string("a\0 c", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(fourCCToString(c.code), c.expected) << std::hex << c.code;
}

TEST(MediaFileProbe, RunsOffTheCallersThreadAndResumesOnIt) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoWithAudioMKV);
  asio::io_context context;
  std::vector<std::future<MediaFileProbeReport>> results;
  for (int i = 0; i < 6; ++i) {
    // Six probes are in flight on one context. The lambda refers to path by reference, which holds
    // because run() finishes them before path goes out of scope.
    results.push_back(asio::co_spawn(
        context,
        [&]() -> asio::awaitable<MediaFileProbeReport> {
          auto caller = std::this_thread::get_id();
          MediaFileProbeReport report = co_await probeMediaFile(platform::Url::fileURL(path));
          // Only this test's thread runs the context, so resuming anywhere else would mean that
          // the coroutine came back on a worker thread, where the caller's state could be touched
          // concurrently.
          EXPECT_EQ(std::this_thread::get_id(), caller);
          co_return report;
        },
        asio::use_future));
  }
  context.run();
  // get() also rethrows, so a probe that failed in its coroutine fails the test here.
  for (auto& result : results) EXPECT_EQ(result.get().audioTrackCount, 1);
}

}  // namespace
}  // namespace strevio
