/*
 * Checks how ffmpeg and ffprobe are run for a bridge session, from the probe to the finished
 * segments. A probe summarises the streams, the summary picks a ladder of encoding profiles, and a
 * profile is turned into the command line of one pass. Small shell scripts stand in for the tools
 * where time limits, exit codes and arguments are tested. Command lines are compared argument by
 * argument with lists kept here. The last tests run the real tools on sample media and skip
 * themselves if a tool or sample is not there.
 */
#include "StrevioCore/Services/BridgeFFmpegTooling.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "StrevioCore/Services/ManagedFFmpegProcess.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Arguments = std::vector<std::string>;

// Wraps the body in a shell script and sets the execute bit, without which the tool could not be
// started, as a later test shows. The script lives as long as the folder given.
platform::Url writeTool(const test::TemporaryDirectory& folder, const std::string& name, const std::string& body) {
  const std::string path = folder.write(name, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return platform::Url::fileURL(path);
}

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// span.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A non-zero exit is still a result; the caller gets the code and both streams and judges for
// itself. The numbers take 108,894 bytes, more than the 64 KiB a Linux pipe holds by default, so
// the run has to drain the output while the tool is still writing.
TEST(BridgeFFmpegToolingTests, ABoundedRunReturnsWhatTheToolLeftWhateverItsStatus) {
  test::TemporaryDirectory folder;
  // More standard output than the kit keeps of a tail: a bounded run keeps all of it.
  const platform::Url tool =
      writeTool(folder, "tool", "printf '<%s>' \"$@\"; seq 1 20000; echo 'went wrong' >&2; exit 3");
  const auto result = BridgeFFmpegTooling::runBoundedProcess(tool, {"-v", "a b"}, 30);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exitCode, 3);
  // Searching backwards from position 0 can only match at the start, so this is a prefix check.
  // The brackets show that "a b" arrived as one argument.
  EXPECT_EQ(result->stdout.rfind("<-v><a b>1\n2\n", 0), 0u);
  EXPECT_GT(result->stdout.size(), 100000u);
  EXPECT_EQ(result->stdout.substr(result->stdout.size() - 6), "20000\n");
  EXPECT_EQ(result->stderr, "went wrong\n");
}

TEST(BridgeFFmpegToolingTests, ABoundedRunStillRunningAtItsLimitIsCancelled) {
  test::TemporaryDirectory folder;
  const std::string marker = folder.file("pid");
  // With exec the shell becomes the sleep and keeps its process id, so the id in the marker is
  // that of the process which has to end.
  const platform::Url tool = writeTool(folder, "tool", "echo $$ > '" + marker + "'; exec sleep 30");
  // Zero, negative and NaN limits must neither run forever nor fail before the tool starts: the
  // marker has to be written even then.
  for (const double limit : {0.0, -4.0, 0.5, 1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(tool, {}, limit)) << limit;
    // Generous: the point is that the run ends long before the tool would.
    EXPECT_LT(secondsSince(start), 15.0) << limit;
    const std::string pid = test::readFileOrEmpty(marker);
    ASSERT_FALSE(pid.empty());
    // Signal 0 sends nothing and just asks whether the process exists. An ended child that nobody
    // has waited for still exists, so this also requires the run to have reaped it.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the tool still runs";
  }
}

TEST(BridgeFFmpegToolingTests, TheLimitFiresWhileEveryWorkerThreadIsBusy) {
  // Short runs block worker threads; a limit that waited for a free one would not fire here.
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder, "tool", "exec sleep 20");
  // The count has to match the size of the shared pool for the test to mean anything. The lower
  // bound of 2 also covers systems where the hardware query returns 0.
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
  std::mutex lock;
  std::condition_variable changed;
  unsigned blocked = 0;
  bool release = false;
  for (unsigned i = 0; i < workers; ++i) {
    // These tasks use the test's local variables by reference and hold their threads until the
    // release flag is set, so the release further down must not be dropped.
    asio::post(platform::WorkerPool::shared(), [&] {
      std::unique_lock guard(lock);
      ++blocked;
      changed.notify_all();
      changed.wait(guard, [&] { return release; });
    });
  }
  {
    std::unique_lock guard(lock);
    // Proves that the tasks are really running and not just queued; from here on those workers are
    // taken.
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return blocked == workers; }));
  }
  const auto start = std::chrono::steady_clock::now();
  const auto result = BridgeFFmpegTooling::runBoundedProcess(tool, {}, 0.5);
  const double elapsed = secondsSince(start);
  {
    // The flag is set only after the time was taken, so the limit had to fire with the workers
    // still blocked. Setting it under the lock makes sure a task about to wait does not miss it.
    std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  EXPECT_FALSE(result);
  EXPECT_LT(elapsed, 15.0);
}

// The tool needs a little over 0.1 s. Taken literally, none of these limits would let it finish;
// raised to 0.5 s, all three do.
TEST(BridgeFFmpegToolingTests, ALimitBelowHalfASecondIsStillGivenHalfASecond) {
  test::TemporaryDirectory folder;
  const platform::Url tool = writeTool(folder, "tool", "sleep 0.1; echo done");
  for (const double limit : {0.0, -1.0, 0.1}) {
    const auto result = BridgeFFmpegTooling::runBoundedProcess(tool, {}, limit);
    ASSERT_TRUE(result) << limit;
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->stdout, "done\n");
  }
}

// A missing file, a file without the execute bit and a URL that is no file all give no result. A
// caller therefore cannot tell a failed start from a run cut off at its limit.
TEST(BridgeFFmpegToolingTests, ABoundedRunOfAToolThatCannotStartGivesNothing) {
  test::TemporaryDirectory folder;
  EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(platform::Url::fileURL(folder.file("missing")), {}, 5));
  const std::string notExecutable = folder.write("plain", "#!/bin/sh\necho hi\n");
  EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(platform::Url::fileURL(notExecutable), {}, 5));
  EXPECT_FALSE(BridgeFFmpegTooling::runBoundedProcess(*platform::Url::parse("https://example.invalid/ffprobe"), {}, 5));
}

// The command line of one pass, group by group.
const Arguments kInputOptions = {"-hide_banner",
                                 "-y",
                                 "-v",
                                 "warning",
                                 "-fflags",
                                 "+genpts+igndts+discardcorrupt",
                                 "-err_detect",
                                 "ignore_err",
                                 "-ignore_unknown",
                                 "-probesize",
                                 "8M",
                                 "-analyzeduration",
                                 "8M"};
// For remote sources only. They belong to the input, so they have to come before "-i".
const Arguments kReconnectOptions = {"-reconnect", "1", "-reconnect_streamed", "1", "-reconnect_delay_max", "5"};
// The list size of 0 keeps all segments in the playlist, so a player can go back to the start of
// the pass. With temp_file a segment is written under another name and renamed when complete, so a
// reader does not pick up half a file.
const Arguments kHLSOptions = {"-max_muxing_queue_size",
                               "2048",
                               "-f",
                               "hls",
                               "-hls_time",
                               "2",
                               "-hls_list_size",
                               "0",
                               "-hls_playlist_type",
                               "event",
                               "-hls_flags",
                               "independent_segments+temp_file"};

// Written out here a second time on purpose: a change to a profile's options fails the test until
// it is repeated in this list. The "?" in the maps lets a source without that stream pass instead
// of failing. A key frame at least every 48 frames comes to 1.92 s at 25 frames a second, which
// gives the muxer a place to cut its 2 s segments.
Arguments streamOptions(BridgeEncodingProfile profile) {
  switch (profile) {
    case BridgeEncodingProfile::copyH264MPEGTS:
      return {"-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-ac", "2"};
    case BridgeEncodingProfile::copyHEVCFMP4:
      return {"-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "copy", "-tag:v",
              "hvc1", "-c:a",   "aac",  "-b:a",   "192k", "-ac",  "2"};
    case BridgeEncodingProfile::transcodeVideoToolboxMPEGTS:
      return {"-map", "0:v:0?", "-map",     "0:a:0?",  "-c:v", "h264_videotoolbox",
              "-q:v", "65",     "-pix_fmt", "yuv420p", "-g",   "48",
              "-c:a", "aac",    "-b:a",     "192k",    "-ac",  "2"};
    case BridgeEncodingProfile::transcodeSoftwareX264MPEGTS:
      return {"-map",     "0:v:0?",  "-map", "0:a:0?", "-c:v", "libx264", "-preset", "veryfast", "-crf", "21",
              "-pix_fmt", "yuv420p", "-g",   "48",     "-c:a", "aac",     "-b:a",    "192k",     "-ac",  "2"};
    case BridgeEncodingProfile::audioOnlyAAC:
      return {"-vn", "-map", "0:a:0?", "-c:a", "aac", "-b:a", "256k", "-ac", "2"};
  }
  // Reached only by a profile that the switch does not know; the shorter expected list then fails
  // the comparison.
  return {};
}

void add(Arguments& to, const Arguments& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST(BridgeFFmpegToolingTests, BuildsThePassCommandLineOfEveryProfile) {
  const platform::Url passFolder = platform::Url::fileURL("/tmp/StrevioLiveBridge/0a1b2c3d4e5f/p2", true);
  // Spaces and brackets stay as they are, because the arguments go to the process without a shell.
  // The remote address keeps its percent escapes and its query.
  const platform::Url localSource = platform::Url::fileURL("/media/My Movie [2024].mkv");
  const platform::Url remoteSource = *platform::Url::parse("https://cdn.example.com/live/movie.mkv?token=a%20b");
  const struct {
    std::optional<double> seek;
    Arguments seekArguments;
  } seeks[] = {
      {std::nullopt, {}},
      {0.0, {}},
      {0.25, {}},
      {0.26, {"-ss", "0.260"}},
      {12.5, {"-ss", "12.500"}},
      {3725.0004, {"-ss", "3725.000"}},
      {-3.0, {}},
      {std::numeric_limits<double>::quiet_NaN(), {}},
      {std::numeric_limits<double>::infinity(), {}},
  };
  for (const BridgeEncodingProfile profile : BridgeEncodingProfile::allCases()) {
    for (const bool remote : {false, true}) {
      for (const auto& seek : seeks) {
        // ffmpeg applies options to the next file named, so the order is part of what is tested:
        // input options, reconnect, seek, source, streams, HLS options and the playlist as output
        // at the end.
        Arguments expected = kInputOptions;
        if (remote) add(expected, kReconnectOptions);
        add(expected, seek.seekArguments);
        add(expected,
            {"-i", remote ? "https://cdn.example.com/live/movie.mkv?token=a%20b" : "/media/My Movie [2024].mkv"});
        add(expected, streamOptions(profile));
        add(expected, kHLSOptions);
        if (profile == BridgeEncodingProfile::copyHEVCFMP4) {
          add(expected, {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename",
                         "/tmp/StrevioLiveBridge/0a1b2c3d4e5f/p2/seg_%05d.m4s"});
        } else {
          add(expected, {"-hls_segment_filename", "/tmp/StrevioLiveBridge/0a1b2c3d4e5f/p2/seg_%05d.ts"});
        }
        expected.push_back("/tmp/StrevioLiveBridge/0a1b2c3d4e5f/p2/stream.m3u8");
        EXPECT_EQ(BridgeFFmpegTooling::buildFFmpegArguments(remote ? remoteSource : localSource, profile, passFolder,
                                                            seek.seek),
                  expected)
            << profile.rawValue() << " remote=" << remote << " seek=" << seek.seek.value_or(-1);
      }
    }
  }
}

// The segment type and the file extension have to change together; MPEG-TS profiles carry neither
// the flag nor the ".m4s" name.
TEST(BridgeFFmpegToolingTests, OnlyTheHEVCCopyWritesFragmentedMP4Segments) {
  const platform::Url passFolder = platform::Url::fileURL("/tmp/p0", true);
  for (const BridgeEncodingProfile profile : BridgeEncodingProfile::allCases()) {
    const Arguments arguments =
        BridgeFFmpegTooling::buildFFmpegArguments(platform::Url::fileURL("/a.mkv"), profile, passFolder, std::nullopt);
    const bool fmp4 = std::find(arguments.begin(), arguments.end(), "-hls_segment_type") != arguments.end();
    EXPECT_EQ(fmp4, profile == BridgeEncodingProfile::copyHEVCFMP4) << profile.rawValue();
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "/tmp/p0/seg_%05d.m4s") != arguments.end(), fmp4);
  }
}

TEST(BridgeFFmpegToolingTests, OnlyAFragmentedMP4PassCarriesOnTheTimelineItIsGiven) {
  const platform::Url passFolder = platform::Url::fileURL("/tmp/p1", true);
  // Only a finite offset above zero counts, written with six decimals. The fragment option goes
  // along with it, and both are left out otherwise, so a first pass has the plain command line.
  const struct {
    std::optional<double> offset;
    Arguments offsetArguments;
  } rows[] = {
      {std::nullopt, {}},
      {0.0, {}},
      {-2.0, {}},
      {std::numeric_limits<double>::quiet_NaN(), {}},
      {std::numeric_limits<double>::infinity(), {}},
      {4.135, {"-output_ts_offset", "4.135000", "-hls_segment_options", "movflags=+frag_discont"}},
  };
  for (const BridgeEncodingProfile profile : BridgeEncodingProfile::allCases()) {
    for (const auto& row : rows) {
      Arguments expected = kInputOptions;
      // The seek of 4.158 differs from the offset of 4.135, so mixing up the two parameters would
      // show in the comparison.
      add(expected, {"-ss", "4.158", "-i", "/a.mkv"});
      add(expected, streamOptions(profile));
      add(expected, kHLSOptions);
      // For the MPEG-TS profiles the offset is ignored without an error, so a caller may pass it
      // for any profile.
      if (profile == BridgeEncodingProfile::copyHEVCFMP4) {
        add(expected, row.offsetArguments);
        add(expected, {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename",
                       "/tmp/p1/seg_%05d.m4s"});
      } else {
        add(expected, {"-hls_segment_filename", "/tmp/p1/seg_%05d.ts"});
      }
      expected.push_back("/tmp/p1/stream.m3u8");
      EXPECT_EQ(BridgeFFmpegTooling::buildFFmpegArguments(platform::Url::fileURL("/a.mkv"), profile, passFolder, 4.158,
                                                          row.offset),
                expected)
          << profile.rawValue() << " offset=" << row.offset.value_or(-1);
    }
  }
}

TEST(BridgeFFmpegToolingTests, ChoosesTheLadderForEachSummary) {
  using P = BridgeEncodingProfile;
  // A ladder runs from cheap to costly: copy the video, then encode in hardware, then in software.
  // The first entry is the one tried first, so the order is compared too.
  const std::vector<BridgeEncodingProfile> h264 = {P::copyH264MPEGTS, P::transcodeVideoToolboxMPEGTS,
                                                   P::transcodeSoftwareX264MPEGTS};
  const std::vector<BridgeEncodingProfile> hevc = {P::copyHEVCFMP4, P::transcodeVideoToolboxMPEGTS,
                                                   P::transcodeSoftwareX264MPEGTS};
  const std::vector<BridgeEncodingProfile> transcode = {P::transcodeVideoToolboxMPEGTS, P::transcodeSoftwareX264MPEGTS};
  const std::vector<BridgeEncodingProfile> audio = {P::audioOnlyAAC};
  // Builds a summary with video; a missing codec name stands for a stream that the probe saw but
  // could not name.
  const auto video = [](std::optional<std::string> codec, bool withAudio = true) {
    BridgeMediaProbe probe;
    probe.videoCodec = std::move(codec);
    probe.hasVideo = true;
    probe.hasAudio = withAudio;
    if (withAudio) probe.audioCodec = "aac";
    return std::optional<BridgeMediaProbe>(probe);
  };
  BridgeMediaProbe audioOnly;
  audioOnly.audioCodec = "flac";
  audioOnly.hasAudio = true;
  const platform::Url movie = platform::Url::fileURL("/media/movie.mkv");
  // Codec names are compared whole, after trimming and without regard to case: "H264 \n" is
  // copied, but "h264_v4l2m2m" and "xhevc" are transcoded. Without a codec name, or with no
  // streams, the H.264 ladder is the default. An audio file name wins even over a summary that
  // reports video, and a ".part" ending is looked through.
  const struct {
    const char* label;
    platform::Url source;
    std::optional<BridgeMediaProbe> probe;
    std::vector<BridgeEncodingProfile> ladder;
  } rows[] = {
      {"audio only", movie, audioOnly, audio},
      {"h264", movie, video("h264"), h264},
      {"avc", movie, video("avc"), h264},
      {"avc1 without audio", movie, video("avc1", false), h264},
      {"H264 and a blank", movie, video("H264 \n"), h264},
      {"hevc", movie, video("hevc"), hevc},
      {"h265", movie, video("h265"), hevc},
      {"hvc1", movie, video("hvc1"), hevc},
      {"hev1", movie, video("HEV1"), hevc},
      {"mpeg4", movie, video("mpeg4"), transcode},
      {"vp9", movie, video("vp9"), transcode},
      {"h264 with a suffix", movie, video("h264_v4l2m2m"), transcode},
      {"hevc with a prefix", movie, video("xhevc"), transcode},
      {"video without a codec name", movie, video(std::nullopt), h264},
      {"no streams", movie, BridgeMediaProbe{}, h264},
      {"no summary, a video file", movie, std::nullopt, h264},
      {"no summary, a remote video", *platform::Url::parse("https://cdn.example.com/a/b.ts"), std::nullopt, h264},
      {"no summary, an audio file", platform::Url::fileURL("/media/song.flac"), std::nullopt, audio},
      {"no summary, a downloading audio file", platform::Url::fileURL("/media/song.mp3.part"), std::nullopt, audio},
      {"a video summary but an audio file name", platform::Url::fileURL("/media/song.mp3"), video("h264"), audio},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(BridgeFFmpegTooling::chooseProfiles(row.source, row.probe, std::nullopt), row.ladder) << row.label;
  }

  // The preflight's detected container decides before the file name does.
  PartialMediaPreflightReport sniffedAudio{platform::Url::fileURL("/media/download.bin")};
  // The name "download.bin" says nothing and there is no summary, so the container alone leads to
  // the audio ladder.
  sniffedAudio.detectedContainer = DetectedMediaContainer::ogg;
  EXPECT_EQ(BridgeFFmpegTooling::chooseProfiles(sniffedAudio.url, std::nullopt, sniffedAudio), audio);
  PartialMediaPreflightReport sniffedVideo{platform::Url::fileURL("/media/misnamed.mp3")};
  // By its name this file would get the audio ladder, as in the last row above. The Matroska
  // container overrides the name, and the codec vp9 then leads to transcoding.
  sniffedVideo.detectedContainer = DetectedMediaContainer::matroska;
  EXPECT_EQ(BridgeFFmpegTooling::chooseProfiles(sniffedVideo.url, video("vp9"), sniffedVideo), transcode);
}

// A file is passed as a plain path with its space, a remote source as its escaped URL. Both stand
// last, after the options.
TEST(BridgeFFmpegToolingTests, ProbesWithTheStreamSummaryArguments) {
  EXPECT_EQ(BridgeFFmpegTooling::probeArguments(platform::Url::fileURL("/media/a b.mkv")),
            (Arguments{"-v", "error", "-probesize", "6M", "-analyzeduration", "5M", "-show_entries",
                       "stream=codec_type,codec_name,width,height,r_frame_rate,color_transfer", "-of", "json",
                       "/media/a b.mkv"}));
  EXPECT_EQ(BridgeFFmpegTooling::probeArguments(*platform::Url::parse("http://127.0.0.1:8080/x%20y.ts")).back(),
            "http://127.0.0.1:8080/x%20y.ts");
}

std::optional<BridgeMediaProbe> probe(const platform::Url& ffprobe, const platform::Url& source) {
  std::optional<BridgeMediaProbe> summary;
  // The lambda's captures live in the closure and not in the coroutine's frame. The closure is a
  // temporary that lasts to the end of this statement, which is long enough because the call
  // blocks until the coroutine is done.
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { summary = co_await BridgeFFmpegTooling::probeStreams(ffprobe, source); }());
  return summary;
}

TEST(BridgeFFmpegToolingTests, AStreamSummaryNeedsAZeroExitAndAStreamList) {
  test::TemporaryDirectory folder;
  const std::string arguments = folder.file("arguments");
  // Valid JSON with exit code 1 is rejected, and so is exit code 0 without JSON or without a
  // stream list. The last row needs the probe's own time limit, since the tool would sleep for 30
  // s.
  const struct {
    std::string body;
    bool present;
  } rows[] = {
      {"echo '{\"streams\":[{\"codec_type\":\"audio\",\"codec_name\":\"opus\"}]}'", true},
      {"echo '{\"streams\":[{\"codec_type\":\"audio\"}]}'; exit 1", false},
      {"echo 'Invalid data found when processing input' >&2; exit 0", false},
      {"echo '{\"format\":{}}'", false},
      {"exec sleep 30", false},
  };
  for (const auto& row : rows) {
    const platform::Url ffprobe =
        writeTool(folder, "ffprobe", "printf '%s\\n' \"$@\" > '" + arguments + "'\n" + row.body);
    const auto summary = probe(ffprobe, platform::Url::fileURL("/media/song.opus"));
    EXPECT_EQ(summary.has_value(), row.present) << row.body;
    if (row.present) {
      EXPECT_EQ(summary->audioCodec, "opus");
      EXPECT_TRUE(summary->hasAudio);
      EXPECT_FALSE(summary->hasVideo);
    }
    EXPECT_EQ(test::readFileOrEmpty(arguments),
              "-v\nerror\n-probesize\n6M\n-analyzeduration\n5M\n-show_entries\n"
              "stream=codec_type,codec_name,width,height,r_frame_rate,color_transfer\n-of\njson\n/media/song.opus\n");
  }
}

// Real tools on media made here.
std::optional<platform::Url> realTool(const std::string& name) {
  // No value means that the tool is not installed; the callers then skip their test and do not
  // fail it.
  const auto path = test::findProgram(name);
  if (!path) return std::nullopt;
  return platform::Url::fileURL(*path);
}

TEST(BridgeFFmpegToolingTests, ProbesMediaMadeHereAsFFprobeSeesIt) {
  const auto ffprobe = realTool("ffprobe");
  if (!ffprobe) GTEST_SKIP() << "no ffprobe";
  STREVIO_SAMPLE_OR_SKIP(mp4, test::SampleMedia::videoWithAudioMP4);
  STREVIO_SAMPLE_OR_SKIP(hevcMP4, test::SampleMedia::hdrHevcMP4);
  STREVIO_SAMPLE_OR_SKIP(m4a, test::SampleMedia::audioOnlyM4A);
  test::TemporaryDirectory folder;
  const std::string hevcMKV = folder.file("hdr hevc.mkv");
  // Copies the stream into another container without encoding it again, so the codec and the HDR
  // marks have to be found in an MKV too. The space in the name tests the path handling on the
  // way.
  ASSERT_TRUE(test::runFFmpeg({"-i", hevcMP4, "-c", "copy", hevcMKV}));

  const auto h264 = probe(*ffprobe, platform::Url::fileURL(mp4));
  ASSERT_TRUE(h264);
  EXPECT_EQ(h264->videoCodec, "h264");
  EXPECT_EQ(h264->audioCodec, "aac");
  EXPECT_EQ(h264->width, 320);
  EXPECT_EQ(h264->height, 240);
  // ffprobe reports the rate as a fraction, such as "25/1", which has to be divided out.
  EXPECT_DOUBLE_EQ(h264->frameRate, 25);
  EXPECT_FALSE(h264->isHDR);
  EXPECT_TRUE(h264->hasVideo);
  EXPECT_TRUE(h264->hasAudio);
  EXPECT_EQ(BridgeFFmpegTooling::chooseProfiles(platform::Url::fileURL(mp4), h264, std::nullopt).front(),
            BridgeEncodingProfile::copyH264MPEGTS);

  const auto hevc = probe(*ffprobe, platform::Url::fileURL(hevcMKV));
  ASSERT_TRUE(hevc);
  EXPECT_EQ(hevc->videoCodec, "hevc");
  EXPECT_FALSE(hevc->audioCodec);
  EXPECT_EQ(hevc->width, 320);
  EXPECT_EQ(hevc->height, 240);
  EXPECT_GT(hevc->frameRate, 0);
  // The transfer function is the one colour field the probe asks for, so this answer has to come
  // from it.
  EXPECT_TRUE(hevc->isHDR);
  EXPECT_TRUE(hevc->hasVideo);
  EXPECT_FALSE(hevc->hasAudio);
  EXPECT_EQ(BridgeFFmpegTooling::chooseProfiles(platform::Url::fileURL(hevcMKV), hevc, std::nullopt).front(),
            BridgeEncodingProfile::copyHEVCFMP4);

  const auto audio = probe(*ffprobe, platform::Url::fileURL(m4a));
  ASSERT_TRUE(audio);
  EXPECT_FALSE(audio->videoCodec);
  EXPECT_EQ(audio->audioCodec, "aac");
  EXPECT_EQ(audio->width, 0);
  // For an audio stream ffprobe gives the rate as "0/0"; the summary must hold 0 and not the NaN
  // of that division.
  EXPECT_EQ(audio->frameRate, 0);
  EXPECT_FALSE(audio->hasVideo);
  EXPECT_TRUE(audio->hasAudio);

  // A file that is no media: ffprobe fails, so there is no summary.
  const std::string text = folder.write("notes.mkv", "not a movie at all\n");
  EXPECT_FALSE(probe(*ffprobe, platform::Url::fileURL(text)));
}

// The exit code is optional because a process that has not ended has none. The error lines are
// kept to explain a failed check.
struct PassOutcome {
  std::optional<int32_t> exitCode;
  std::vector<std::string> stderrLines;
};

// Runs one pass with the same argument builder that the tests above compare, and waits for it. A
// non-zero exit is no failure here, because one caller expects it; only a pass that does not end
// in time is. The folder must exist before the call.
PassOutcome runPass(const platform::Url& ffmpeg, const std::string& source, BridgeEncodingProfile profile,
                    const platform::Url& passFolder, std::optional<double> seek = std::nullopt) {
  ManagedFFmpegProcess process(
      ffmpeg, BridgeFFmpegTooling::buildFFmpegArguments(platform::Url::fileURL(source), profile, passFolder, seek));
  process.start();
  // Generous: a two-second sample takes well under a second.
  EXPECT_TRUE(process.waitForExit(120)) << profile.rawValue();
  return {process.exitCode(), process.stderrLines()};
}

// Puts the lines into one text, used both to search it and to show it when a check fails.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(BridgeFFmpegToolingTests, ACopyPassOfAnMKVWritesAnEventPlaylistAndSegments) {
  const auto ffmpeg = realTool("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg";
  STREVIO_SAMPLE_OR_SKIP(mkv, test::SampleMedia::videoWithAudioMKV);
  test::TemporaryDirectory folder;
  const std::string pass = folder.file("session/p0");
  // Made beforehand because the muxer is not asked to create folders, and the session folder above
  // it does not exist yet either.
  platform::FileIO::createDirectories(pass);
  const PassOutcome outcome =
      runPass(*ffmpeg, mkv, BridgeEncodingProfile::copyH264MPEGTS, platform::Url::fileURL(pass, true));
  EXPECT_EQ(outcome.exitCode, 0) << joined(outcome.stderrLines);
  const std::string playlist = test::readFileOrEmpty(pass + "/stream.m3u8");
  EXPECT_NE(playlist.find("#EXT-X-PLAYLIST-TYPE:EVENT"), std::string::npos) << playlist;
  EXPECT_NE(playlist.find("seg_00000.ts"), std::string::npos) << playlist;
  // The end mark is written when ffmpeg finishes the playlist, so its presence shows a pass that
  // ran to its end and was not cut off.
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  EXPECT_FALSE(test::readFileOrEmpty(pass + "/seg_00000.ts").empty());

  // A continuation pass with a seek writes its own playlist in its own folder.
  const std::string next = folder.file("session/p1");
  platform::FileIO::createDirectories(next);
  // Segment numbers start again at 00000 in this pass. The separate folder keeps it from
  // overwriting the segments of the first one.
  const PassOutcome continued =
      runPass(*ffmpeg, mkv, BridgeEncodingProfile::copyH264MPEGTS, platform::Url::fileURL(next, true), 1.0);
  EXPECT_EQ(continued.exitCode, 0) << joined(continued.stderrLines);
  EXPECT_FALSE(test::readFileOrEmpty(next + "/seg_00000.ts").empty());
}

TEST(BridgeFFmpegToolingTests, AnHEVCCopyPassWritesFragmentedMP4) {
  const auto ffmpeg = realTool("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg";
  STREVIO_SAMPLE_OR_SKIP(hevc, test::SampleMedia::hdrHevcMP4);
  test::TemporaryDirectory folder;
  const PassOutcome outcome =
      runPass(*ffmpeg, hevc, BridgeEncodingProfile::copyHEVCFMP4, platform::Url::fileURL(folder.path(), true));
  EXPECT_EQ(outcome.exitCode, 0) << joined(outcome.stderrLines);
  EXPECT_FALSE(test::readFileOrEmpty(folder.file("init.mp4")).empty());
  EXPECT_FALSE(test::readFileOrEmpty(folder.file("seg_00000.m4s")).empty());
  // The playlist names the init file without a folder, so it is found next to the playlist
  // wherever the pass folder lies.
  EXPECT_NE(test::readFileOrEmpty(folder.file("stream.m3u8")).find("#EXT-X-MAP:URI=\"init.mp4\""), std::string::npos);
}

// Relies on an ffmpeg built without VideoToolbox, as is usual outside Apple systems. There the
// hardware rung must fail quickly and visibly, with an exit code and a message, so that the next
// rung can take over.
TEST(BridgeFFmpegToolingTests, TheVideoToolboxRungFailsAtOnceAndTheSoftwareRungSucceeds) {
  const auto ffmpeg = realTool("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg";
  STREVIO_SAMPLE_OR_SKIP(mkv, test::SampleMedia::videoWithAudioMKV);
  test::TemporaryDirectory hardware;
  const PassOutcome failed = runPass(*ffmpeg, mkv, BridgeEncodingProfile::transcodeVideoToolboxMPEGTS,
                                     platform::Url::fileURL(hardware.path(), true));
  ASSERT_TRUE(failed.exitCode);
  EXPECT_NE(*failed.exitCode, 0);
  EXPECT_NE(joined(failed.stderrLines).find("Unknown encoder"), std::string::npos) << joined(failed.stderrLines);
  // No segment may be left behind by the failed rung, since a player could otherwise start on
  // output that never continues.
  EXPECT_TRUE(test::readFileOrEmpty(hardware.file("seg_00000.ts")).empty());

  test::TemporaryDirectory software;
  // The same source in a folder of its own, so the segment found below can only come from the
  // software encoder.
  const PassOutcome succeeded = runPass(*ffmpeg, mkv, BridgeEncodingProfile::transcodeSoftwareX264MPEGTS,
                                        platform::Url::fileURL(software.path(), true));
  EXPECT_EQ(succeeded.exitCode, 0) << joined(succeeded.stderrLines);
  EXPECT_FALSE(test::readFileOrEmpty(software.file("seg_00000.ts")).empty());
}

}  // namespace
}  // namespace strevio
