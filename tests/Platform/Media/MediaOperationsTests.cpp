// The media layer's frames, PNG, clips, M4A and PCM, on media made here with ffmpeg -f lavfi.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaClipExporter.h"
#include "Platform/Media/MediaFrameGenerator.h"
#include "Platform/Media/MediaPCMReader.h"
#include "Platform/Media/MediaPNGEncoder.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::TemporaryDirectory;

// 12 s at 25 fps, 320x240: red for 4 s, green for 4 s, blue for 4 s, with a white top-left quarter;
// a keyframe every second; 48 kHz stereo AAC.
struct Fixtures {
  // The files below live in this folder, so it must last as long as the paths are used.
  TemporaryDirectory folder;
  // Each path is set only after ffmpeg has succeeded, so an empty one means the tests that need it
  // are skipped, not failed.
  std::optional<std::string> colours;
  std::optional<std::string> rotated;
  std::optional<std::string> tenSeconds;
  std::optional<std::string> audioOnly;

  Fixtures() {
    // concat puts the colours one after another, and drawbox comes after it, so the white box of
    // 160x120 covers a quarter of every picture. ffmpeg's "green" is (0, 128, 0), not full green,
    // and the expected colours below use that.
    const std::string pattern =
        "color=c=red:s=320x240:r=25:d=4[a];color=c=green:s=320x240:r=25:d=4[b];color=c=blue:s=320x240:r=25:d=4[c];"
        "[a][b][c]concat=n=3,drawbox=x=0:y=0:w=160:h=120:color=white:t=fill";
    std::string path = folder.file("colours.mp4");
    // The sine source has no end of its own; -t stops the file at 12 s. With -g 25 at 25 pictures
    // a second there is a keyframe at least every second.
    if (strevio::test::runFFmpeg({"-f",       "lavfi",     "-i",   pattern,
                                  "-f",       "lavfi",     "-i",   "sine=frequency=440:sample_rate=48000",
                                  "-t",       "12",        "-c:v", "libx264",
                                  "-preset",  "ultrafast", "-g",   "25",
                                  "-pix_fmt", "yuv420p",   "-c:a", "aac",
                                  "-ac",      "2",         path})) {
      colours = path;
    }
    std::string turned = folder.file("rotated.mp4");
    // Made from the first file without encoding again: the stored pictures stay 320x240 and only
    // the display matrix is to differ. Without the first file there is none.
    if (colours && strevio::test::runFFmpeg({"-i", *colours, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned})) {
      rotated = turned;
    }
    std::string ten = folder.file("ten.mp4");
    // Both sources are endless, so -t sets the length. The keyframe at least every second (-g 25)
    // is what the clip test's margin of one second rests on.
    if (strevio::test::runFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=330:sample_rate=44100", "-t", "10", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-g", "25", "-c:a", "aac", ten})) {
      tenSeconds = ten;
    }
    std::string audio = folder.file("tone.mkv");
    // The name matters: the test for files without a picture expects "tone.mkv" in the error text.
    if (strevio::test::runFFmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:a", "flac", audio})) {
      audioOnly = audio;
    }
  }
};

const Fixtures& fixtures() {
  // Made on the first call, so a run of tests that need no fixture never starts ffmpeg.
  static const auto* shared = new Fixtures();  // kept to the end: tests of the process share it
  return *shared;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in the body of a
// test. It expands to an if and a declaration, so it can't be the single statement of another if,
// and the variable lives to the end of the enclosing block.
#define FIXTURE_OR_SKIP(variable, member)                                                  \
  if (!fixtures().member) GTEST_SKIP() << "ffmpeg is missing or cannot make this fixture"; \
  const std::string variable = *fixtures().member

struct Colour {
  int red, green, blue;
};

::testing::AssertionResult near(MediaFrame::Pixel pixel, Colour colour) {
  // The channel that is furthest off decides. Up to 40 is allowed because the video is lossy:
  // green 120 against 128 passes, red against white differs by 255 in two channels and fails.
  // Alpha must be exactly opaque.
  int distance = std::max(
      {std::abs(pixel.red - colour.red), std::abs(pixel.green - colour.green), std::abs(pixel.blue - colour.blue)});
  if (distance <= 40 && pixel.alpha == 255) return ::testing::AssertionSuccess();
  // The casts make the stream print numbers; bytes would come out as characters.
  return ::testing::AssertionFailure() << "pixel (" << int(pixel.red) << ", " << int(pixel.green) << ", "
                                       << int(pixel.blue) << ", " << int(pixel.alpha) << ") is not near (" << colour.red
                                       << ", " << colour.green << ", " << colour.blue << ")";
}

// The PNG decoded back by ffmpeg into RGBA rows, so that the encoder is checked by another decoder.
std::optional<MediaFrame> decodedPNG(const TemporaryDirectory& folder, const std::vector<uint8_t>& png, uint32_t width,
                                     uint32_t height) {
  std::string in = folder.write("frame.png", std::string(png.begin(), png.end()));
  std::string out = folder.file("frame.rgba");
  if (!strevio::test::runFFmpeg({"-i", in, "-f", "rawvideo", "-pix_fmt", "rgba", out})) return std::nullopt;
  std::string bytes = strevio::test::readFileOrEmpty(out);
  // Four bytes a pixel, so 320x240 must give 307200 bytes. The cast comes first so that the
  // product is not worked out in 32 bits. Without this check pixel() could be asked for bytes that
  // are not there.
  if (bytes.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  MediaFrame frame;
  frame.width = width;
  frame.height = height;
  frame.rgba.assign(bytes.begin(), bytes.end());
  return frame;
}

// A missing ffprobe and a failed run both give an empty string, which lines() turns into an empty
// list; the callers compare or check that list, so neither passes unnoticed.
std::string ffprobe(const std::vector<std::string>& arguments) {
  auto program = strevio::test::findProgram("ffprobe");
  if (!program) return {};
  auto result = strevio::test::runProgram(*program, arguments);
  return result.exitCode == 0 ? result.out : std::string();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // Empty lines are dropped, so a trailing line break in ffprobe's output adds no entry.
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

TEST(MediaFrameGenerator, PicturesAtTheStartTheMiddleAndPastTheEndShowThePatternsColours) {
  FIXTURE_OR_SKIP(path, colours);
  TemporaryDirectory scratch;
  struct Case {
    double seconds;
    Colour colour;
    double minimumTime;
    double maximumTime;
  };
  // Pictures are 0.04 s apart. Time 6 falls exactly on picture 150; 5.99 lies between 149 (5.96 s)
  // and 150, so 149 is due; for 30 it is the last one, 299, at 11.96 s. The bounds leave room for
  // rounding but not for a neighbouring picture.
  const Case cases[] = {
      {0, {255, 0, 0}, 0, 0.001},       {6, {0, 128, 0}, 5.999, 6.001},
      {-0.2, {255, 0, 0}, 0, 0.001},     // a negative time is the start
      {30, {0, 0, 255}, 11.9, 12.0},     // past the end: the last picture
      {5.99, {0, 128, 0}, 5.959, 5.99},  // between pictures: the one on screen then
  };
  MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    MediaFrame frame = generator.image(path, c.seconds);
    ASSERT_EQ(frame.width, 320u);
    ASSERT_EQ(frame.height, 240u);
    EXPECT_GE(frame.seconds, c.minimumTime);
    EXPECT_LE(frame.seconds, c.maximumTime);
    auto png = MediaPNGEncoder::encode(frame);
    ASSERT_TRUE(png);
    // Guards the next line, which reads eight bytes from the start.
    ASSERT_GE(png->size(), 8u);
    EXPECT_EQ(std::string(png->begin(), png->begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto decoded = decodedPNG(scratch, *png, frame.width, frame.height);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(near(decoded->pixel(40, 30), {255, 255, 255}));  // the white quarter
    // Lies right of and below the white box, so it shows the colour of the time asked for.
    EXPECT_TRUE(near(decoded->pixel(240, 180), c.colour));
    // Exact, unlike the colour checks: the loss is in the video, and PNG adds none.
    EXPECT_EQ(decoded->rgba, frame.rgba);  // lossless
  }
}

TEST(MediaFrameGenerator, TolerancesLetItStopAtTheKeyframe) {
  FIXTURE_OR_SKIP(path, colours);
  MediaFrameGenerator generator;
  // For 6.5 s this allows anything from 5.75 to 7.25 s, wide enough to take in a keyframe, as they
  // are at most a second apart. The test accepts any picture in that window.
  generator.requestedTimeToleranceBefore = 0.75;
  generator.requestedTimeToleranceAfter = 0.75;
  MediaFrame loose = generator.image(path, 6.5);
  EXPECT_GE(loose.seconds, 5.75);
  EXPECT_LE(loose.seconds, 7.25);
  // With no tolerance the exact picture is due: 6.5 / 0.04 is 162.5, so picture 162, at 6.48 s.
  generator.requestedTimeToleranceBefore = 0;
  generator.requestedTimeToleranceAfter = 0;
  EXPECT_NEAR(generator.image(path, 6.5).seconds, 6.48, 0.001);  // the picture on screen at 6.5 s
}

TEST(MediaFrameGenerator, ScalesToTheBoundAndTurnsAsTheDisplayMatrixSays) {
  FIXTURE_OR_SKIP(path, rotated);
  MediaFrameGenerator generator;
  // The matrix is ignored unless asked for, so the picture comes out as stored, wider than high.
  MediaFrame stored = generator.image(path, 1);
  EXPECT_EQ(stored.width, 320u);
  EXPECT_EQ(stored.height, 240u);

  generator.appliesPreferredTrackTransform = true;
  MediaFrame upright = generator.image(path, 1);
  ASSERT_EQ(upright.width, 240u);
  ASSERT_EQ(upright.height, 320u);
  // rotate=90 is a quarter turn counter-clockwise, as ffmpeg shows it: the white top-left quarter
  // goes to the bottom left.
  EXPECT_TRUE(near(upright.pixel(40, 280), {255, 255, 255}));
  // The turn moves a stored pixel (x, y) to (y, 319 - x). So (40, 40) comes from (279, 40), right
  // of the white box, and (200, 280) from (39, 200), below it. Both are red at one second, while
  // (40, 280) comes from (39, 40), inside the box.
  EXPECT_TRUE(near(upright.pixel(40, 40), {255, 0, 0}));
  EXPECT_TRUE(near(upright.pixel(200, 280), {255, 0, 0}));

  // The height decides: 60 / 320 is 0.1875, and 240 times that is 45. The shape is kept and the
  // box is not filled.
  generator.maximumSize = {60, 60};
  MediaFrame small = generator.image(path, 1);
  EXPECT_EQ(small.width, 45u);
  EXPECT_EQ(small.height, 60u);
}

TEST(MediaFrameGenerator, AudioOnlyFilesHaveNoPicture) {
  FIXTURE_OR_SKIP(path, audioOnly);
  // Caught by hand because the reason and the wording are both checked, which EXPECT_THROW can't
  // do.
  try {
    MediaFrameGenerator().image(path, 0);
    FAIL() << "a picture came from an audio file";
  } catch (const MediaAssetError& error) {
    EXPECT_EQ(error.reason(), MediaAssetError::Reason::noSuitableTrack);
    // The message carries the file's name without its folder.
    EXPECT_EQ(std::string(error.what()), "The file 'tone.mkv' couldn't be processed: it has no video track");
  }
}

TEST(MediaPNGEncoder, RefusesEmptyOrInconsistentPictures) {
  MediaFrame empty;
  EXPECT_FALSE(MediaPNGEncoder::encode(empty));
  MediaFrame short_;
  // Two by two pixels at four bytes each need 16 bytes: 15 are refused and 16 accepted, so the
  // bound is tested from both sides.
  short_.width = 2;
  short_.height = 2;
  short_.rgba.assign(15, 0);
  EXPECT_FALSE(MediaPNGEncoder::encode(short_));
  short_.rgba.assign(16, 0x80);
  EXPECT_TRUE(MediaPNGEncoder::encode(short_));
}

TEST(MediaClipExporter, ATwoSecondClipIsAStreamCopyOfTheSourcesPackets) {
  FIXTURE_OR_SKIP(source, tenSeconds);
  TemporaryDirectory scratch;
  // An existing file at the output path must be replaced, not refused.
  std::string output = scratch.write("clip.mp4", "an older file in the way");
  EXPECT_EQ(MediaClipExporter::exportClip(source, output, 4.5, 6.5), MediaExportFileType::mpeg4);
  auto duration = strevio::test::ffprobeDuration(output);
  ASSERT_TRUE(duration);
  // Copied video can start only at a keyframe, and 4.5 s need not be one, so the length may be off
  // by up to a second.
  EXPECT_GE(*duration, 2.0 - 1.0);  // within one GOP (1 s) of the range
  EXPECT_LE(*duration, 2.0 + 1.0);

  // One hash for each packet, in file order. Equal hashes mean equal bytes, which encoding again
  // would not give.
  auto hashes = [](const std::string& path, const char* stream) {
    return lines(ffprobe({"-v", "error", "-select_streams", stream, "-show_data_hash", "MD5", "-show_entries",
                          "packet=data_hash", "-of", "csv=p=0", path}));
  };
  for (const char* stream : {"v:0", "a:0"}) {
    SCOPED_TRACE(stream);
    std::vector<std::string> original = hashes(source, stream);
    std::vector<std::string> copied = hashes(output, stream);
    // An empty list must stop the test: std::search finds an empty run at once and would report
    // success.
    ASSERT_FALSE(copied.empty());
    // Shorter than the source, so a copy of the whole file doesn't pass as a clip.
    ASSERT_LT(copied.size(), original.size());
    auto start = std::search(original.begin(), original.end(), copied.begin(), copied.end());
    EXPECT_NE(start, original.end()) << "the clip's packets are not a run of the source's packets";
  }
  // The index comes before the media data.
  std::string bytes = strevio::test::readFileOrEmpty(output);
  // If "moov" is missing, find returns the largest possible value and the comparison fails.
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

TEST(MediaClipExporter, StreamsMP4CannotHoldGoToAMovie) {
  FIXTURE_OR_SKIP(source, tenSeconds);
  TemporaryDirectory scratch;
  std::string pcm = scratch.file("pcm.mkv");
  // Matroska can hold PCM beside H.264, so it serves as a source whose sound the exporter won't
  // put into an MP4.
  ASSERT_TRUE(strevio::test::runFFmpeg({"-i", source, "-t", "3", "-c:v", "copy", "-c:a", "pcm_s16le", pcm}));
  std::string output = scratch.file("clip.mov");
  EXPECT_EQ(MediaClipExporter::exportClip(pcm, output, 0, 2), MediaExportFileType::quickTimeMovie);
  // Both names must be unchanged: the sound is carried over as PCM, not turned into AAC to fit.
  EXPECT_EQ(lines(ffprobe({"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", output})),
            (std::vector<std::string>{"h264", "pcm_s16le"}));
}

TEST(MediaClipExporter, AnEmptyOrNonFiniteRangeIsRefusedAndLeavesNoOutput) {
  FIXTURE_OR_SKIP(source, tenSeconds);
  TemporaryDirectory scratch;
  // An empty range, a reversed one and one without a number. Comparisons with NaN are false, so a
  // check for end <= start alone would let the third through.
  for (auto range : {std::pair{3.0, 3.0}, std::pair{4.0, 2.0}, std::pair{std::nan(""), 2.0}}) {
    EXPECT_THROW(MediaClipExporter::exportClip(source, scratch.file("clip.mp4"), range.first, range.second),
                 std::invalid_argument);
  }
  std::string output = scratch.file("late.mp4");
  // This range is well formed but lies past the end of the ten-second source, so the error is
  // about the media, not the argument. It still must leave no file behind.
  EXPECT_THROW(MediaClipExporter::exportClip(source, output, 50, 60), MediaAssetError);
  EXPECT_NE(::access(output.c_str(), F_OK), 0);
}

TEST(MediaClipExporter, TheAudioBecomesAnAACFileFfprobeReads) {
  FIXTURE_OR_SKIP(source, audioOnly);
  TemporaryDirectory scratch;
  std::string whole = scratch.file("whole.m4a");
  MediaClipExporter::exportM4A(source, whole);
  // The source is FLAC, so the sound has been encoded anew. ffprobe prints the fields in its own
  // order, the name before the type, whatever the order asked for.
  EXPECT_EQ(lines(ffprobe({"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0", whole})),
            (std::vector<std::string>{"aac,audio"}));
  // AAC comes in blocks of 1024 samples, about 23 ms at 44.1 kHz, so the length can't be exact. A
  // duration that can't be read counts as 0 and fails.
  EXPECT_NEAR(strevio::test::ffprobeDuration(whole).value_or(0), 3.0, 0.1);

  std::string part = scratch.file("part.m4a");
  MediaClipExporter::exportM4A(source, part, std::pair{1.0, 2.5});
  EXPECT_NEAR(strevio::test::ffprobeDuration(part).value_or(0), 1.5, 0.1);
}

TEST(MediaPCMReader, SixteenKilohertzMonoSamplesForTheWholeDuration) {
  // Pointers to members let one loop take both files: one with sound alone, one with sound beside
  // video. Both are at 44.1 kHz, so the reader has to resample.
  for (auto member : {&Fixtures::audioOnly, &Fixtures::tenSeconds}) {
    if (!(fixtures().*member)) GTEST_SKIP() << "ffmpeg is missing or cannot make this fixture";
    const std::string path = *(fixtures().*member);
    SCOPED_TRACE(path);
    std::vector<uint8_t> pcm = MediaPCMReader::readMono16k(path);
    double duration = strevio::test::ffprobeDuration(path).value_or(0);
    ASSERT_GT(duration, 0);
    // Two bytes a sample: the three-second tone should give about 48000 samples, or 96000 bytes.
    // The margin of 0.05 s is 800 samples.
    double samples = static_cast<double>(pcm.size()) / 2;
    EXPECT_EQ(pcm.size() % 2, 0u);
    EXPECT_NEAR(samples, 16000 * duration, 16000 * 0.05);  // AAC's priming and padding are within 50 ms
    int peak = 0;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
      // The low byte comes first, and the cast brings back the sign: the bytes 18 FC make FC18,
      // which is -1000. abs works on an int, so even -32768 is no trouble.
      peak = std::max(peak, std::abs(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8))));
    }
    EXPECT_GT(peak, 1000);  // the tone is there, little-endian
  }
}

TEST(MediaOperations, RefusedFormatsAndNonRegularFilesFailCleanly) {
  FIXTURE_OR_SKIP(source, tenSeconds);
  TemporaryDirectory scratch;
  // Both lists point at a file that plays, so an error can't come from a broken target; the list
  // itself has to be turned down.
  std::string playlist = scratch.write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + source + "\n");
  std::string concat = scratch.write("list.ffconcat", "ffconcat version 1.0\nfile '" + source + "'\n");
  std::string fifo = scratch.file("pipe.mp4");
  // Nothing ever writes to this pipe, and a plain open for reading would wait for a writer, so the
  // type has to be checked first or the test hangs.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string folder = scratch.file("folder.mp4");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // Carries a media extension, so the content has to decide.
  std::string text = scratch.write("notes.mp4", "just some words, no media at all\n");
  using Reason = MediaAssetError::Reason;
  struct Case {
    std::string path;
    // More than one reason may be acceptable, as for the concat list.
    std::vector<Reason> reasons;
  };
  const Case cases[] = {
      {playlist, {Reason::refusedFormat}}, {concat, {Reason::refusedFormat, Reason::unsupportedMedia}},
      {fifo, {Reason::notARegularFile}},   {folder, {Reason::notARegularFile}},
      {text, {Reason::unsupportedMedia}},  {scratch.file("missing.mp4"), {Reason::unreadable}},
  };
  std::string output = scratch.file("out.mp4");
  // Wrapped into one signature so that every operation meets every case, 24 pairs in all. Only the
  // clip and the M4A export write to the output; the other two return their result, which is
  // dropped here.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> operations = {
      {"frame", [](const std::string& path) { MediaFrameGenerator().image(path, 1); }},
      {"clip", [&](const std::string& path) { MediaClipExporter::exportClip(path, output, 0, 1); }},
      {"m4a", [&](const std::string& path) { MediaClipExporter::exportM4A(path, output); }},
      {"pcm", [](const std::string& path) { MediaPCMReader::readMono16k(path); }},
  };
  for (const auto& [name, operation] : operations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.path);
      try {
        operation(c.path);
        // Records the failure and goes on, so the remaining pairs are still tried. An exception of
        // another type is not caught below and fails the test.
        ADD_FAILURE() << "no error";
      } catch (const MediaAssetError& error) {
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), error.reason()), c.reasons.end()) << error.what();
      }
      // Checked after each pair: a failed export must leave nothing, and a leftover would also
      // spoil the check for the pairs that follow.
      EXPECT_NE(::access(output.c_str(), F_OK), 0);
    }
  }
}

}  // namespace
}  // namespace platform
