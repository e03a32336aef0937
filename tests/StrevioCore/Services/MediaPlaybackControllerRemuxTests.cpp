// The controller's remux: stub ffmpeg and ffprobe scripts that record their arguments and act as told
// show the tiers, their fall-through and the subtitle extraction; the real tools on media made here
// show that the outputs open.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Player/SimulatedPlayerBackend.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using platform::Url;
using Arguments = std::vector<std::string>;
using RemuxResult = MediaPlaybackController::RemuxResult;

// Stand-ins for ffmpeg and ffprobe. Each run appends its arguments, one a line, then "----", to
// <tool>.calls. ffmpeg names its step from the arguments (audio, copy, hardware, software, or
// subtitle-<stream index>) and follows plan-<step>: "exit <n>" fails with that status, "nofile" exits 0
// without writing, anything else (or no plan) writes the output: srt-<index> for a subtitle, a few
// bytes otherwise. ffprobe prints ffprobe-subs.json for the subtitle list and ffprobe-tech.json for the
// stream summary, exiting with ffprobe-<kind>.exit when present.
class StubTools {
 public:
  // Both scripts get the temporary directory's path pasted between single quotes, so a path with a
  // single quote in it would break them. The calls, plans and canned answers are plain files in
  // that directory, which lets a test change what the tools do between runs without rewriting the
  // scripts.
  StubTools() {
    const std::string dir = directory_.path();
    // The loop lets the last matching argument name the step and keeps the last -map value and the
    // last argument, which is the output path. With "-map 0:3 -c:s srt out.srt" the index is 3 and
    // the step subtitle-3, so plan-subtitle-3 and srt-3 are looked up. The plan "partial <n>"
    // leaves a half-written output, prints forty progress lines and a disk-full message, and exits
    // with n. A subtitle without an srt file gives an empty output and status 0.
    ffmpeg_ = directory_.write(
        "bin/ffmpeg",
        "#!/bin/sh\n"
        "dir='" +
            dir +
            "'\n"
            "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf -- '----\\n'; } >> \"$dir/ffmpeg.calls\"\n"
            "step=unknown; prev=''; map=''; out=''\n"
            "for a in \"$@\"; do\n"
            "  case \"$a\" in\n"
            "    -vn) step=audio ;;\n"
            "    copy) step=copy ;;\n"
            "    h264_videotoolbox) step=hardware ;;\n"
            "    libx264) step=software ;;\n"
            "    srt) step=subtitle ;;\n"
            "  esac\n"
            "  [ \"$prev\" = -map ] && map=\"$a\"\n"
            "  prev=\"$a\"; out=\"$a\"\n"
            "done\n"
            "index=\"${map#0:}\"\n"
            "[ \"$step\" = subtitle ] && step=\"subtitle-$index\"\n"
            "action=ok; code=0\n"
            "[ -f \"$dir/plan-$step\" ] && read -r action code < \"$dir/plan-$step\"\n"
            "case \"$action\" in\n"
            "  exit) echo \"$step failed with $code\" >&2; exit \"$code\" ;;\n"
            "  nofile) echo \"$step wrote nothing\" >&2; exit 0 ;;\n"
            "  partial) printf 'half' > \"$out\"; i=0; while [ $i -lt 40 ]; do echo \"$step progress $i\" >&2; "
            "i=$((i+1)); done; echo \"$out: No space left on device\" >&2; exit \"$code\" ;;\n"
            "esac\n"
            "echo \"$step done\" >&2\n"
            "case \"$step\" in\n"
            "  subtitle-*) if [ -f \"$dir/srt-$index\" ]; then cp \"$dir/srt-$index\" \"$out\"; "
            "else : > \"$out\"; fi ;;\n"
            "  *) printf 'media' > \"$out\" ;;\n"
            "esac\n"
            "exit 0\n");
    // Only the subtitle query passes -select_streams, so that argument tells the two kinds of
    // query apart. The JSON is printed before the exit file is read, so a probe can deliver a
    // well-formed list and still fail. With no JSON file it prints nothing and exits 0.
    ffprobe_ = directory_.write(
        "bin/ffprobe",
        "#!/bin/sh\n"
        "dir='" +
            dir +
            "'\n"
            "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf -- '----\\n'; } >> \"$dir/ffprobe.calls\"\n"
            "kind=tech\n"
            "for a in \"$@\"; do [ \"$a\" = -select_streams ] && kind=subs; done\n"
            "[ -f \"$dir/ffprobe-$kind.json\" ] && cat \"$dir/ffprobe-$kind.json\"\n"
            "[ -f \"$dir/ffprobe-$kind.exit\" ] && exit \"$(cat \"$dir/ffprobe-$kind.exit\")\"\n"
            "exit 0\n");
    ::chmod(ffmpeg_.c_str(), 0755);
    ::chmod(ffprobe_.c_str(), 0755);
  }

  Url ffmpeg() const { return Url::fileURL(ffmpeg_); }
  Url ffprobe() const { return Url::fileURL(ffprobe_); }
  // The text is read by the script as two words, action and code: "exit 69" gives exit and 69,
  // "nofile" leaves the code empty. A later plan for the same step replaces the earlier one.
  void plan(const std::string& step, const std::string& action) const {
    directory_.write("plan-" + step, action + "\n");
  }
  // The name is pasted into the JSON unescaped, so it must hold no quote or backslash. The size
  // and frame rate are fixed, as the tests here vary the codec alone.
  void videoCodec(const std::string& codec) const {
    directory_.write("ffprobe-tech.json", R"({"streams":[{"codec_type":"video","codec_name":")" + codec +
                                              R"(","width":320,"height":240,"r_frame_rate":"25/1"}]})");
  }
  void subtitleStreams(const std::string& json) const { directory_.write("ffprobe-subs.json", json); }
  // The index is the stream's own index in the source, as in "0:<index>", and not its position
  // among the text streams.
  void subtitleText(int64_t index, const std::string& srt) const {
    directory_.write("srt-" + std::to_string(index), srt);
  }
  // Where the stub's own scripts live; a source file can be put here too.
  const test::TemporaryDirectory& directory() const { return directory_; }

  // Splits the record back into runs. "a\nb\n----\n" first fills run 0 with a and b, then the
  // marker opens an empty run 1, which is dropped at the end. A missing record reads as empty text
  // and gives no runs. An argument that held a newline or was itself "----" would be split
  // wrongly.
  std::vector<Arguments> calls(const std::string& tool) const {
    std::vector<Arguments> runs(1);
    const std::string text = test::readFileOrEmpty(directory_.file(tool + ".calls"));
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      if (line == "----") {
        runs.emplace_back();
      } else {
        runs.back().push_back(line);
      }
      start = end == std::string::npos ? text.size() : end + 1;
    }
    // There is one run more than there are markers: the one opened after the last "----", or the
    // initial one when the tool never ran.
    runs.pop_back();
    return runs;
  }

  // The ffmpeg steps in the order they ran, named as the script names them.
  std::vector<std::string> ffmpegSteps() const {
    // This repeats the script's naming in C++, so a step renamed or added in one place must be
    // changed in the other too, or the expected step lists stop matching the plan files.
    std::vector<std::string> steps;
    for (const Arguments& run : calls("ffmpeg")) {
      std::string step = "unknown";
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i] == "-vn") step = "audio";
        if (run[i] == "copy") step = "copy";
        if (run[i] == "h264_videotoolbox") step = "hardware";
        if (run[i] == "libx264") step = "software";
        // In the subtitle command the value of -map stands right before -c:s, so "0:3" loses its
        // first two characters and gives subtitle-3. The bound on i keeps the look back inside the
        // run.
        if (run[i] == "-c:s" && i >= 2) step = "subtitle-" + run[i - 1].substr(2);
      }
      steps.push_back(step);
    }
    return steps;
  }

 private:
  test::TemporaryDirectory directory_;
  std::string ffmpeg_;
  std::string ffprobe_;
};

// Shared ground for the remux tests: a controller on a simulated player, stub tools, and helpers
// that drive the coroutine from plain test code. Most tests set plans and probe answers first,
// then run remux or remuxError, then compare the returned value with the recorded calls and the
// files in the work folder. Since home_ is declared before stubs_, it is set up first and torn
// down last.
class MediaPlaybackRemuxTests : public testing::Test {
 protected:
  // An absent URL means that the controller has no such tool, which is different from a URL to a
  // program that doesn't exist: the first ends in ffmpegUnavailable, the second in a launch error.
  std::unique_ptr<MediaPlaybackController> makeController(std::optional<Url> ffmpeg, std::optional<Url> ffprobe) {
    MediaPlaybackController::Options options;
    options.ffmpegURL = std::move(ffmpeg);
    options.ffprobeURL = std::move(ffprobe);
    options.player = std::make_shared<platform::SimulatedPlayerBackend>();
    options.logger = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home_.root().path() + "/logs", true),
                                                           tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                           tarn::TarnAppLogger::VersionProvider{});
    options.bridgeOptions.logger = options.logger;
    return std::make_unique<MediaPlaybackController>(std::move(options));
  }
  std::unique_ptr<MediaPlaybackController> stubController() {
    return makeController(stubs_.ffmpeg(), stubs_.ffprobe());
  }

  // Runs the remux to its end on the main queue; rethrows what it threw.
  static RemuxResult remux(MediaPlaybackController& controller, const Url& source) {
    // The result is an optional because the coroutine fills it in from inside. If the remux
    // throws, the exception leaves runUntilComplete and the dereference below is never reached.
    std::optional<RemuxResult> result;
    // The lambda is called on the spot, and its captures live in the temporary lambda object, not
    // in the coroutine. That temporary lasts until the end of this full expression, so the call
    // must stay inside the argument; starting the coroutine in an earlier statement would leave
    // its captures dangling.
    platform::MainQueue::runUntilComplete(
        [&]() -> asio::awaitable<void> { result = co_await controller.remuxWithEmbeddedSubtitles(source); }());
    return std::move(*result);
  }
  // Nothing returned means that the remux succeeded. Only MediaPlaybackError is caught, so a
  // launch or file error passes through and fails a test that didn't expect it.
  static std::optional<MediaPlaybackError> remuxError(MediaPlaybackController& controller, const Url& source) {
    try {
      remux(controller, source);
    } catch (const MediaPlaybackError& error) {
      return error;
    }
    return std::nullopt;
  }

  // The file holds a single "x" and isn't media. That is enough for the stubs, which never open
  // their input, and it means that whatever the controller decides about such a source comes from
  // its name or from the canned probe answers.
  Url source(const std::string& name) const { return Url::fileURL(stubs_.directory().write("media/" + name, "x")); }
  // Asked for afresh on each call, so it follows the environment of the moment. Asking must not
  // create the folder: one test checks that it doesn't exist after a refused remux.
  std::string workFolder() const { return platform::PerUserTemporaryRoot::location("StrevioRemux"); }

  test::ScopedHome home_;
  StubTools stubs_;
};

// "<prefix><6 upper-case hexadecimal characters><suffix>"
bool matchesTokenPattern(const std::string& name, const std::string& prefix, const std::string& suffix) {
  // Checking the exact length first keeps the later comparisons and the index loop in range, and
  // stops prefix and suffix from overlapping. For "a-remux-0F3A9C.mp4" it is 8 + 6 + 4 = 18
  // characters.
  if (name.size() != prefix.size() + 6 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(prefix.size() + 6, suffix.size(), suffix) != 0) return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + 6; ++i) {
    const char c = name[i];
    // Lower-case digits are refused on purpose, so a token such as 0f3a9c doesn't match.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

TEST(MediaPlaybackRemuxCodecTests, CopyableVideoCodecs) {
  struct Row {
    std::optional<std::string> codec;
    bool copyable;
  };
  // An absent, empty or blank codec counts as copyable: an unknown codec is worth a try, since a
  // failed copy falls through to the next tier. Case and surrounding white space are ignored, but
  // the rest must match in full, so "h264x", "h 264" and "av1 x" are refused.
  const Row rows[] = {
      {std::nullopt, true}, {"", true},       {" \n\t", true},   {"h264", true},   {"H264 ", true},
      {"AVC", true},        {"avc1", true},   {"hevc", true},    {"h265", true},   {"HVC1", true},
      {"hev1\r\n", true},   {"av1", true},    {"AV01", true},    {"h264x", false}, {"vp9", false},
      {"mpeg4", false},     {"h 264", false}, {"prores", false}, {"av1 x", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MediaPlaybackController::canStreamCopyVideoCodecIntoMP4(row.codec), row.copyable)
        << (row.codec ? "'" + *row.codec + "'" : std::string("absent"));
  }
}

// HEVC may be copied, so the chain starts at tier 1, and the two planned failures push it through
// all three tiers. One call thus records every video command and a subtitle extraction as well.
TEST_F(MediaPlaybackRemuxTests, EveryStepRunsItsExactArgumentArray) {
  stubs_.videoCodec("hevc");
  stubs_.plan("copy", "exit 1");
  stubs_.plan("hardware", "exit 1");
  stubs_.subtitleStreams(R"({"streams":[{"index":3,"codec_name":"subrip","tags":{"language":"eng"}}]})");
  stubs_.subtitleText(3, "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
  auto controller = stubController();
  const Url input = source("Show.S01E02.mkv");
  const RemuxResult result = remux(*controller, input);

  const std::string in = input.path();
  const std::string out = result.mp4URL.path();
  const std::string name = result.mp4URL.lastPathComponent();
  ASSERT_TRUE(matchesTokenPattern(name, "Show.S01E02-remux-", ".mp4")) << name;
  // The token isn't known in advance, so it is read from the returned name. The subtitle file must
  // carry the same one, which ties the outputs of one call together.
  const std::string token = name.substr(std::string("Show.S01E02-remux-").size(), 6);
  // The number after "-sub" is the position among the text streams, here 0, while the command maps
  // the stream by its index, here 3.
  const std::string subtitle = workFolder() + "/Show.S01E02-" + token + "-sub0.srt";

  const std::vector<Arguments> ffmpegRuns = stubs_.calls("ffmpeg");
  // All three tiers write to the same path, with -y to replace what an earlier one left. The
  // question marks in the maps make the video and audio streams optional, so a source without
  // sound isn't an error for ffmpeg. Comparing the whole list also proves the order and that
  // nothing else ran.
  const std::vector<Arguments> expected = {
      {"-hide_banner", "-v", "error", "-y", "-i", in, "-map", "0:v:0?", "-map", "0:a?", "-c:v", "copy", "-c:a",
       "aac", "-b:a", "192k", "-movflags", "+faststart", out},
      {"-hide_banner", "-v", "error", "-y", "-i", in, "-map", "0:v:0?", "-map", "0:a?", "-c:v", "h264_videotoolbox",
       "-q:v", "65", "-pix_fmt", "yuv420p", "-tag:v", "avc1", "-c:a", "aac", "-b:a", "192k", "-movflags",
       "+faststart", out},
      {"-hide_banner", "-v", "error", "-y", "-i", in, "-map", "0:v:0?", "-map", "0:a?", "-c:v", "libx264",
       "-preset", "veryfast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags",
       "+faststart", out},
      {"-hide_banner", "-v", "error", "-y", "-i", in, "-map", "0:3", "-c:s", "srt", subtitle},
  };
  EXPECT_EQ(ffmpegRuns, expected);

  const std::vector<Arguments> ffprobeRuns = stubs_.calls("ffprobe");
  // The first probe is the stream summary that picks the starting tier; the second lists the
  // subtitle streams.
  ASSERT_EQ(ffprobeRuns.size(), 2u);
  EXPECT_EQ(ffprobeRuns[1], (Arguments{"-v", "error", "-select_streams", "s", "-show_entries",
                                       "stream=index,codec_name:stream_tags=language,title", "-of", "json", in}));
  ASSERT_EQ(result.extractedSubtitles.size(), 1u);
  EXPECT_EQ(result.extractedSubtitles[0].sourceURL, Url::fileURL(subtitle));
}

TEST_F(MediaPlaybackRemuxTests, AudioSourceBecomesM4AWithItsArgumentArrayAndNoProbe) {
  // A usable subtitle stream is on offer, so the empty results below show that audio sources are
  // never asked for one.
  stubs_.subtitleStreams(R"({"streams":[{"index":1,"codec_name":"subrip"}]})");
  stubs_.subtitleText(1, "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
  auto controller = stubController();
  // All three sources have the same meaningless content and no probe is made, so they are taken
  // for audio by their extension, upper case included.
  for (const std::string name : {"song.flac", "Track 01.MP3", "radio.mka"}) {
    SCOPED_TRACE(name);
    const Url input = source(name);
    const RemuxResult result = remux(*controller, input);
    const std::string base = input.deletingPathExtension().lastPathComponent();
    EXPECT_TRUE(matchesTokenPattern(result.mp4URL.lastPathComponent(), base + "-remux-", ".m4a"))
        << result.mp4URL.lastPathComponent();
    EXPECT_TRUE(result.extractedSubtitles.empty());
    const std::vector<Arguments> runs = stubs_.calls("ffmpeg");
    ASSERT_FALSE(runs.empty());
    // The record grows across the loop, as the stubs are shared by all three sources; the last run
    // is the one just made. Without video there is a single command and no tier to fall back on.
    EXPECT_EQ(runs.back(), (Arguments{"-hide_banner", "-v", "error", "-y", "-i", input.path(), "-vn", "-map", "0:a:0?", "-c:a", "aac", "-b:a", "256k",
                                      "-movflags", "+faststart", result.mp4URL.path()}));
  }
  EXPECT_EQ(stubs_.ffmpegSteps(), (std::vector<std::string>{"audio", "audio", "audio"}));
  EXPECT_TRUE(stubs_.calls("ffprobe").empty());
}

TEST_F(MediaPlaybackRemuxTests, FailedAudioRunReportsItsErrorText) {
  for (const std::string plan : {"exit 1", "nofile"}) {
    SCOPED_TRACE(plan);
    stubs_.plan("audio", plan);
    auto controller = stubController();
    const std::optional<MediaPlaybackError> error = remuxError(*controller, source("song.flac"));
    ASSERT_TRUE(error.has_value());
    // Status 0 isn't enough for success: the output must exist too. In both cases the error
    // carries what the tool wrote to its error output, with the closing newline.
    const std::string text = plan == "nofile" ? "audio wrote nothing\n" : "audio failed with 1\n";
    EXPECT_EQ(*error, MediaPlaybackError::remuxFailed(text));
  }
}

TEST_F(MediaPlaybackRemuxTests, TiersFallThroughOnEveryFailure) {
  struct Row {
    const char* label;
    std::optional<std::string> codec;  // absent: ffprobe's summary is unreadable
    std::vector<std::pair<std::string, std::string>> plans;
    std::vector<std::string> steps;
    std::optional<std::string> failure;  // the remuxFailed text, when the call fails
  };
  // Any non-zero status, and also status 0 without an output, moves on to the next tier. The copy
  // tier is tried only for a copyable or unknown codec, so vp9 and mpeg4 begin with hardware. When
  // all fail, the error holds the last tier's text alone: with statuses 1, 69 and 187 it is
  // "software failed with 187".
  const std::vector<Row> rows = {
      {"h264 copies", "h264", {}, {"copy"}, std::nullopt},
      {"upper-case codec copies", "H264", {}, {"copy"}, std::nullopt},
      {"vp9 starts at tier 2", "vp9", {}, {"hardware"}, std::nullopt},
      {"mpeg4 falls to tier 3", "mpeg4", {{"hardware", "exit 1"}}, {"hardware", "software"}, std::nullopt},
      {"hevc copy fails, hardware fails",
       "hevc",
       {{"copy", "exit 1"}, {"hardware", "exit 1"}},
       {"copy", "hardware", "software"},
       std::nullopt},
      {"exit 2", "h264", {{"copy", "exit 2"}}, {"copy", "hardware"}, std::nullopt},
      {"exit 255", "h264", {{"copy", "exit 255"}}, {"copy", "hardware"}, std::nullopt},
      {"exit 0 without a file", "h264", {{"copy", "nofile"}}, {"copy", "hardware"}, std::nullopt},
      {"hardware without a file", "vp9", {{"hardware", "nofile"}}, {"hardware", "software"}, std::nullopt},
      {"unreadable summary copies first", std::nullopt, {}, {"copy"}, std::nullopt},
      {"all three fail",
       "h264",
       {{"copy", "exit 1"}, {"hardware", "exit 69"}, {"software", "exit 187"}},
       {"copy", "hardware", "software"},
       "software failed with 187\n"},
      {"tier 3 writes nothing",
       "vp9",
       {{"hardware", "exit 1"}, {"software", "nofile"}},
       {"hardware", "software"},
       "software wrote nothing\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Fresh stubs for each row keep plans and recorded calls from leaking into the next one; the
    // fixture's own stubs stay unused here.
    StubTools stubs;
    if (row.codec) {
      stubs.videoCodec(*row.codec);
    } else {
      stubs.subtitleStreams("{}");
      // With a summary that can't be parsed the codec is unknown, and an unknown codec is tried as
      // a copy first.
      stubs.directory().write("ffprobe-tech.json", "not json");
    }
    for (const auto& [step, action] : row.plans) stubs.plan(step, action);
    auto controller = makeController(stubs.ffmpeg(), stubs.ffprobe());
    const Url input = Url::fileURL(stubs.directory().write("media/movie.mkv", "x"));
    if (row.failure) {
      // remuxError gives an optional, and an empty one never equals an error, so an unexpected
      // success fails this check as well.
      EXPECT_EQ(remuxError(*controller, input), MediaPlaybackError::remuxFailed(*row.failure));
    } else {
      const RemuxResult result = remux(*controller, input);
      EXPECT_TRUE(std::filesystem::is_regular_file(result.mp4URL.path()));
    }
    // Subtitle runs would show up in this list too, so it also proves that a source without listed
    // subtitle streams starts none.
    EXPECT_EQ(stubs.ffmpegSteps(), row.steps);
  }
}

TEST_F(MediaPlaybackRemuxTests, WithoutFFprobeCopiesFirstAndExtractsNothing) {
  // The canned answers would send the remux to the hardware tier and yield one subtitle. The
  // opposite outcome below shows that they were never read.
  stubs_.videoCodec("vp9");
  stubs_.subtitleStreams(R"({"streams":[{"index":1,"codec_name":"subrip"}]})");
  auto controller = makeController(stubs_.ffmpeg(), std::nullopt);
  const RemuxResult result = remux(*controller, source("clip.webm"));
  EXPECT_TRUE(result.extractedSubtitles.empty());
  EXPECT_EQ(stubs_.ffmpegSteps(), (std::vector<std::string>{"copy"}));
  EXPECT_TRUE(stubs_.calls("ffprobe").empty());
}

TEST_F(MediaPlaybackRemuxTests, WithoutFFmpegNothingRuns) {
  auto controller = makeController(std::nullopt, stubs_.ffprobe());
  // The lack of ffmpeg is found before anything else is done: no probe runs and no work folder is
  // made.
  EXPECT_EQ(remuxError(*controller, source("clip.mkv")), MediaPlaybackError::ffmpegUnavailable());
  EXPECT_TRUE(stubs_.calls("ffprobe").empty());
  EXPECT_FALSE(std::filesystem::exists(workFolder()));
}

TEST_F(MediaPlaybackRemuxTests, AToolThatCannotStartEndsTheCallWithItsError) {
  const Url missing = Url::fileURL(stubs_.directory().file("bin/no-such-ffmpeg"));
  for (const std::string name : {"clip.mkv", "song.flac"}) {
    SCOPED_TRACE(name);
    auto controller = makeController(missing, stubs_.ffprobe());
    // The launch error isn't a MediaPlaybackError, so remux is called directly here. Unlike a tool
    // that runs and fails, a tool that can't be started ends the whole call, for video and audio
    // sources alike.
    EXPECT_THROW(remux(*controller, source(name)), platform::ProcessLaunchError);
  }
  // The failed launch of tier 1 tries no other tier: nothing was probed for subtitles either.
  for (const Arguments& run : stubs_.calls("ffprobe")) {
    // The calls may well hold the stream summary, which is read before the first tier starts. Only
    // the subtitle query, marked by -select_streams, must be absent.
    EXPECT_EQ(std::find(run.begin(), run.end(), "-select_streams"), run.end());
  }
}

// The limit of four counts the text streams tried, not the tracks gained, so failures among them
// aren't made up for by later streams.
TEST_F(MediaPlaybackRemuxTests, FirstFourTextStreamsBecomeNamedTracks) {
  stubs_.videoCodec("h264");
  // Six text streams around an image stream; stream 5's copy fails and stream 6's holds no cue, so
  // positions 2 and 3 are dropped, and streams 7 and 8 lie beyond the first four.
  stubs_.subtitleStreams(R"({"streams":[
      {"index":2,"codec_name":"subrip","tags":{"language":"eng"}},
      {"index":3,"codec_name":"hdmv_pgs_subtitle","tags":{"language":"fre"}},
      {"index":4,"codec_name":"ASS","tags":{"language":"tur","title":"Forced"}},
      {"index":5,"codec_name":"webvtt"},
      {"index":6,"codec_name":"mov_text","tags":{"language":"ger"}},
      {"index":7,"codec_name":"srt","tags":{"language":"spa"}},
      {"index":8,"codec_name":"text"}]})");
  const std::string cue = "1\n00:00:01,000 --> 00:00:02,500\nLine\n";
  stubs_.subtitleText(2, cue);
  stubs_.subtitleText(4, cue);
  stubs_.plan("subtitle-5", "exit 1");
  stubs_.subtitleText(6, "no cue here\n");
  stubs_.subtitleText(7, cue);
  stubs_.subtitleText(8, cue);
  auto controller = stubController();
  const RemuxResult result = remux(*controller, source("Film.mkv"));

  // Stream 3 is an image format and is passed over without a run. A subtitle that can't be
  // extracted doesn't fail the remux; the next one is simply tried.
  EXPECT_EQ(stubs_.ffmpegSteps(),
            (std::vector<std::string>{"copy", "subtitle-2", "subtitle-4", "subtitle-5", "subtitle-6"}));
  const std::string name = result.mp4URL.lastPathComponent();
  const std::string token = name.substr(std::string("Film-remux-").size(), 6);
  struct Expected {
    std::string name;
    std::string languageCode;
    std::string file;
  };
  // A title wins over the language as the track's name: stream 4 is called "Forced". Without a
  // title the language is shown in upper case, while the language code keeps its own spelling.
  const std::vector<Expected> expected = {
      {"ENG", "eng", "Film-" + token + "-sub0.srt"},
      {"Forced", "tur", "Film-" + token + "-sub1.srt"},
  };
  ASSERT_EQ(result.extractedSubtitles.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SubtitleTrack& track = result.extractedSubtitles[i];
    EXPECT_EQ(track.name, expected[i].name);
    EXPECT_EQ(track.languageCode, expected[i].languageCode);
    EXPECT_EQ(track.sourceURL, Url::fileURL(workFolder() + "/" + expected[i].file));
    EXPECT_EQ(track.format, SubtitleFormat::srt);
    EXPECT_EQ(track.offsetSeconds, 0);
    ASSERT_EQ(track.cues.size(), 1u);
    EXPECT_EQ(track.cues[0].text, "Line");
    EXPECT_DOUBLE_EQ(track.cues[0].endTime, 2.5);
  }
  const std::vector<Arguments> runs = stubs_.calls("ffmpeg");
  // One copy and four subtitle runs. The dropped streams keep their numbers: runs[3] is stream 5
  // and writes sub2, runs[4] is stream 6 and writes sub3, so file numbers don't always match
  // positions in the result.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[3].back(), workFolder() + "/Film-" + token + "-sub2.srt");
  EXPECT_EQ(runs[4].back(), workFolder() + "/Film-" + token + "-sub3.srt");
}

TEST_F(MediaPlaybackRemuxTests, UntaggedAndUpperCaseLanguagesNameTheirTracks) {
  stubs_.videoCodec("h264");
  // Three ways to a name: no tags at all, a language in mixed case, and a language that is a
  // number and not a string. The bad value counts as absent and doesn't spoil the title beside it.
  // Index 0 is a valid stream index, not a sign of a missing one.
  stubs_.subtitleStreams(R"({"streams":[{"index":0,"codec_name":"subrip"},
      {"index":1,"codec_name":"subrip","tags":{"language":"PT-br"}},
      {"index":2,"codec_name":"subrip","tags":{"language":7,"title":"Director"}}]})");
  const std::string cue = "1\n00:00:01,000 --> 00:00:02,000\nLine\n";
  for (int64_t index : {0, 1, 2}) stubs_.subtitleText(index, cue);
  auto controller = stubController();
  const RemuxResult result = remux(*controller, source("Film.mkv"));
  ASSERT_EQ(result.extractedSubtitles.size(), 3u);
  EXPECT_EQ(result.extractedSubtitles[0].name, "UND");
  EXPECT_EQ(result.extractedSubtitles[0].languageCode, "und");
  EXPECT_EQ(result.extractedSubtitles[1].name, "PT-BR");
  EXPECT_EQ(result.extractedSubtitles[1].languageCode, "PT-br");
  EXPECT_EQ(result.extractedSubtitles[2].name, "Director");
  EXPECT_EQ(result.extractedSubtitles[2].languageCode, "und");
}

TEST_F(MediaPlaybackRemuxTests, AFailingOrUnreadableSubtitleProbeExtractsNothing) {
  // In the first case the list is fine but ffprobe exits with 1, so it is ignored. The third shows
  // that one entry that isn't an object discards the whole list, even with a good stream before
  // it. In the fourth the streams aren't an array. In the last each entry is unusable by itself:
  // an index given as text, a fractional index, and no codec name.
  const std::vector<std::pair<std::string, std::optional<std::string>>> probes = {
      {R"({"streams":[{"index":1,"codec_name":"subrip"}]})", "1"},
      {"not json", std::nullopt},
      {R"({"streams":[{"index":1,"codec_name":"subrip"},7]})", std::nullopt},
      {R"({"streams":{"index":1}})", std::nullopt},
      {R"({"streams":[{"index":"1","codec_name":"subrip"},{"index":2.5,"codec_name":"subrip"},{"index":3}]})",
       std::nullopt},
  };
  for (const auto& [output, exitCode] : probes) {
    SCOPED_TRACE(output);
    StubTools stubs;
    stubs.videoCodec("h264");
    stubs.subtitleStreams(output);
    if (exitCode) stubs.directory().write("ffprobe-subs.exit", *exitCode);
    // The subtitle text is there, so an attempt to extract stream 1 would succeed and show up in
    // the result and the steps. The remux itself still succeeds in every case.
    stubs.subtitleText(1, "1\n00:00:01,000 --> 00:00:02,000\nLine\n");
    auto controller = makeController(stubs.ffmpeg(), stubs.ffprobe());
    const RemuxResult result = remux(*controller, Url::fileURL(stubs.directory().write("media/a.mkv", "x")));
    EXPECT_TRUE(result.extractedSubtitles.empty());
    EXPECT_EQ(stubs.ffmpegSteps(), (std::vector<std::string>{"copy"}));
  }
}

// The same source remuxed twice must give two files, with the first still in place after the
// second call. Six hexadecimal characters allow 16^6 = 16,777,216 tokens.
TEST_F(MediaPlaybackRemuxTests, EachCallDrawsItsOwnToken) {
  stubs_.videoCodec("h264");
  auto controller = stubController();
  const Url input = source("a.mkv");
  const Url first = remux(*controller, input).mp4URL;
  const Url second = remux(*controller, input).mp4URL;
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::exists(first.path()));
  EXPECT_TRUE(std::filesystem::exists(second.path()));
}

TEST_F(MediaPlaybackRemuxTests, PlayableMP4ReturnsTheOutputAndPassesErrorsOn) {
  stubs_.videoCodec("h264");
  auto controller = stubController();
  std::optional<Url> url;
  // This entry point hands back only the output's URL and isn't covered by the remux helper, so
  // the coroutine is driven here directly, with its lambda again kept within the call.
  platform::MainQueue::runUntilComplete(
      [&]() -> asio::awaitable<void> { url = co_await controller->remuxToPlayableMP4(source("a.mkv")); }());
  ASSERT_TRUE(url.has_value());
  EXPECT_TRUE(matchesTokenPattern(url->lastPathComponent(), "a-remux-", ".mp4"));

  // The same controller now meets failing tools: plans are read anew at each run. Every tier must
  // fail for the call to fail, and the error that comes through is the last tier's.
  stubs_.plan("copy", "exit 1");
  stubs_.plan("hardware", "exit 1");
  stubs_.plan("software", "exit 3");
  std::optional<MediaPlaybackError> failure;
  platform::MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    try {
      co_await controller->remuxToPlayableMP4(source("a.mkv"));
    } catch (const MediaPlaybackError& error) {
      // The error is copied out inside the coroutine, because the exception object is gone once
      // the handler ends.
      failure = error;
    }
  }());
  EXPECT_EQ(failure, MediaPlaybackError::remuxFailed("software failed with 3\n"));
}

TEST_F(MediaPlaybackRemuxTests, AFailedRemuxLeavesNoPartialFileAndEndsWithTheCause) {
  struct Row {
    const char* label;
    std::string source;
    std::vector<std::string> failingSteps;
  };
  const Row rows[] = {
      {"every video tier stops halfway", "movie.mkv", {"copy", "hardware", "software"}},
      {"the audio run stops halfway", "song.flac", {"audio"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The rows have separate stubs but share one work folder, so a file left by the first would
    // also fail the second.
    StubTools stubs;
    stubs.videoCodec("h264");
    // Each failing step writes "half" to its output before it exits with 1, so there is a real
    // file for the controller to remove.
    for (const std::string& step : row.failingSteps) stubs.plan(step, "partial 1");
    auto controller = makeController(stubs.ffmpeg(), stubs.ffprobe());
    const Url input = Url::fileURL(stubs.directory().write("media/" + row.source, "x"));
    const std::optional<MediaPlaybackError> error = remuxError(*controller, input);
    ASSERT_TRUE(error.has_value());
    // Only the last lines of the error output: the cause, not forty lines of progress.
    const std::string last = row.failingSteps.back();
    const std::string message = error->errorDescription();
    EXPECT_NE(message.find(last + " progress 39\n"), std::string::npos) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    EXPECT_EQ(message.find(last + " progress 36\n"), std::string::npos) << message;
    std::vector<std::string> left;
    // Listing the folder throws if it doesn't exist, so this needs the work folder itself to stay
    // behind while the files in it are removed.
    for (const auto& entry : std::filesystem::directory_iterator(workFolder())) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

// The outputs go to this user's own folder, never to a fixed folder in the shared /tmp that another
// user could make first.
TEST_F(MediaPlaybackRemuxTests, OutputsGoToThePerUserWorkFolder) {
  stubs_.videoCodec("h264");
  auto controller = stubController();
  const RemuxResult result = remux(*controller, source("a.mkv"));
  // The test needs TMPDIR to be set, as a std::string can't be built from a null pointer.
  const std::string tmp = std::getenv("TMPDIR");
  EXPECT_EQ(result.mp4URL.path(), tmp + "/StrevioRemux/" + result.mp4URL.lastPathComponent());
  struct stat info {};
  // lstat doesn't follow links, so a symbolic link in the folder's place would fail the directory
  // check below, where stat would report its target.
  ASSERT_EQ(::lstat((tmp + "/StrevioRemux").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask strips the file type from the mode and leaves the permission bits: the owner may do
  // everything, group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(MediaPlaybackRemuxTests, APlantedWorkFolderIsRefusedBeforeAnyToolRuns) {
  stubs_.videoCodec("h264");
  const std::string tmp = std::getenv("TMPDIR");
  test::TemporaryDirectory elsewhere;
  // The link has to be in place before the first remux, which would otherwise make the folder
  // itself. symlink fails when the name is taken, so this also checks that the temporary folder
  // starts without one.
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (tmp + "/StrevioRemux").c_str()), 0);
  auto controller = stubController();
  // A file error, not a MediaPlaybackError, tells that the folder was refused. The checks after it
  // show that no ffmpeg ran and that nothing was written through the link.
  EXPECT_THROW(remux(*controller, source("a.mkv")), platform::FileError);
  EXPECT_TRUE(stubs_.calls("ffmpeg").empty());
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(MediaPlaybackRemuxTests, WithoutTMPDIRTheWorkFolderIsThisUsersOwnUnderTmp) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may no longer be valid once the variable
  // is unset.
  const std::string savedValue = saved ? saved : "";
  ::unsetenv("TMPDIR");
  stubs_.videoCodec("h264");
  auto controller = stubController();
  const RemuxResult result = remux(*controller, source("a.mkv"));
  // Set back before the checks, so what follows sees the usual environment again.
  if (saved) ::setenv("TMPDIR", savedValue.c_str(), 1);
  // /tmp is shared between users, so the user's number becomes part of the folder's name there.
  // Under TMPDIR the name has no such suffix.
  const std::string folder = "/tmp/StrevioRemux-" + std::to_string(::getuid());
  EXPECT_EQ(result.mp4URL.path(), folder + "/" + result.mp4URL.lastPathComponent());
  std::error_code ignored;
  // This output lies in the real /tmp, outside the test's own folders, so it is removed by hand.
  // The error code overloads keep a failed removal from throwing.
  std::filesystem::remove(result.mp4URL.path(), ignored);
  std::filesystem::remove(folder, ignored);  // only when nothing else is in it
}

// MARK: - Real tools on media made here

class MediaPlaybackRemuxRealToolTests : public MediaPlaybackRemuxTests {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests and realController can
  // dereference both paths without checking them again.
  void SetUp() override {
    ffmpegPath_ = test::findProgram("ffmpeg");
    ffprobePath_ = test::findProgram("ffprobe");
    if (!ffmpegPath_ || !ffprobePath_) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  }
  std::unique_ptr<MediaPlaybackController> realController() {
    return makeController(Url::fileURL(*ffmpegPath_), Url::fileURL(*ffprobePath_));
  }
  std::string media(const std::string& name) const { return media_.file(name); }

  std::optional<std::string> ffmpegPath_;
  std::optional<std::string> ffprobePath_;
  test::TemporaryDirectory media_;
};

// Packs four characters with the first in the highest byte: "avc1" becomes 0x61766331. The array
// of five is the four characters and the closing null, so a code of another length doesn't
// compile. Each goes through uint8_t first, or a negative char would spread its sign over the
// higher bytes.
uint32_t fourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
         uint32_t(uint8_t(code[3]));
}

TEST_F(MediaPlaybackRemuxRealToolTests, H264MatroskaWithTwoSubRipStreamsCopiesIntoMP4) {
  const std::string english = media_.write("en.srt",
                                           "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n"
                                           "2\n00:00:01,100 --> 00:00:01,800\nAgain\n");
  const std::string turkish = media_.write("tr.srt", "1\n00:00:00,500 --> 00:00:01,500\nMerhaba\n");
  const std::string source = media("Show.S01E02.mkv");
  // The four maps take every input in order, giving video 0, sound 1 and subtitles 2 and 3. Left
  // to its own choice ffmpeg would keep one subtitle stream only. The second subtitle gets a
  // title, the first just a language, to cover both ways of naming a track.
  ASSERT_TRUE(test::runFFmpeg({"-f",
                               "lavfi",
                               "-i",
                               "testsrc=duration=2:size=320x240:rate=25",
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=frequency=440:duration=2",
                               "-i",
                               english,
                               "-i",
                               turkish,
                               "-map",
                               "0",
                               "-map",
                               "1",
                               "-map",
                               "2",
                               "-map",
                               "3",
                               "-c:v",
                               "libx264",
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               "-c:s",
                               "srt",
                               "-metadata:s:s:0",
                               "language=eng",
                               "-metadata:s:s:1",
                               "language=tur",
                               "-metadata:s:s:1",
                               "title=Forced",
                               source}));
  auto controller = realController();
  const RemuxResult result = remux(*controller, Url::fileURL(source));
  EXPECT_TRUE(matchesTokenPattern(result.mp4URL.lastPathComponent(), "Show.S01E02-remux-", ".mp4"));

  const platform::MediaAsset asset = platform::MediaAsset::open(result.mp4URL.path());
  EXPECT_NE(asset.formatName().find("mp4"), std::string::npos);
  const std::vector<platform::MediaTrack> video = asset.tracks(platform::MediaTrackKind::video);
  // The MP4 holds just the picture and the sound. The subtitles aren't carried in it but come back
  // as separate tracks below.
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].formatCode, fourCC("avc1"));
  EXPECT_EQ(asset.tracks(platform::MediaTrackKind::audio).size(), 1u);

  ASSERT_EQ(result.extractedSubtitles.size(), 2u);
  EXPECT_EQ(result.extractedSubtitles[0].name, "ENG");
  EXPECT_EQ(result.extractedSubtitles[0].languageCode, "eng");
  ASSERT_EQ(result.extractedSubtitles[0].cues.size(), 2u);
  EXPECT_EQ(result.extractedSubtitles[0].cues[1].text, "Again");
  EXPECT_EQ(result.extractedSubtitles[1].name, "Forced");
  EXPECT_EQ(result.extractedSubtitles[1].languageCode, "tur");
  ASSERT_EQ(result.extractedSubtitles[1].cues.size(), 1u);
  EXPECT_EQ(result.extractedSubtitles[1].cues[0].text, "Merhaba");
}

TEST_F(MediaPlaybackRemuxRealToolTests, MPEG4PartTwoAVIFallsThroughTheHardwareTierToLibx264) {
  const std::string source = media("old.avi");
  // If the first command fails, for instance in an ffmpeg without an MP3 encoder, the source is
  // made without sound. The remux takes either, as its audio map is optional.
  ASSERT_TRUE(
      test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=320x240:rate=25", "-f", "lavfi", "-i",
                       "sine=duration=1", "-c:v", "mpeg4", "-c:a", "mp3", source}) ||
      test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=320x240:rate=25", "-c:v", "mpeg4", source}));
  // The real ffmpeg behind a script that records which encoder each run asked for.
  const std::string log = media("encoders.log");
  // The script logs the argument after each -c:v and then replaces itself with the real ffmpeg
  // through exec, so exit status and error output reach the controller unchanged.
  const std::string wrapper = media_.write("ffmpeg-wrapper",
                                           "#!/bin/sh\nprev=''\nfor a in \"$@\"; do\n"
                                           "  [ \"$prev\" = -c:v ] && echo \"$a\" >> '" +
                                               log +
                                               "'\n"
                                               "  prev=\"$a\"\ndone\nexec '" +
                                               *ffmpegPath_ + "' \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  auto controller = makeController(Url::fileURL(wrapper), Url::fileURL(*ffprobePath_));
  const RemuxResult result = remux(*controller, Url::fileURL(source));
  // No "copy" line comes first, since mpeg4 isn't a copyable codec. The second line needs the
  // hardware encoder to fail, so this test expects an ffmpeg that can't use it.
  EXPECT_EQ(test::readFileOrEmpty(log), "h264_videotoolbox\nlibx264\n");
  const platform::MediaAsset asset = platform::MediaAsset::open(result.mp4URL.path());
  const std::vector<platform::MediaTrack> video = asset.tracks(platform::MediaTrackKind::video);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].formatCode, fourCC("avc1"));
  EXPECT_TRUE(result.extractedSubtitles.empty());
}

TEST_F(MediaPlaybackRemuxRealToolTests, AudioOnlyMatroskaBecomesM4A) {
  const std::string source = media("radio.mka");
  ASSERT_TRUE(test::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-c:a", "flac", source}));
  auto controller = realController();
  const RemuxResult result = remux(*controller, Url::fileURL(source));
  EXPECT_TRUE(matchesTokenPattern(result.mp4URL.lastPathComponent(), "radio-remux-", ".m4a"));
  EXPECT_TRUE(result.extractedSubtitles.empty());
  const platform::MediaAsset asset = platform::MediaAsset::open(result.mp4URL.path());
  EXPECT_TRUE(asset.tracks(platform::MediaTrackKind::video).empty());
  const std::vector<platform::MediaTrack> audio = asset.tracks(platform::MediaTrackKind::audio);
  ASSERT_EQ(audio.size(), 1u);
  // FLAC went in and AAC must come out. The code is padded to four characters, so the trailing
  // space belongs to it.
  EXPECT_EQ(audio[0].mediaSubtype, fourCC("aac "));
  ASSERT_TRUE(asset.durationSeconds().has_value());
  // AAC is coded in frames of 1024 samples, about 23 ms at 44.1 kHz, so the length can differ a
  // little from exactly 2 seconds.
  EXPECT_NEAR(*asset.durationSeconds(), 2.0, 0.1);
}

}  // namespace
}  // namespace strevio
