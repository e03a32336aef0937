/*
 * Opens media files through MediaAsset and checks either the description that comes back or the
 * reason, path and text of the MediaAssetError. Most inputs are made by ffmpeg at run time, the
 * others are written by hand into a temporary folder. Further tests cover how the loadable media
 * module is found, what happens when it is missing or wrong, and use from several threads. The
 * module choice and the terminal descriptors belong to the whole process, so the helpers that
 * change them also put them back.
 */
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaModule.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::SampleMedia;
using strevio::test::TemporaryDirectory;

// The parameter accepts exactly four characters and the terminating zero; other lengths do not
// compile. The first character ends up in the top byte, so "avc1" is 0x61766331. Going through
// uint8_t keeps a character above 0x7f from being sign-extended over the others.
constexpr uint32_t fourCC(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
         uint32_t(uint8_t(text[3]));
}

// The case tables and countTracks fill this by position, so {1, 1, 3, 0} means one video, one
// audio and three subtitle tracks. Reordering the fields would silently change what the rows
// expect.
struct TrackCounts {
  std::size_t video = 0;
  std::size_t audio = 0;
  std::size_t subtitle = 0;
  std::size_t other = 0;
};

TrackCounts countTracks(const MediaAsset& asset) {
  return {asset.tracks(MediaTrackKind::video).size(), asset.tracks(MediaTrackKind::audio).size(),
          asset.tracks(MediaTrackKind::subtitle).size(), asset.tracks(MediaTrackKind::other).size()};
}

TEST(MediaAsset, DescribesTheTracksOfGeneratedSamples) {
  // Rows without a video track carry nullopt and a rate of 0, and rows without audio carry
  // nullopt. Those values are placeholders: the checks below run only for the kinds that a row
  // counts.
  struct Case {
    SampleMedia sample;
    std::string formatName;
    TrackCounts counts;
    std::optional<uint32_t> videoCode;
    double frameRate;
    std::optional<MediaAudioFormat> audio;
    double duration;
  };
  const MediaAudioFormat stereo48k{48000, 2};
  const MediaAudioFormat stereo44k{44100, 2};
  const Case cases[] = {
      {SampleMedia::videoWithAudioMP4, "mov,mp4,m4a,3gp,3g2,mj2", {1, 1, 0, 0}, fourCC("avc1"), 25, stereo48k, 2.0},
      // Matroska stores no four-character code; the MP4 family's code for H.264 stands in.
      {SampleMedia::videoWithAudioMKV, "matroska,webm", {1, 1, 0, 0}, fourCC("avc1"), 25, stereo48k, 2.0},
      {SampleMedia::videoOnlyMP4, "mov,mp4,m4a,3gp,3g2,mj2", {1, 0, 0, 0}, fourCC("avc1"), 25, std::nullopt, 2.0},
      {SampleMedia::audioOnlyM4A, "mov,mp4,m4a,3gp,3g2,mj2", {0, 1, 0, 0}, std::nullopt, 0, stereo44k, 3.0},
      {SampleMedia::filmRateMP4,
       "mov,mp4,m4a,3gp,3g2,mj2",
       {1, 0, 0, 0},
       fourCC("avc1"),
       24000.0 / 1001,
       std::nullopt,
       2.0},
      {SampleMedia::subtitlesMKV, "matroska,webm", {1, 1, 3, 0}, fourCC("avc1"), 25, stereo48k, 2.0},
      // Cover art is a picture, not a video track.
      {SampleMedia::coverArtMP4, "mov,mp4,m4a,3gp,3g2,mj2", {0, 1, 0, 1}, std::nullopt, 0, stereo44k, 3.0},
  };
  // Skipping here keeps a machine without ffmpeg from failing, while a sample that cannot be made
  // although ffmpeg exists counts as a failure in the loop.
  if (!strevio::test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: none of the samples can be made";
  for (const Case& c : cases) {
    SCOPED_TRACE(strevio::test::sampleFileName(c.sample));
    auto path = strevio::test::sampleMedia(c.sample);
    if (!path) {
      ADD_FAILURE() << "ffmpeg is installed but could not make this sample";
      // Moving on lets the remaining samples still be checked.
      continue;
    }
    MediaAsset asset = MediaAsset::open(*path);
    EXPECT_EQ(asset.path(), *path);
    EXPECT_EQ(asset.formatName(), c.formatName);
    // The next line dereferences the duration, so a missing one has to end the test here.
    ASSERT_TRUE(asset.durationSeconds().has_value());
    // The tolerance is a little more than one frame at 25 frames per second, which lasts 0.04 s.
    EXPECT_NEAR(*asset.durationSeconds(), c.duration, 0.05);
    TrackCounts counts = countTracks(asset);
    EXPECT_EQ(counts.video, c.counts.video);
    EXPECT_EQ(counts.audio, c.counts.audio);
    EXPECT_EQ(counts.subtitle, c.counts.subtitle);
    EXPECT_EQ(counts.other, c.counts.other);
    if (c.counts.video > 0) {
      MediaTrack video = asset.tracks(MediaTrackKind::video).front();
      EXPECT_EQ(video.formatCode, c.videoCode);
      EXPECT_EQ(video.naturalSize, (MediaSize{320, 240}));
      // A default transform is the identity, so an unrotated sample must report exactly that.
      EXPECT_EQ(video.preferredTransform, MediaTransform{});
      // So tight a bound tells 24000/1001 from the rounded 23.976, which lies about 0.000024 below
      // it.
      EXPECT_NEAR(video.nominalFrameRate, c.frameRate, 1e-9);
      EXPECT_FALSE(video.containsHDRVideo);
    }
    if (c.counts.audio > 0) {
      MediaTrack audio = asset.tracks(MediaTrackKind::audio).front();
      EXPECT_EQ(audio.audioFormat, c.audio);
      EXPECT_EQ(audio.formatCode, fourCC("mp4a"));
    }
  }
}

TEST(MediaAsset, KeepsTracksInFileOrder) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::subtitlesMKV);
  MediaAsset asset = MediaAsset::open(path);
  // The loop below indexes five tracks, so a different count must stop the test first.
  ASSERT_EQ(asset.tracks().size(), 5u);
  // The full list is compared here because asking for one kind at a time cannot show how the kinds
  // follow one another.
  const MediaTrackKind expected[] = {MediaTrackKind::video, MediaTrackKind::audio, MediaTrackKind::subtitle,
                                     MediaTrackKind::subtitle, MediaTrackKind::subtitle};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(asset.tracks()[i].kind, expected[i]) << i;
}

TEST(MediaAsset, GivesTheDisplayMatrixOfARotatedVideo) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::rotatedMP4);
  // The track is copied out within this statement, before the temporary asset is destroyed.
  MediaTrack video = MediaAsset::open(path).tracks(MediaTrackKind::video).front();
  ASSERT_EQ(video.naturalSize, (MediaSize{320, 240}));
  // A quarter turn swaps the sides, 320x240 to 240x320. One side comes out negative, and which one
  // depends on the direction, so the checks compare magnitudes. The natural size itself stays as
  // stored.
  MediaSize shown = video.preferredTransform.apply(*video.naturalSize);
  EXPECT_DOUBLE_EQ(std::fabs(shown.width), 240);
  EXPECT_DOUBLE_EQ(std::fabs(shown.height), 320);
  EXPECT_DOUBLE_EQ(video.preferredTransform.a, 0);
  EXPECT_DOUBLE_EQ(video.preferredTransform.d, 0);
  EXPECT_DOUBLE_EQ(std::fabs(video.preferredTransform.b), 1);
  EXPECT_DOUBLE_EQ(std::fabs(video.preferredTransform.c), 1);
}

TEST(MediaAsset, ReadsThePQTransferFromTheHevcStream) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::hdrHevcMP4);
  MediaAsset asset = MediaAsset::open(path);
  ASSERT_EQ(asset.tracks(MediaTrackKind::video).size(), 1u);
  MediaTrack video = asset.tracks(MediaTrackKind::video).front();
  // FFmpeg's name for the PQ curve is smpte2084. The HDR flag is checked beside it, since callers
  // can read either one.
  EXPECT_EQ(video.transferFunction, std::optional<std::string>("smpte2084"));
  EXPECT_TRUE(video.containsHDRVideo);
  // The MP4 muxer stores the code it wrote for HEVC.
  EXPECT_EQ(video.formatCode, fourCC("hev1"));
}

TEST(MediaAsset, AppliesATransformToASize) {
  struct Case {
    MediaTransform transform;
    MediaSize expected;
  };
  // Width is a * w + c * h and height is b * w + d * h; the last two numbers, the translation,
  // play no part. With {0, 1, -1, 0, 1080, 0} a size of 1920x1080 gives -1080 and 1920. Signs are
  // kept, so a caller that needs plain lengths has to take the magnitude.
  const Case cases[] = {
      {{}, {1920, 1080}},
      {{0, 1, -1, 0, 1080, 0}, {-1080, 1920}},
      {{-1, 0, 0, -1, 1920, 1080}, {-1920, -1080}},
      {{2, 0, 0, 0.5, 7, 9}, {3840, 540}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.transform.apply({1920, 1080}), c.expected);
}

// Files the probe must refuse without hanging, crashing or reading anything else.
TEST(MediaAsset, RefusesWhatIsNoMediaFileItCanInspect) {
  // The picture and the truncated sample are rows of the table like the others: without them it tests less.
  if (!strevio::test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: two rows cannot be made";
  TemporaryDirectory folder;
  // Opening a FIFO for reading normally blocks until a writer appears. A probe that opened the
  // path without allowing for that would hang on this row.
  std::string fifo = folder.file("pipe.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string png = folder.file("picture.png");
  // One frame is enough. The bytes are used again below under a name that contains a number
  // pattern.
  ASSERT_TRUE(strevio::test::runFFmpeg({"-f", "lavfi", "-i", "color=blue:size=16x16", "-frames:v", "1", png}));
  auto truncated = strevio::test::sampleMedia(SampleMedia::truncatedMP4);
  ASSERT_TRUE(truncated.has_value()) << "ffmpeg is installed but could not make the truncated sample";

  struct Case {
    std::string path;
    MediaAssetError::Reason reason;
    std::string message;  // empty: only the prefix is checked
  };
  // The message quotes just the last component of the path, while error.path() must return the
  // whole of it. Rows with the reason refusedFormat are recognised formats that point elsewhere,
  // which differs from unsupportedMedia, where nothing usable was recognised.
  std::vector<Case> cases = {
      {folder.file("missing.mp4"), MediaAssetError::Reason::unreadable,
       "The file 'missing.mp4' couldn't be opened as media: No such file or directory"},
      {folder.path(), MediaAssetError::Reason::notARegularFile,
       "The file '" + folder.path().substr(folder.path().rfind('/') + 1) +
           "' couldn't be opened as media: Is a directory"},
      {fifo, MediaAssetError::Reason::notARegularFile,
       "The file 'pipe.mp4' couldn't be opened as media: Not a regular file"},
      {"/dev/null", MediaAssetError::Reason::notARegularFile,
       "The file 'null' couldn't be opened as media: Not a regular file"},
      {folder.write("empty.mp4", ""), MediaAssetError::Reason::unsupportedMedia, ""},
      {folder.write("notes.mp4", "These are my notes, not a video.\n"), MediaAssetError::Reason::unsupportedMedia, ""},
      {folder.write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nsegment0.ts\n#EXT-X-ENDLIST\n"),
       MediaAssetError::Reason::refusedFormat,
       "The file 'list.m3u8' couldn't be opened as media: its format (hls) refers to other files or addresses and is "
       "not inspected"},
      {folder.write("master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nhttp://127.0.0.1:9/low.m3u8\n"),
       MediaAssetError::Reason::refusedFormat, ""},
      {folder.write("list.ffconcat", "ffconcat version 1.0\nfile 'other.mp4'\n"),
       MediaAssetError::Reason::refusedFormat,
       "The file 'list.ffconcat' couldn't be opened as media: its format (concat) refers to other files or addresses "
       "and is not inspected"},
      // A VobSub index names the subtitle picture file beside it.
      {folder.write("movie.idx",
                    "# VobSub index file, v7 (do not modify this line!)\nsize: 720x480\nid: en, index: 0\n"
                    "timestamp: 00:00:01:000, filepos: 000000000\n"),
       MediaAssetError::Reason::refusedFormat,
       "The file 'movie.idx' couldn't be opened as media: its format (vobsub) refers to other files or addresses "
       "and is not inspected"},
      {folder.write("manifest.mpd",
                    "<?xml version=\"1.0\"?>\n"
                    "<MPD type=\"static\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
                    "<Period><AdaptationSet><Representation id=\"1\"><BaseURL>http://127.0.0.1:9/v.mp4</BaseURL>\n"
                    "</Representation></AdaptationSet></Period></MPD>\n"),
       MediaAssetError::Reason::refusedFormat,
       "The file 'manifest.mpd' couldn't be opened as media: its format (dash) refers to other files or addresses "
       "and is not inspected"},
      // An SDP description would make the demuxer listen on the addresses it names.
      {folder.write("stream.sdp",
                    "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=test\nc=IN IP4 127.0.0.1\nt=0 0\n"
                    "m=video 5004 RTP/AVP 96\na=rtpmap:96 H264/90000\n"),
       MediaAssetError::Reason::refusedFormat, ""},
  };
  // A name with a frame-number pattern would open a whole image sequence.
  std::string sequence = folder.write("frame%03d.png", strevio::test::readFileOrEmpty(png));
  cases.push_back({sequence, MediaAssetError::Reason::refusedFormat,
                   "The file 'frame%03d.png' couldn't be opened as media: its format (image2) refers to other files "
                   "or addresses and is not inspected"});
  // The words in brackets come from FFmpeg's log, not from its error code. The error is expected
  // to carry them, since the code alone says only that the data is invalid.
  cases.push_back({*truncated, MediaAssetError::Reason::unsupportedMedia,
                   "The file 'truncated.mp4' couldn't be opened as media: Invalid data found when processing input "
                   "(moov atom not found)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      // The result is dropped, as reaching the next line is already the failure. An exception of
      // another type is not caught here and fails the test as well.
      MediaAsset::open(c.path);
      ADD_FAILURE() << "opened";
    } catch (const MediaAssetError& error) {
      EXPECT_EQ(error.reason(), c.reason);
      EXPECT_EQ(error.path(), c.path);
      std::string message = error.what();
      if (!c.message.empty()) {
        EXPECT_EQ(message, c.message);
      } else {
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test that does not search the rest of the text.
        EXPECT_EQ(message.rfind("The file '", 0), 0u) << message;
        EXPECT_NE(message.find("' couldn't be opened as media: "), std::string::npos) << message;
      }
    }
  }
}

// Only audio and video containers are media: a picture or a subtitle file that FFmpeg could read is not.
TEST(MediaAsset, OpensAudioAndVideoContainersOnly) {
  if (!strevio::test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: no row can be made";
  TemporaryDirectory folder;
  // Half a second from FFmpeg's built-in generators keeps the many encodings below quick and needs
  // no input file.
  const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.5"};
  const std::vector<std::string> audio = {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=0.5"};
  // The input and encoding lists are spliced into one ffmpeg command line. A row with an empty
  // formatName must be refused, and its firstTrack is then not looked at.
  struct Case {
    std::string name;
    std::vector<std::string> input;
    std::vector<std::string> encoding;
    std::string formatName;  // empty: refused
    MediaTrackKind firstTrack = MediaTrackKind::video;
  };
  // ffmpeg converts this one cue into the two other subtitle formats, so those rows hold real
  // content and are refused for their kind, not for being broken.
  const std::string cue = folder.write("cue.srt", "1\n00:00:00,000 --> 00:00:00,400\nHello\n");
  // The extension selects the output format except where -f names it, as for vob and the raw H.264
  // and HEVC streams. The H.263 row sets its own size because that codec allows only a few picture
  // sizes, and 64x48 is not among them.
  const Case cases[] = {
      {"clip.wav", audio, {"-c:a", "pcm_s16le"}, "wav", MediaTrackKind::audio},
      {"clip.mp3", audio, {"-c:a", "libmp3lame"}, "mp3", MediaTrackKind::audio},
      {"clip.flac", audio, {"-c:a", "flac"}, "flac", MediaTrackKind::audio},
      {"clip.ogg", audio, {"-c:a", "libvorbis"}, "ogg", MediaTrackKind::audio},
      {"clip.aiff", audio, {"-c:a", "pcm_s16be"}, "aiff", MediaTrackKind::audio},
      {"clip.aac", audio, {"-c:a", "aac"}, "aac", MediaTrackKind::audio},
      {"clip.ac3", audio, {"-c:a", "ac3"}, "ac3", MediaTrackKind::audio},
      {"clip.caf", audio, {"-c:a", "pcm_s16le"}, "caf", MediaTrackKind::audio},
      {"clip.wma", audio, {"-c:a", "wmav2"}, "asf", MediaTrackKind::audio},
      {"clip.avi", video, {"-c:v", "mpeg4"}, "avi", MediaTrackKind::video},
      {"clip.ts", video, {"-c:v", "mpeg2video"}, "mpegts", MediaTrackKind::video},
      {"clip.mpg", video, {"-c:v", "mpeg2video", "-f", "vob"}, "mpeg", MediaTrackKind::video},
      {"clip.flv", video, {"-c:v", "flv"}, "flv", MediaTrackKind::video},
      {"clip.3gp", video, {"-c:v", "h263", "-s", "176x144"}, "mov,mp4,m4a,3gp,3g2,mj2", MediaTrackKind::video},
      {"clip.webm", video, {"-c:v", "libvpx"}, "matroska,webm", MediaTrackKind::video},
      {"clip.h264", video, {"-c:v", "libx264", "-f", "h264"}, "h264", MediaTrackKind::video},
      {"clip.hevc", video, {"-c:v", "libx265", "-f", "hevc"}, "hevc", MediaTrackKind::video},
      {"still.png", video, {"-frames:v", "1"}, ""},
      {"still.jpg", video, {"-frames:v", "1"}, ""},
      {"cues.vtt", {"-i", cue}, {}, ""},
      {"cues.ass", {"-i", cue}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.input;
    // ffmpeg applies options to the next file named, so the encoding has to stand after the input
    // and before the output path. The wav row ends as the sine input, -c:a pcm_s16le, then
    // clip.wav.
    arguments.insert(arguments.end(), c.encoding.begin(), c.encoding.end());
    arguments.push_back(folder.file(c.name));
    if (!strevio::test::runFFmpeg(arguments)) {
      ADD_FAILURE() << "ffmpeg is installed but could not make this row";
      continue;
    }
    if (c.formatName.empty()) {
      try {
        MediaAsset::open(folder.file(c.name));
        ADD_FAILURE() << "opened";
      } catch (const MediaAssetError& error) {
        EXPECT_EQ(error.reason(), MediaAssetError::Reason::unsupportedMedia);
        std::string message = error.what();
        // The prefix stops at the bracket because the table does not say under which format name
        // FFmpeg reports a picture or subtitle file.
        EXPECT_EQ(message.rfind("The file '" + c.name + "' couldn't be opened as media: its format (", 0), 0u)
            << message;
        EXPECT_NE(message.find(") is not an audio or video container"), std::string::npos) << message;
      }
      continue;
    }
    MediaAsset asset = MediaAsset::open(folder.file(c.name));
    EXPECT_EQ(asset.formatName(), c.formatName);
    // Calling front() on an empty list is undefined, so this has to end the test instead of only
    // recording a failure.
    ASSERT_FALSE(asset.tracks().empty());
    EXPECT_EQ(asset.tracks().front().kind, c.firstTrack);
  }
}

// How many bytes this process has read through system calls so far, when Linux tells.
std::optional<uint64_t> bytesReadByProcess() {
  // The rchar line counts bytes handed over by read calls, including those served from the page
  // cache. That suits a sparse file, which may cause no disk traffic at all.
  std::string io = strevio::test::readFileOrEmpty("/proc/self/io");
  std::size_t at = io.find("rchar: ");
  if (at == std::string::npos) return std::nullopt;
  // The label is 7 characters long, and stoull stops at the line end after the digits.
  return std::stoull(io.substr(at + 7));
}

// A preallocated download is all zeros; raw-stream demuxers find no frame in it and would read it whole.
TEST(MediaAsset, StopsReadingAZeroFilledFileAtTheBudget) {
  TemporaryDirectory folder;
  // One GiB is far above the budget, so reading the whole file could not be mistaken for stopping
  // early.
  constexpr off_t kSize = off_t{1} << 30;
  // The content is the same each time; only the name changes, and with it the extension that
  // FFmpeg can use as a hint when it picks a demuxer.
  for (const char* name : {"zeros.h264", "zeros.hevc", "zeros.mp3", "zeros.ac3", "zeros.dts", "zeros.m4v"}) {
    SCOPED_TRACE(name);
    std::string path = folder.file(name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Growing an empty file this way leaves a hole that reads back as zeros.
    ASSERT_EQ(::ftruncate(fd, kSize), 0);  // sparse: it costs no disk
    ::close(fd);
    // Taken right before the open, so that earlier reads by this process are not charged to it.
    std::optional<uint64_t> before = bytesReadByProcess();
    try {
      MediaAsset::open(path);
      ADD_FAILURE() << "opened";
    } catch (const MediaAssetError& error) {
      // Running out of budget is reported as unreadable, not as unsupportedMedia: the file was not
      // read far enough to tell what it is.
      EXPECT_EQ(error.reason(), MediaAssetError::Reason::unreadable) << error.what();
      // On a heavily loaded machine the five seconds may run out before the 64 MiB do.
      const std::string prefix =
          "The file '" + std::string(name) + "' couldn't be opened as media: no media description was found within ";
      EXPECT_THAT(std::string(error.what()),
                  testing::AnyOf(prefix + "the first 64 MiB", prefix + "5 seconds of reading"));
    }
    std::optional<uint64_t> after = bytesReadByProcess();
    if (before && after) {
      // This allows 16 MiB over the 64 MiB budget, for reads such as loading the module or the
      // counter file itself. Where the counter is not available, only the error is checked.
      EXPECT_LT(*after - *before, uint64_t{80} << 20);
    }
    ::unlink(path.c_str());
  }
}

// The module is looked for beside the executable and in an installed prefix, and nowhere an input names.
TEST(MediaModuleLocations, FollowTheExecutable) {
  struct Case {
    std::string executable;
    std::vector<std::string> expected;
  };
  // There are two candidates in a fixed order: the executable's own folder, then lib/strevio under
  // that folder's parent. For /strevio the folder is the root, which serves as its own parent. A
  // name without a slash gives no candidates, so the working directory is not searched.
  const Case cases[] = {
      {"/opt/strevio/bin/strevio", {"/opt/strevio/bin/strevio-media.so", "/opt/strevio/lib/strevio/strevio-media.so"}},
      {"/usr/local/bin/strevio", {"/usr/local/bin/strevio-media.so", "/usr/local/lib/strevio/strevio-media.so"}},
      {"/strevio", {"/strevio-media.so", "/lib/strevio/strevio-media.so"}},
      {"strevio", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MediaModule::candidateLocations(c.executable), c.expected) << c.executable;
}

TEST(MediaModuleLocations, FindTheModuleOfTheBuildFolderFromATestProgram) {
  // The kernel resolves this link to the running test program, whatever name or working directory
  // it was started with.
  std::vector<std::string> candidates =
      MediaModule::candidateLocations(std::filesystem::read_symlink("/proc/self/exe"));
  std::size_t found = 0;
  for (const std::string& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate)) ++found;
  }
  // One hit is enough, because a build folder need not have the layout of an installed prefix.
  EXPECT_GE(found, 1u) << ::testing::PrintToString(candidates);
}

// Points the loader at another file for the test and back to the real module afterwards.
class ModuleOverride {
 public:
  // The choice is shared by the whole process, so two overrides must not be alive at once: the
  // first one destroyed would also end the other.
  explicit ModuleOverride(const std::string& path) { MediaModule::useModuleAt(path); }
  ~ModuleOverride() { MediaModule::useDefaultLocations(); }
  // The destructor of a copy would switch back to the default locations while the original was
  // still in use.
  ModuleOverride(const ModuleOverride&) = delete;
  ModuleOverride& operator=(const ModuleOverride&) = delete;
};

// A library the process already has and that is certainly no media module.
std::string loadedCLibrary() {
  std::string maps = strevio::test::readFileOrEmpty("/proc/self/maps");
  // Each line of the map ends with the path of the mapped file. A process without this library
  // yields an empty string, which the caller reports.
  std::size_t at = maps.find("/libc.so.6");
  if (at == std::string::npos) return {};
  // The path begins after the last space before the match, and the name with its slash is 10
  // characters long. A line ending in " /usr/lib/libc.so.6" thus gives /usr/lib/libc.so.6.
  std::size_t start = maps.rfind(' ', at) + 1;
  return maps.substr(start, at + 10 - start);
}

TEST(MediaModule, AMissingOrUnusableModuleIsAClearFailureNamingIt) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoWithAudioMP4);
  TemporaryDirectory folder;
  struct Case {
    std::string module;
    std::string cause;
  };
  // The rows fail at successive steps: no file at the path, a file the loader rejects, and below a
  // real library that loads but lacks the entry point. The second cause ends at the colon because
  // the loader's own words follow it.
  std::vector<Case> cases = {
      {folder.file("strevio-media.so"),
       "the media module strevio-media.so is missing (looked for " + folder.file("strevio-media.so") + ")"},
      {folder.write("garbage.so", "not a shared object\n"),
       "the media module " + folder.file("garbage.so") + " could not be loaded: "},
  };
  if (std::string libc = loadedCLibrary(); !libc.empty()) {
    cases.push_back({libc, "the media module " + libc +
                               " has no entry point strevio_media_table_v2 (it belongs to another version)"});
  } else {
    ADD_FAILURE() << "the C library is not among this process's mappings";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // Lives for one row. Its destructor runs before the next row begins, and after the last row it
    // leaves the default locations for the check at the end.
    ModuleOverride override(c.module);
    for (int attempt = 0; attempt < 2; ++attempt) {  // the outcome is kept, and stays a clean failure
      try {
        MediaAsset::open(path);
        ADD_FAILURE() << "opened";
      } catch (const MediaAssetError& error) {
        EXPECT_EQ(error.reason(), MediaAssetError::Reason::moduleUnavailable);
        // Compared as a prefix, so that the loader's text may follow. The media file is named
        // first and the module after it, which shows that the fault lies not with the file.
        EXPECT_EQ(
            std::string(error.what()).rfind("The file 'video-audio.mp4' couldn't be opened as media: " + c.cause, 0),
            0u)
            << error.what();
      }
    }
  }
  // Back to the real module.
  EXPECT_EQ(MediaAsset::open(path).tracks().size(), 2u);
}

// Runs the function with standard output and standard error sent to a file; returns what was written.
template <typename F>
std::string capturedTerminalOutput(const TemporaryDirectory& folder, F function) {
  // Text already buffered has to reach the real terminal now, or it would land in the capture and
  // look like output of the function.
  std::fflush(stdout);
  std::fflush(stderr);
  std::string capture = folder.file("terminal.txt");
  int sink = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // These duplicates are the only way back to the original streams once descriptors 1 and 2 are
  // replaced.
  int savedOut = dup(1);
  int savedErr = dup(2);
  // Redirecting the descriptors, not the C++ streams, also catches what a C library writes
  // directly to standard error.
  dup2(sink, 1);
  dup2(sink, 2);
  // The function must not let an exception out: the restoring calls below are plain statements and
  // would be passed over.
  function();
  // Flushed while the descriptors still point at the file; later, buffered output would escape to
  // the terminal and go unnoticed.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  ::close(sink);
  return strevio::test::readFileOrEmpty(capture);
}

TEST(MediaAsset, KeepsFFmpegsLogOffTheTerminal) {
  TemporaryDirectory folder;
  // The second file is 3760 bytes of 0x47, the sync byte of an MPEG transport stream, in the
  // length of 20 packets of 188 bytes. It looks like a stream at every packet boundary yet holds
  // no usable one.
  std::vector<std::string> paths = {folder.write("notes.mp4", "not media\n"),
                                    folder.write("junk.ts", std::string(188 * 20, '\x47'))};
  if (auto truncated = strevio::test::sampleMedia(SampleMedia::truncatedMP4)) paths.push_back(*truncated);
  if (auto video = strevio::test::sampleMedia(SampleMedia::videoWithAudioMKV)) {
    // A damaged middle makes the demuxer complain while it reads.
    std::string bytes = strevio::test::readFileOrEmpty(*video);
    // Overwrites every seventh byte of the second quarter and leaves the start intact, so the file
    // is still recognised. In a file of 7000 bytes that changes 250, from offset 1750 up to 3500.
    for (std::size_t i = bytes.size() / 4; i < bytes.size() / 2; i += 7) bytes[i] = '\xff';
    paths.push_back(folder.write("damaged.mkv", bytes));
  }
  std::string output = capturedTerminalOutput(folder, [&] {
    for (const auto& path : paths) {
      // Opening may succeed or be refused, and both are accepted. Only what was printed meanwhile
      // is judged.
      try {
        MediaAsset::open(path);
      } catch (const MediaAssetError&) {
      }
    }
  });
  EXPECT_EQ(output, "");
}

TEST(MediaAsset, CanBeOpenedFromSeveralThreadsAtOnce) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::videoWithAudioMKV);
  std::vector<std::thread> threads;
  // The threads only count, and the comparison is made once at the end. The counter is atomic
  // because all of them raise it.
  std::atomic<int> described{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) {
        if (MediaAsset::open(path).tracks().size() == 2) ++described;
      }
    });
  }
  // Every thread uses path and described by reference, so all must finish before the count is read
  // and those variables go away.
  for (auto& thread : threads) thread.join();
  // Eight threads with five opens each make 40. A smaller number means that some open returned the
  // wrong tracks.
  EXPECT_EQ(described.load(), 40);
}

}  // namespace
}  // namespace platform
