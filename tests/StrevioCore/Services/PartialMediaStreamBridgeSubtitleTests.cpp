/*
 * Checks how the bridge turns a media file's embedded text subtitles into parsed tracks, by having
 * it run ffprobe and ffmpeg as child programs. Most tests replace both tools with shell scripts
 * written into a scoped home, so stream listings, failures and timing are under the test's
 * control; one test uses the real tools. The synchronous tests call the extraction through the
 * access helper and inspect the returned tracks and the files in the session directory. The
 * background tests start a bridge first, then launch the extraction with a generation value and
 * serve the main queue, since a result counts only if its generation is still the bridge's current
 * one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "tests/StrevioCore/Services/PartialMediaStreamBridgeTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using namespace std::chrono_literals;
using Access = PartialMediaStreamBridgeTestAccess;
using test::ScopedHome;
using test::serveMainQueueUntil;

// Builds the working directories, the fake tools and the bridge for one test. Everything lies
// under home_, so a fixture must outlive the bridges and URLs taken from it; the tests declare it
// first for that reason.
class SubtitleFixture {
 public:
  SubtitleFixture() {
    // Created up front because the fake converter's cp does not make directories, and some tests
    // write their own inputs straight into work().
    std::filesystem::create_directories(work() + "/session");
    logger_ = std::make_shared<tarn::TarnAppLogger>("StrevioBridgeTest",
                                                    platform::Url::fileURL(home_.root().path() + "/logs", true),
                                                    1 << 20, 1, tarn::TarnAppLogger::VersionProvider{});
  }
  std::string work() const { return home_.root().path() + "/work"; }
  platform::Url sessionDir() const { return platform::Url::fileURL(work() + "/session", true); }
  // The content is just the text "mkv", not real media. That is enough for the fake tools, which
  // never open their input. Repeated calls rewrite the same path and so give equal URLs.
  platform::Url source() const { return platform::Url::fileURL(home_.root().write("media/movie.mkv", "mkv")); }
  platform::Url tool(const std::string& name, const std::string& body) const {
    // The shebang line lets the file be executed directly, and the mode set below gives it the
    // execute permission it needs. Writing the same name again replaces the script, so a fixture
    // holds one ffmpeg and one ffprobe at a time.
    const std::string path = home_.root().write("tools/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return platform::Url::fileURL(path);
  }
  // A fake ffprobe that prints the listing.
  platform::Url probe(const std::string& json) const { return tool("ffprobe", "cat <<'EOF'\n" + json + "\nEOF\n"); }
  // A fake ffmpeg that logs its arguments and writes the SRT text into its last argument.
  platform::Url converter(const std::string& srt) const {
    // The text goes through a file and cp instead of being embedded in the script, so line breaks
    // and quotes in it need no shell escaping.
    home_.root().write("tools/cue.srt", srt);
    // The empty loop walks the positional arguments and leaves the final one in last, which is the
    // output path. For "-i in.mkv out.srt" it ends with last=out.srt. The log is opened for
    // appending, so each run adds one line and a test can tell how often the tool ran.
    return tool("ffmpeg", "echo \"$@\" >> '" + log() + "'\nfor last; do :; done\ncp '" + home_.root().path() +
                              "/tools/cue.srt' \"$last\"\n");
  }
  std::string log() const { return home_.root().path() + "/ffmpeg-args.log"; }
  std::unique_ptr<PartialMediaStreamBridge> bridge(const platform::Url& ffmpeg, const platform::Url& ffprobe) {
    PartialMediaStreamBridge::Options options;
    options.logger = logger_;
    return std::make_unique<PartialMediaStreamBridge>(ffmpeg, ffprobe, options);
  }

 private:
  // Declared before logger_ because the constructor builds the log path from it, and because
  // members are destroyed in reverse order, so the fixture lets go of the logger before the home.
  ScopedHome home_;
  std::shared_ptr<tarn::TarnAppLogger> logger_;
};

const std::string kCue = "1\n00:00:01,000 --> 00:00:02,500\nMerhaba\n";

// Two numbers must not be mixed up here: ffmpeg is addressed by the container's stream index, 3,
// while the output file is numbered by the zero-based position in the subtitle listing, 1. The
// skipped image stream still uses up position 0.
TEST(PartialMediaStreamBridgeSubtitles, AnImageStreamFirstLeavesTheSubripStreamOfPositionOne) {
  SubtitleFixture fixture;
  const platform::Url ffprobe = fixture.probe(
      R"({"streams":[{"index":2,"codec_name":"hdmv_pgs_subtitle"},{"index":3,"codec_name":"subrip","tags":{"language":"tur"}}]})");
  const platform::Url ffmpeg = fixture.converter(kCue);
  const platform::Url source = fixture.source();
  const auto tracks = Access::extractTextSubtitles(source, fixture.sessionDir(), ffmpeg, ffprobe);
  ASSERT_EQ(tracks.size(), 1u);
  // Without a title tag the name falls back to the language code in upper case.
  EXPECT_EQ(tracks[0].name, "TUR");
  EXPECT_EQ(tracks[0].languageCode, "tur");
  EXPECT_EQ(tracks[0].format, SubtitleFormat::srt);
  EXPECT_EQ(tracks[0].offsetSeconds, 0);
  ASSERT_EQ(tracks[0].cues.size(), 1u);
  EXPECT_EQ(tracks[0].cues[0].text, "Merhaba");
  EXPECT_EQ(tracks[0].sourceURL, platform::Url::fileURL(fixture.work() + "/session/sub_1.srt"));
  // Comparing the whole log shows that the converter ran exactly once, so the image stream was
  // never handed to it. It also pins the argument order, with the output path last, which the fake
  // converter relies on.
  EXPECT_EQ(test::readFileOrEmpty(fixture.log()), "-y -v error -err_detect ignore_err -i " + source.path() +
                                                      " -map 0:3 -c:s srt " + fixture.work() + "/session/sub_1.srt\n");
}

TEST(PartialMediaStreamBridgeSubtitles, FiveTextStreamsGiveAtMostFourTracks) {
  SubtitleFixture fixture;
  const platform::Url ffprobe = fixture.probe(
      R"({"streams":[{"index":1,"codec_name":"subrip","tags":{"title":"Forced"}},{"index":2,"codec_name":"ass"},{"index":3,"codec_name":"webvtt"},{"index":4,"codec_name":"mov_text"},{"index":5,"codec_name":"subrip"}]})");
  const auto tracks =
      Access::extractTextSubtitles(fixture.source(), fixture.sessionDir(), fixture.converter(kCue), ffprobe);
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[0].name, "Forced");
  // A stream without a language tag gets the code "und". The title still wins as the name for this
  // track, whereas the next one has neither tag and is named "UND".
  EXPECT_EQ(tracks[0].languageCode, "und");
  EXPECT_EQ(tracks[1].name, "UND");
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(std::filesystem::exists(fixture.work() + "/session/sub_" + std::to_string(n) + ".srt")) << n;
  }
  // The fifth stream would have position 4, so a missing sub_4.srt shows that it was not converted
  // at all, not merely dropped from the result.
  EXPECT_FALSE(std::filesystem::exists(fixture.work() + "/session/sub_4.srt"));
}

// Each row breaks one step, and the result must be an empty list. The first row prints a valid
// listing but exits with 1, so good output does not make up for a failing exit status. The last
// two rows exit with 0, so a successful status alone does not yield a track either.
TEST(PartialMediaStreamBridgeSubtitles, FailuresLeaveStreamsOutSilently) {
  struct Row {
    const char* name;
    std::string probeBody;
    std::string converterBody;
  };
  const std::string listing = R"({"streams":[{"index":1,"codec_name":"subrip"}]})";
  const std::vector<Row> rows = {
      {"ffprobe fails", "echo '" + listing + "'\nexit 1\n", "exit 0\n"},
      {"ffprobe prints no JSON", "echo 'Invalid data'\n", "exit 0\n"},
      {"the conversion fails", "echo '" + listing + "'\n", "exit 1\n"},
      {"the conversion writes nothing", "echo '" + listing + "'\n", "exit 0\n"},
      {"the conversion writes an empty file", "echo '" + listing + "'\n", "for last; do :; done\n: > \"$last\"\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fixture for each row keeps tools and output files of an earlier row from affecting the
    // next.
    SubtitleFixture fixture;
    const auto tracks =
        Access::extractTextSubtitles(fixture.source(), fixture.sessionDir(), fixture.tool("ffmpeg", row.converterBody),
                                     fixture.tool("ffprobe", row.probeBody));
    EXPECT_TRUE(tracks.empty());
  }
}

TEST(PartialMediaStreamBridgeSubtitles, AMissingToolGivesNoTracks) {
  SubtitleFixture fixture;
  const platform::Url missing = platform::Url::fileURL(fixture.work() + "/no-such-tool");
  EXPECT_TRUE(Access::extractTextSubtitles(fixture.source(), fixture.sessionDir(), missing, missing).empty());
}

TEST(PartialMediaStreamBridgeSubtitles, AnMKVWithTwoSubripStreamsGivesTwoTracks) {
  const auto ffmpegPath = test::findProgram("ffmpeg");
  const auto ffprobePath = test::findProgram("ffprobe");
  // Skipped, not failed, on machines where either program is not found.
  if (!ffmpegPath || !ffprobePath) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  SubtitleFixture fixture;
  const std::string english = fixture.work() + "/english.srt";
  const std::string turkish = fixture.work() + "/turkish.srt";
  platform::FileIO::writeFileAtomically(english,
                                        "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n"
                                        "2\n00:00:01,200 --> 00:00:01,800\nWorld\n");
  platform::FileIO::writeFileAtomically(turkish, "1\n00:00:00,300 --> 00:00:01,500\nMerhaba\n");
  const std::string movie = fixture.work() + "/two-subs.mkv";
  // The mapping order fixes the layout: video is stream 0, the English text stream 1 and the
  // Turkish one stream 2. The Turkish stream gets a language but no title, so one movie covers
  // both ways of naming a track.
  ASSERT_TRUE(test::runFFmpeg({"-f",
                               "lavfi",
                               "-i",
                               "color=c=black:s=64x48:d=2:r=10",
                               "-i",
                               english,
                               "-i",
                               turkish,
                               "-map",
                               "0:v",
                               "-map",
                               "1:s",
                               "-map",
                               "2:s",
                               "-c:v",
                               "mpeg4",
                               "-c:s",
                               "srt",
                               "-metadata:s:s:0",
                               "language=eng",
                               "-metadata:s:s:0",
                               "title=English",
                               "-metadata:s:s:1",
                               "language=tur",
                               movie}));
  const auto tracks =
      Access::extractTextSubtitles(platform::Url::fileURL(movie), fixture.sessionDir(),
                                   platform::Url::fileURL(*ffmpegPath), platform::Url::fileURL(*ffprobePath));
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].name, "English");
  EXPECT_EQ(tracks[0].languageCode, "eng");
  ASSERT_EQ(tracks[0].cues.size(), 2u);
  EXPECT_EQ(tracks[0].cues[0].text, "Hello");
  // Times are floating-point seconds after a round trip through the container, hence the
  // tolerance.
  EXPECT_NEAR(tracks[0].cues[0].startTime, 0.2, 0.01);
  // Numbered 0 although the stream's container index is 1, because the video stream does not count
  // towards the position.
  EXPECT_EQ(tracks[0].sourceURL, platform::Url::fileURL(fixture.work() + "/session/sub_0.srt"));
  EXPECT_EQ(tracks[1].name, "TUR");
  EXPECT_EQ(tracks[1].languageCode, "tur");
  ASSERT_EQ(tracks[1].cues.size(), 1u);
  EXPECT_EQ(tracks[1].cues[0].text, "Merhaba");
  EXPECT_EQ(tracks[1].sourceURL, platform::Url::fileURL(fixture.work() + "/session/sub_1.srt"));
}

TEST(PartialMediaStreamBridgeSubtitles, TheBackgroundTaskDeliversOnceForTheCurrentGeneration) {
  SubtitleFixture fixture;
  auto bridge =
      fixture.bridge(fixture.converter(kCue), fixture.probe(R"({"streams":[{"index":1,"codec_name":"subrip"}]})"));
  std::vector<std::vector<SubtitleTrack>> deliveries;
  bridge->onExtractedSubtitles = [&](const std::vector<SubtitleTrack>& tracks) { deliveries.push_back(tracks); };
  // Must come before the generation is read below, because a start makes earlier generations
  // stale.
  bridge->start(fixture.source(), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  Access::startBackgroundSubtitleExtraction(*bridge, Access::generation(*bridge), fixture.source(),
                                            fixture.sessionDir(), *bridge->ffmpegURL(), *bridge->ffprobeURL());
  // The callback arrives through the main queue, so the test has to serve it while waiting;
  // blocking the thread would keep the delivery from running.
  ASSERT_TRUE(serveMainQueueUntil([&] { return !deliveries.empty(); }, 20s));
  ASSERT_EQ(deliveries.size(), 1u);
  ASSERT_EQ(deliveries[0].size(), 1u);
  EXPECT_EQ(deliveries[0][0].cues[0].text, "Merhaba");
  bridge->stopSession();
}

// The fake ffprobe sleeps for 0.3 s so that the second start, about 20 ms later, falls while the
// extraction is still under way.
TEST(PartialMediaStreamBridgeSubtitles, ANewerStartDropsTheDelivery) {
  SubtitleFixture fixture;
  auto bridge = fixture.bridge(
      fixture.converter(kCue),
      fixture.tool("ffprobe", "sleep 0.3\necho '{\"streams\":[{\"index\":1,\"codec_name\":\"subrip\"}]}'\n"));
  std::vector<std::vector<SubtitleTrack>> deliveries;
  bridge->onExtractedSubtitles = [&](const std::vector<SubtitleTrack>& tracks) { deliveries.push_back(tracks); };
  bridge->start(fixture.source(), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  Access::startBackgroundSubtitleExtraction(*bridge, Access::generation(*bridge), fixture.source(),
                                            fixture.sessionDir(), *bridge->ffmpegURL(), *bridge->ffprobeURL());
  // The condition is never true, so this simply serves the queue for the given time.
  serveMainQueueUntil([] { return false; }, 20ms);
  bridge->start(fixture.source(), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  // The extraction itself runs to its end and leaves its file; only the delivery is dropped.
  EXPECT_TRUE(serveMainQueueUntil([&] { return std::filesystem::exists(fixture.work() + "/session/sub_0.srt"); }, 20s));
  // The file appears before a delivery could be made, so the queue is served a little longer to
  // give an unwanted delivery the chance to show up.
  serveMainQueueUntil([] { return false; }, 300ms);
  EXPECT_TRUE(deliveries.empty());
  bridge->stopSession();
}

// Unlike the test above, no second start is involved: the extraction is launched with a foreign
// generation from the outset, so the comparison alone must hold the delivery back.
TEST(PartialMediaStreamBridgeSubtitles, AStaleGenerationNeverDelivers) {
  SubtitleFixture fixture;
  auto bridge =
      fixture.bridge(fixture.converter(kCue), fixture.probe(R"({"streams":[{"index":1,"codec_name":"subrip"}]})"));
  int deliveries = 0;
  bridge->onExtractedSubtitles = [&](const std::vector<SubtitleTrack>&) { ++deliveries; };
  bridge->start(fixture.source(), PartialMediaBridgeReason::nonNativeLocalContainer, std::nullopt);
  const platform::Uuid stale;  // never the bridge's
  Access::startBackgroundSubtitleExtraction(*bridge, stale, fixture.source(), fixture.sessionDir(),
                                            *bridge->ffmpegURL(), *bridge->ffprobeURL());
  // Waiting for the output file proves that the extraction really ran; otherwise a count of zero
  // could just mean that nothing had happened yet.
  EXPECT_TRUE(serveMainQueueUntil([&] { return std::filesystem::exists(fixture.work() + "/session/sub_0.srt"); }, 20s));
  serveMainQueueUntil([] { return false; }, 300ms);
  EXPECT_EQ(deliveries, 0);
  bridge->stopSession();
}

}  // namespace
}  // namespace strevio
