#include "Platform/Media/MediaAsset.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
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

constexpr uint32_t fourCC(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
         uint32_t(uint8_t(text[3]));
}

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
  for (const Case& c : cases) {
    SCOPED_TRACE(strevio::test::sampleFileName(c.sample));
    auto path = strevio::test::sampleMedia(c.sample);
    if (!path) GTEST_SKIP() << "ffmpeg is missing or cannot make this sample";
    MediaAsset asset = MediaAsset::open(*path);
    EXPECT_EQ(asset.path(), *path);
    EXPECT_EQ(asset.formatName(), c.formatName);
    ASSERT_TRUE(asset.durationSeconds().has_value());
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
      EXPECT_EQ(video.preferredTransform, MediaTransform{});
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
  ASSERT_EQ(asset.tracks().size(), 5u);
  const MediaTrackKind expected[] = {MediaTrackKind::video, MediaTrackKind::audio, MediaTrackKind::subtitle,
                                     MediaTrackKind::subtitle, MediaTrackKind::subtitle};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(asset.tracks()[i].kind, expected[i]) << i;
}

TEST(MediaAsset, GivesTheDisplayMatrixOfARotatedVideo) {
  STREVIO_SAMPLE_OR_SKIP(path, SampleMedia::rotatedMP4);
  MediaTrack video = MediaAsset::open(path).tracks(MediaTrackKind::video).front();
  ASSERT_EQ(video.naturalSize, (MediaSize{320, 240}));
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
  TemporaryDirectory folder;
  std::string fifo = folder.file("pipe.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string png = folder.file("picture.png");
  bool havePicture = strevio::test::runFFmpeg({"-f", "lavfi", "-i", "color=blue:size=16x16", "-frames:v", "1", png});

  struct Case {
    std::string path;
    MediaAssetError::Reason reason;
    std::string message;  // empty: only the prefix is checked
  };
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
  if (havePicture) {
    // A name with a frame-number pattern would open a whole image sequence.
    std::string sequence = folder.write("frame%03d.png", strevio::test::readFileOrEmpty(png));
    cases.push_back({sequence, MediaAssetError::Reason::refusedFormat,
                     "The file 'frame%03d.png' couldn't be opened as media: its format (image2) refers to other files "
                     "or addresses and is not inspected"});
  }
  if (auto truncated = strevio::test::sampleMedia(SampleMedia::truncatedMP4)) {
    cases.push_back({*truncated, MediaAssetError::Reason::unsupportedMedia,
                     "The file 'truncated.mp4' couldn't be opened as media: Invalid data found when processing input "
                     "(moov atom not found)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      MediaAsset::open(c.path);
      ADD_FAILURE() << "opened";
    } catch (const MediaAssetError& error) {
      EXPECT_EQ(error.reason(), c.reason);
      EXPECT_EQ(error.path(), c.path);
      std::string message = error.what();
      if (!c.message.empty()) {
        EXPECT_EQ(message, c.message);
      } else {
        EXPECT_EQ(message.rfind("The file '", 0), 0u) << message;
        EXPECT_NE(message.find("' couldn't be opened as media: "), std::string::npos) << message;
      }
    }
  }
}

TEST(MediaAsset, OpensASinglePictureThatNamesNoSequence) {
  TemporaryDirectory folder;
  std::string png = folder.file("still.png");
  if (!strevio::test::runFFmpeg({"-f", "lavfi", "-i", "color=blue:size=16x16", "-frames:v", "1", png})) {
    GTEST_SKIP() << "ffmpeg is missing";
  }
  MediaAsset asset = MediaAsset::open(png);
  ASSERT_EQ(asset.tracks().size(), 1u);
  EXPECT_EQ(asset.tracks().front().naturalSize, (MediaSize{16, 16}));
}

// Runs the function with standard output and standard error sent to a file; returns what was written.
template <typename F>
std::string capturedTerminalOutput(const TemporaryDirectory& folder, F function) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::string capture = folder.file("terminal.txt");
  int sink = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int savedOut = dup(1);
  int savedErr = dup(2);
  dup2(sink, 1);
  dup2(sink, 2);
  function();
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
  std::vector<std::string> paths = {folder.write("notes.mp4", "not media\n"),
                                    folder.write("junk.ts", std::string(188 * 20, '\x47'))};
  if (auto truncated = strevio::test::sampleMedia(SampleMedia::truncatedMP4)) paths.push_back(*truncated);
  if (auto video = strevio::test::sampleMedia(SampleMedia::videoWithAudioMKV)) {
    // A damaged middle makes the demuxer complain while it reads.
    std::string bytes = strevio::test::readFileOrEmpty(*video);
    for (std::size_t i = bytes.size() / 4; i < bytes.size() / 2; i += 7) bytes[i] = '\xff';
    paths.push_back(folder.write("damaged.mkv", bytes));
  }
  std::string output = capturedTerminalOutput(folder, [&] {
    for (const auto& path : paths) {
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
  std::atomic<int> described{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) {
        if (MediaAsset::open(path).tracks().size() == 2) ++described;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(described.load(), 40);
}

}  // namespace
}  // namespace platform
