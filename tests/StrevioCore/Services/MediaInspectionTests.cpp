/*
 * Checks how media files and addresses are turned into a technical record: container label, size
 * in pixels, frame rate, codecs, bit rate, HDR and file size. The early tests hand invented tracks
 * to describeAsset, so edge values can be tried without any media. Later ones have ffmpeg make
 * small files and inspect them from disk, or put a shell script in place of ffprobe and compare
 * both its arguments and the parsed result. The last tests capture frames as PNG from local files
 * and expect web addresses to be refused. Coroutine calls go through await, which blocks until
 * they finish.
 */
#include "StrevioCore/Services/MediaInspection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using MediaInspection::describeAsset;
using MediaInspection::fourCCString;
using test::TemporaryDirectory;

// Packs four characters with the first in the highest byte, so "avc1" becomes 0x61766331. The
// array of 5 counts the closing NUL, so a literal of another length does not compile. The uint8_t
// casts keep a negative char from spreading sign bits over the other bytes.
constexpr uint32_t code(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
         uint32_t(uint8_t(text[3]));
}

// Runs one coroutine to its end on a context of its own. The spawn has to come before run(), which
// returns at once when no work is queued and would leave get() waiting forever. An exception
// thrown in the coroutine comes out of get().
template <typename T>
T await(asio::awaitable<T> work) {
  asio::io_context context;
  auto result = asio::co_spawn(context, std::move(work), asio::use_future);
  context.run();
  return result.get();
}

// Dereferences the parse result unchecked, so pass only text that is known to parse.
platform::Url url(const std::string& text) { return *platform::Url::parse(text); }

TEST(MediaInspection, FourCharacterCodesHaveTheirDisplayNames) {
  struct Case {
    uint32_t code;
    std::string name;
  };
  // "AVC1" shows that the lookup ignores case. A code without a name of its own is trimmed and put
  // in upper case, so " vp9" gives "VP9". Blanks alone, or a byte outside ASCII at either end
  // (0x80, 0xFF), give "MEDIA".
  const Case cases[] = {
      {code("hvc1"), "HEVC"},   {code("hev1"), "HEVC"},          {code("avc1"), "H.264"},
      {code("av01"), "AV1"},    {code("apch"), "ProRes"},        {code("apcn"), "ProRes"},
      {code("apcs"), "ProRes"}, {code("ap4h"), "ProRes"},        {code("aac "), "AAC"},
      {code("alac"), "ALAC"},   {code("flac"), "FLAC"},          {code("fLaC"), "FLAC"},
      {code(".mp3"), "MP3"},    {code("ec-3"), "Dolby Digital"}, {code("ac-3"), "Dolby Digital"},
      {code("AVC1"), "H.264"},  {code("mp4a"), "MP4A"},          {code("Opus"), "OPUS"},
      {code(" vp9"), "VP9"},    {code("    "), "MEDIA"},         {0x80616263u, "MEDIA"},
      {0x616263FFu, "MEDIA"},   {code("lpcm"), "LPCM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fourCCString(c.code), c.name);
  }
}

TEST(MediaInspection, ContainerLabelsComeFromTheExtensionTheSchemeOrStream) {
  struct Case {
    platform::Url address;
    std::string label;
  };
  // An extension wins over the scheme: the m3u8 address is "M3U8" although it is http. Without an
  // extension the scheme is the label, and "stream", which has neither, falls to "STREAM".
  const Case cases[] = {
      {platform::Url::fileURL("/media/film.mkv"), "MKV"},      {platform::Url::fileURL("/media/Clip.Mp4"), "MP4"},
      {url("http://127.0.0.1:8123/abc/stream.m3u8"), "M3U8"},  {url("https://example.com/live/channel"), "HTTPS"},
      {platform::Url::fileURL("/media/no-extension"), "FILE"}, {url("stream"), "STREAM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.absoluteString());
    EXPECT_EQ(MediaInspection::containerLabel(c.address), c.label);
    // The same label has to reach the record even with no duration, tracks or file size.
    EXPECT_EQ(describeAsset(std::nullopt, {}, c.address, std::nullopt).info.container(), c.label);
  }
}

// Leaves estimatedDataRate unset, so a test that uses the track as it comes gets its bit rate from
// file size and duration.
platform::MediaTrack videoTrack(double width, double height) {
  platform::MediaTrack track;
  track.kind = platform::MediaTrackKind::video;
  track.naturalSize = platform::MediaSize{width, height};
  track.formatCode = code("avc1");
  track.mediaSubtype = code("avc1");
  track.nominalFrameRate = 25;
  return track;
}

TEST(MediaInspection, ThePortraitSizeAndTheBitRateFallback) {
  platform::MediaTrack portrait = videoTrack(1920, 1080);
  // A quarter turn: x becomes 1080 - y and y becomes x, so the stored 1920 by 1080 picture is
  // shown as 1080 by 1920.
  portrait.preferredTransform = {0, 1, -1, 0, 1080, 0};
  const auto file = platform::Url::fileURL("/media/portrait.mov");
  // 100,000,000 bytes are 800,000,000 bits; over 800 s that is 1,000,000 bit/s, the 1000 kbit/s
  // expected below.
  auto inspected = describeAsset(800.0, {portrait}, file, 100000000);
  EXPECT_EQ(inspected.width, 1080);
  EXPECT_EQ(inspected.height, 1920);
  EXPECT_EQ(inspected.info.width(), 1080);
  EXPECT_EQ(inspected.info.height(), 1920);
  EXPECT_EQ(inspected.info.estimatedBitrateKbps(), 1000);
  EXPECT_EQ(inspected.info.videoCodec(), "H.264");
  EXPECT_EQ(inspected.info.frameRate(), 25);
  EXPECT_EQ(inspected.duration, 800);
  // The size gives a bit rate only for durations above 1 s, and exactly 1 s is still too short.
  // Just past the limit, 1000 bytes over 1.0001 s are about 7.999 kbit/s, which rounds to 8.
  EXPECT_EQ(describeAsset(1.0, {portrait}, file, 100000000).info.estimatedBitrateKbps(), std::nullopt);
  EXPECT_EQ(describeAsset(1.0001, {portrait}, file, 1000).info.estimatedBitrateKbps(), 8);

  // The track's own data rate wins: 2,345,500 bit/s is 2346 kbit/s, halves away from zero.
  portrait.estimatedDataRate = 2345500;
  EXPECT_EQ(describeAsset(800.0, {portrait}, file, 100000000).info.estimatedBitrateKbps(), 2346);
}

TEST(MediaInspection, SizesAndRatesThatAreNotFiniteOrOutOfRangeAreAbsent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto file = platform::Url::fileURL("/media/odd.mp4");
  struct Case {
    const char* name;
    double width, height, frameRate, dataRate;
    int64_t expectedWidth, expectedHeight;
    double expectedFrameRate;
    std::optional<int64_t> expectedBitrate;  // an absent data rate falls back to 1,000,000 bytes over 8 s: 1000
  };
  // Each row after the first spoils a single value and expects the unrelated ones unchanged. Width
  // and height stand or fall together: one bad side sets both to 0, so no half-known size gets
  // into the record.
  const Case cases[] = {
      {"finite", 640, 360, 30, 500000, 640, 360, 30, 500},
      {"NaN width", nan, 360, 30, 500000, 0, 0, 30, 500},
      {"infinite height", 640, inf, 30, 500000, 0, 0, 30, 500},
      {"width beyond the integer range", 1e300, 360, 30, 500000, 0, 0, 30, 500},
      {"NaN frame rate", 640, 360, nan, 500000, 640, 360, 0, 500},
      {"infinite frame rate", 640, 360, inf, 500000, 640, 360, 0, 500},
      {"NaN data rate", 640, 360, 30, nan, 640, 360, 30, 1000},
      {"infinite data rate", 640, 360, 30, inf, 640, 360, 30, 1000},
      {"data rate beyond the integer range", 640, 360, 30, 1e300, 640, 360, 30, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MediaTrack track = videoTrack(c.width, c.height);
    track.nominalFrameRate = c.frameRate;
    track.estimatedDataRate = c.dataRate;
    auto info = describeAsset(8.0, {track}, file, 1000000).info;
    EXPECT_EQ(info.width(), c.expectedWidth);
    EXPECT_EQ(info.height(), c.expectedHeight);
    EXPECT_EQ(info.frameRate(), c.expectedFrameRate);
    EXPECT_EQ(info.estimatedBitrateKbps(), c.expectedBitrate);
  }
  // The fallback itself: a duration that is not finite; the largest size still converts.
  EXPECT_EQ(MediaInspection::fallbackBitrateKbps(std::numeric_limits<int64_t>::max(), 2.0),
            int64_t(std::round(double(std::numeric_limits<int64_t>::max()) * 8 / 2 / 1000)));
  // Dividing by an infinite duration would give a believable 0, and NaN has no integer value, so
  // both must yield no bit rate at all.
  EXPECT_EQ(MediaInspection::fallbackBitrateKbps(1000, inf), std::nullopt);
  EXPECT_EQ(MediaInspection::fallbackBitrateKbps(1000, nan), std::nullopt);
  // A duration that is NaN or negative is stored as 0.
  EXPECT_EQ(describeAsset(nan, {}, file, 1000).duration, 0);
  EXPECT_EQ(describeAsset(-3.0, {}, file, 1000).duration, 0);
}

// Media made here, inspected through the whole road: the media layer, then the record.
struct Made {
  // Also the output file name, so its extension chooses the container ffmpeg writes and decides
  // which bit rate rule is checked.
  std::string name;
  std::vector<std::string> arguments;  // ffmpeg arguments before the output path
  double duration;
  // Both are 0 when the file has no picture, and so is the frame rate.
  int64_t width, height;
  double frameRate;
  // Empty when the file has no stream of that kind.
  std::optional<std::string> videoCodec, audioCodec;
  std::optional<int64_t> channels;
  bool isHDR;
};

// The test source is endless, so a -t must end it. ffmpeg applies an option to the next file
// named: with picture alone, this -t limits the output, but when tone follows, it limits the tone
// input instead.
std::vector<std::string> picture(const std::string& size, const std::string& rate, const std::string& seconds) {
  return {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + rate, "-t", seconds};
}

// Joins argument lists left to right. The order matters, since ffmpeg reads options by position
// and the output path must come last.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MediaInspection, InspectsMediaMadeWithFFmpeg) {
  // The -t here lands on the output. Cases that should last 1 s therefore add a later "-t 1",
  // which replaces the 2. The sine source is mono, so rows without -ac expect one channel.
  const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2"};
  const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  // Ten bits alone do not make a file HDR: hevc-flac.mkv uses these options and expects false. The
  // pq and hlg rows add the transfer functions smpte2084 and arib-std-b67 and expect true.
  const std::vector<std::string> x265 = {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le"};
  // film.mp4 has 24000/1001, about 23.976 frames per second. The 0.001 tolerance below tells it
  // from a rate rounded to 24.
  const std::vector<Made> cases = {
      {"h264-aac.mp4",
       picture("320x240", "25", "2") + tone + h264 + std::vector<std::string>{"-c:a", "aac", "-ac", "2"}, 2, 320, 240,
       25, "H.264", "AAC", 2, false},
      {"film.mp4", picture("320x240", "24000/1001", "2") + h264, 2, 320, 240, 24000.0 / 1001, "H.264", std::nullopt,
       std::nullopt, false},
      {"hevc-flac.mkv",
       picture("320x240", "25", "1") + tone + x265 +
           std::vector<std::string>{"-x265-params", "log-level=error", "-c:a", "flac", "-ac", "1", "-t", "1"},
       1, 320, 240, 25, "HEVC", "FLAC", 1, false},
      {"flac.mp4",
       picture("320x240", "25", "1") + tone + h264 +
           std::vector<std::string>{"-c:a", "flac", "-strict", "-2", "-t", "1"},
       1, 320, 240, 25, "H.264", "FLAC", 1, false},
      {"mp3.mp4",
       picture("320x240", "25", "1") + tone + h264 +
           std::vector<std::string>{"-c:a", "libmp3lame", "-ac", "2", "-t", "1"},
       1, 320, 240, 25, "H.264", "MP3", 2, false},
      {"mp3.mkv",
       picture("320x240", "25", "1") + tone + h264 + std::vector<std::string>{"-c:a", "libmp3lame", "-t", "1"}, 1, 320,
       240, 25, "H.264", "MP3", 1, false},
      {"ac3.mp4",
       picture("320x240", "25", "1") + tone + h264 + std::vector<std::string>{"-c:a", "ac3", "-ac", "6", "-t", "1"}, 1,
       320, 240, 25, "H.264", "Dolby Digital", 6, false},
      {"ac3.mkv", picture("320x240", "25", "1") + tone + h264 + std::vector<std::string>{"-c:a", "ac3", "-t", "1"}, 1,
       320, 240, 25, "H.264", "Dolby Digital", 1, false},
      {"aac.mkv", picture("320x240", "25", "1") + tone + h264 + std::vector<std::string>{"-c:a", "aac", "-t", "1"}, 1,
       320, 240, 25, "H.264", "AAC", 1, false},
      {"pq.mp4",
       picture("320x240", "25", "1") + x265 +
           std::vector<std::string>{"-x265-params",
                                    "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"},
       1, 320, 240, 25, "HEVC", std::nullopt, std::nullopt, true},
      {"hlg.mkv",
       picture("320x240", "25", "1") + x265 +
           std::vector<std::string>{"-x265-params",
                                    "log-level=error:colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc"},
       1, 320, 240, 25, "HEVC", std::nullopt, std::nullopt, true},
      {"tone.m4a", tone + std::vector<std::string>{"-c:a", "aac", "-ac", "2"}, 2, 0, 0, 0, std::nullopt, "AAC", 2,
       false},
  };
  if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing";
  TemporaryDirectory folder;
  for (const Made& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file(c.name);
    // With ffmpeg present, a file it cannot make counts as a failure, not a skip, and the
    // remaining cases still run.
    if (!test::runFFmpeg(c.arguments + std::vector<std::string>{path})) {
      ADD_FAILURE() << "ffmpeg cannot make " << c.name;
      continue;
    }
    auto inspected = await(MediaInspection::inspectAsset(platform::Url::fileURL(path)));
    const MediaTechnicalInfo& info = inspected.info;
    // The tolerance allows for audio stored in whole codec frames: 1 s at 48,000 Hz is 46.875 AAC
    // frames of 1024 samples, so the file can run slightly over.
    EXPECT_NEAR(inspected.duration, c.duration, 0.1);
    EXPECT_EQ(inspected.width, c.width);
    EXPECT_EQ(inspected.height, c.height);
    EXPECT_NEAR(info.frameRate(), c.frameRate, 0.001);
    EXPECT_EQ(info.videoCodec(), c.videoCodec);
    EXPECT_EQ(info.audioCodec(), c.audioCodec);
    EXPECT_EQ(info.audioChannels(), c.channels);
    EXPECT_EQ(info.isHDR(), c.isHDR);
    EXPECT_EQ(info.fileSizeBytes(), int64_t(test::readFileOrEmpty(path).size()));
    // MP4 tells the track's data rate; elsewhere it follows from the size over more than 1 s.
    EXPECT_EQ(info.estimatedBitrateKbps().has_value(), c.name.ends_with(".mp4") || inspected.duration > 1);
    EXPECT_FALSE(info.isUnsupportedContainer());
  }
}

TEST(MediaInspection, APortraitFileStoredAt1920By1080ReportsItsShownSize) {
  TemporaryDirectory folder;
  const std::string stored = folder.file("stored.mp4");
  const std::string portrait = folder.file("portrait.mp4");
  // The second command needs the first one's file, and || stops before it if the first fails. It
  // copies the stream without encoding, so the stored picture stays 1920 by 1080 and only the
  // rotation can explain the swapped size.
  if (!test::runFFmpeg(picture("1920x1080", "25", "0.2") +
                       std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", stored}) ||
      !test::runFFmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", portrait})) {
    GTEST_SKIP() << "ffmpeg is missing or cannot make the portrait file";
  }
  auto inspected = MediaInspection::inspectAssetNow(platform::Url::fileURL(portrait));
  EXPECT_EQ(inspected.width, 1080);
  EXPECT_EQ(inspected.height, 1920);
  EXPECT_EQ(inspected.info.width(), 1080);
  EXPECT_EQ(inspected.info.height(), 1920);
}

TEST(MediaInspection, WhatCannotBeOpenedTakesTheDefaults) {
  TemporaryDirectory folder;
  // The text is 14 bytes long, the size expected below. Label and size do not depend on opening
  // the file, so they are filled in while the rest keeps its defaults, and nothing is thrown.
  const std::string text = folder.write("notes.mkv", "no media here\n");
  auto inspected = MediaInspection::inspectAssetNow(platform::Url::fileURL(text));
  EXPECT_EQ(inspected.duration, 0);
  EXPECT_EQ(inspected.info, MediaTechnicalInfo("MKV", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               false, 14, false));
  // A web address has no local file to measure, so its size is absent, not 0.
  auto remote = MediaInspection::inspectAssetNow(url("https://example.com/live"));
  EXPECT_EQ(remote.info, MediaTechnicalInfo("HTTPS", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            false, std::nullopt, false));
}

TEST(MediaInspection, FileSizesOfLocalFilesOnly) {
  TemporaryDirectory folder;
  EXPECT_EQ(MediaInspection::fileSizeBytes(platform::Url::fileURL(folder.write("five.bin", "12345"))), 5);
  // A missing file has no size, which is kept apart from a size of 0.
  EXPECT_EQ(MediaInspection::fileSizeBytes(platform::Url::fileURL(folder.file("missing.bin"))), std::nullopt);
  EXPECT_EQ(MediaInspection::fileSizeBytes(url("https://example.com/five.bin")), std::nullopt);
}

// A fake ffprobe written for the test: it records its arguments and prints what the case says.
std::string fakeProbe(const TemporaryDirectory& folder, const std::string& name, const std::string& body) {
  // printf repeats its format for each argument, giving one per line. $0 is the script's own path,
  // so the list lands beside it as the tool path plus ".args". The doubled backslash leaves \n for
  // the shell's printf, while the single ones are real line ends in the script.
  std::string path = folder.write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(MediaInspection, TheFFprobeSummaryFromFakeTools) {
  TemporaryDirectory folder;
  // The content is no real AVI. The label and the 1234 bytes come from the file itself, everything
  // else from what the fake tool prints.
  const std::string media = folder.write("film.avi", std::string(1234, 'x'));
  const auto mediaURL = platform::Url::fileURL(media);
  const MediaTechnicalInfo none("AVI", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, 1234,
                                true);
  struct Case {
    const char* name;
    std::string script;
    std::optional<MediaTechnicalInfo> expected;
  };
  // An empty streams list is a valid answer and gives the bare record, while a missing or
  // malformed list, or a non-zero exit status, gives no result. In the long case the first video
  // stream lacks a codec name and is passed over, so 640 by 480 MPEG4 wins over both it and the
  // later h264. Audio is picked likewise, giving MP3. Sizes such as 1e300 or 2.5 become 0.
  const std::vector<Case> cases = {
      {"exit status 1", "echo '{\"streams\": []}'\nexit 1\n", std::nullopt},
      {"empty list", "echo '{\"streams\": []}'\n", none},
      {"not JSON", "echo 'Input #0, avi'\n", std::nullopt},
      {"a list at the top", "echo '[]'\n", std::nullopt},
      {"no streams", "echo '{\"format\": {}}'\n", std::nullopt},
      {"streams not a list", "echo '{\"streams\": {}}'\n", std::nullopt},
      {"a stream that is no object", "echo '{\"streams\": [1]}'\n", std::nullopt},
      {"the second video stream has the codec",
       "cat <<'E'\n{\"streams\": [{\"codec_type\": \"video\", \"width\": 10, \"height\": 20},"
       " {\"codec_type\": \"audio\"}, {\"codec_name\": \"opus\"},"
       " {\"codec_type\": \"video\", \"codec_name\": \"mpeg4\", \"width\": 640, \"height\": 480},"
       " {\"codec_type\": \"video\", \"codec_name\": \"h264\", \"width\": 1920, \"height\": 1080},"
       " {\"codec_type\": \"audio\", \"codec_name\": \"mp3\", \"channels\": 2},"
       " {\"codec_type\": \"audio\", \"codec_name\": \"aac\"}]}\nE\n",
       MediaTechnicalInfo("AVI", 640, 480, 0, "MPEG4", "MP3", std::nullopt, std::nullopt, false, 1234, true)},
      {"sizes that are no whole numbers in range",
       "cat <<'E'\n{\"streams\": [{\"codec_type\": \"video\", \"width\": 1e300, \"height\": 2.5}]}\nE\n", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round overwrites the same script, and its > empties the argument file first, so the
    // check below sees this round's call alone.
    std::string tool = fakeProbe(folder, "ffprobe", c.script);
    auto result = await(MediaInspection::probeWithFFprobe(platform::Url::fileURL(tool), mediaURL));
    EXPECT_EQ(result, c.expected);
    // The list is compared whole, so an added, dropped or reordered argument fails, and the media
    // path must come last.
    EXPECT_EQ(
        test::readFileOrEmpty(tool + ".args"),
        "-v\nerror\n-show_entries\nstream=codec_type,codec_name,width,height,r_frame_rate\n-of\njson\n" + media + "\n");
  }
  // A tool that does not exist gives no result instead of an exception.
  EXPECT_EQ(MediaInspection::probeWithFFprobeNow(platform::Url::fileURL(folder.file("no-such-ffprobe")), mediaURL),
            std::nullopt);
}

TEST(MediaInspection, RendersTheFrameAtAPositionAsPNG) {
  STREVIO_SAMPLE_OR_SKIP(path, test::SampleMedia::videoOnlyMP4);
  const auto file = platform::Url::fileURL(path);
  std::vector<uint8_t> start = await(MediaInspection::renderFramePNG(file, 0));
  // Must stop the test on failure, because the next line reads eight bytes without checking the
  // length.
  ASSERT_GE(start.size(), 8u);
  // These eight bytes are the fixed signature that opens every PNG file.
  EXPECT_EQ(std::string(start.begin(), start.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A negative position is treated as 0, down to identical bytes. The next check makes sure the
  // position counts at all, as a renderer stuck on the first frame would pass this one.
  EXPECT_EQ(MediaInspection::renderFramePNGNow(file, -0.2), start);
  EXPECT_NE(MediaInspection::renderFramePNGNow(file, 1.0), start);

  TemporaryDirectory folder;
  try {
    MediaInspection::renderFramePNGNow(platform::Url::fileURL(folder.file("gone.mp4")), 1);
    FAIL() << "a missing file rendered";
  } catch (const MediaInspectionError& error) {
    EXPECT_EQ(error.code(), MediaInspectionError::Code::frameCaptureFailed);
    // rfind with position 0 tests for a prefix. The reason after the colon is left open, so its
    // wording may change.
    EXPECT_EQ(std::string(error.what()).rfind("The file 'gone.mp4' couldn't be opened as media: ", 0), 0u);
  }
}

TEST(MediaInspection, AWebAddressIsNeverReadAsTheLocalFileOfItsPath) {
  STREVIO_SAMPLE_OR_SKIP(path, test::SampleMedia::videoOnlyMP4);
  // A stream whose path happens to be that of a local file.
  for (const std::string scheme : {"http://127.0.0.1:8765", "https://example.invalid", "ftp://127.0.0.1"}) {
    SCOPED_TRACE(scheme);
    // The sample's path is joined straight to the host, so the address carries the path of a file
    // that really exists. Code that looked at the path alone would open it and render a frame.
    const std::optional<platform::Url> remote = platform::Url::parse(scheme + path);
    ASSERT_TRUE(remote);
    try {
      MediaInspection::renderFramePNGNow(*remote, 1);
      ADD_FAILURE() << "a web address rendered the local file";
    } catch (const MediaInspectionError& error) {
      EXPECT_EQ(error.code(), MediaInspectionError::Code::frameCaptureFailed);
      // The exact text shows that the address was refused for not being local. A failed attempt to
      // open it would give the "couldn't be opened as media" message instead.
      EXPECT_STREQ(error.what(), "Frames are captured from local files only.");
    }
  }
}

}  // namespace
}  // namespace strevio
