/*
 * Tests how the HLS playlists of several encoding passes are read and joined into one. Each pass
 * has its own folder, p0, p1 and so on, with a stream.m3u8 and segment files. The parser turns one
 * such playlist into the segments that are ready on disk, and the join strings those together
 * under a single header, with folder prefixes and discontinuity marks. The tests write real files
 * to temporary folders, since readiness depends on what is on disk, and compare the joined text
 * exactly. The last test does the same with output from ffmpeg.
 */
#include "StrevioCore/Engine/LocalHLSPlaylistEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Text/TextScanning.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::TemporaryDirectory;

// One pass folder as a test writes it: its playlist text and its segment files with their sizes.
struct PassFixture {
  // Becomes the folder name p<pass>. Numbers may have gaps, which is how a row leaves out a middle
  // pass.
  int pass;
  std::string playlist;
  // Independent of the playlist text: a segment named there but absent here is missing on disk,
  // and a size of 0 makes a file that exists but is not ready.
  std::map<std::string, std::size_t> files;
};

void writePass(const TemporaryDirectory& root, const PassFixture& fixture) {
  const std::string folder = fmt::format("p{}", fixture.pass);
  root.write(folder + "/stream.m3u8", fixture.playlist);
  for (const auto& [name, size] : fixture.files) root.write(folder + "/" + name, std::string(size, 'x'));
}

platform::Url folderURL(const std::string& path) { return platform::Url::fileURL(path, true); }

// Builds a new session state for each call, so two joins on the same root share nothing but the
// files on disk.
LocalHLSJoinedPlaylist join(const TemporaryDirectory& root, bool fmp4, int64_t passCount, bool finished) {
  return LocalHLSPlaylistEngine::synthesizePlaylist(
      LocalHLSSessionState("s", folderURL(root.path()), fmp4, passCount, finished));
}

// The header expected for TS sessions, which use version 3. It ends in a line break so that
// segment lines can be appended directly. Rows for fMP4 spell out their header because they use
// version 7.
std::string tsHeader(int64_t targetDuration) {
  return fmt::format(
      "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:{}\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:EVENT\n",
      targetDuration);
}

// ---- the pass parser ----

TEST(LocalHLSPassPlaylist, TargetDurationIsTheLargestPositiveTagNeverBelowFour) {
  struct Row {
    const char* text;
    int64_t expected;
  };
  // The tag's value must be a whole integer after blanks are trimmed. "6.5" and "12abc" are
  // dropped rather than cut to 6 or 12, and a number too large for 64 bits is dropped rather than
  // clamped. What remains is compared with the floor of 4, so 2 and -20 both give 4. The order of
  // the tags does not matter: 6 then 9 and 9 then 6 both give 9.
  const Row rows[] = {
      {"", 4},
      {"  \n\n \r\n", 4},
      {"#EXT-X-TARGETDURATION:2\n", 4},
      {"#EXT-X-TARGETDURATION:10\n", 10},
      {"#EXT-X-TARGETDURATION:6\n#EXT-X-TARGETDURATION:9\n", 9},
      {"#EXT-X-TARGETDURATION:9\n#EXT-X-TARGETDURATION:6\n", 9},
      {"#EXT-X-TARGETDURATION:6.5\n", 4},
      {"#EXT-X-TARGETDURATION: 7 \n", 7},
      {"#EXT-X-TARGETDURATION:+8\n", 8},
      {"#EXT-X-TARGETDURATION:-20\n", 4},
      {"#EXT-X-TARGETDURATION:12abc\n", 4},
      {"#EXT-X-TARGETDURATION:99999999999999999999\n", 4},
      {"#ext-x-targetduration:12\n", 4},
  };
  TemporaryDirectory folder;
  for (const auto& row : rows) {
    EXPECT_EQ(LocalHLSPlaylistEngine::parsePassPlaylist(row.text, 0, folderURL(folder.path())).targetDuration,
              row.expected)
        << row.text;
  }
}

TEST(LocalHLSPassPlaylist, SegmentsNeedADurationABareNameAndANonEmptyFile) {
  TemporaryDirectory folder;
  for (const char* name : {"a.ts", "b.ts", "c.ts", "d.ts", "e.ts"}) folder.write(name, "data");
  folder.write("empty.ts", "");
  // A folder under an acceptable segment name: a check for mere existence would let it through.
  platform::FileIO::createDirectories(folder.file("dir.ts"));
  // Exists and has data, so when a playlist names it, the refusal must come from the slash in the
  // name and not from a missing file.
  folder.write("sub/x.ts", "data");
  const platform::Url url = folderURL(folder.path());

  struct Row {
    const char* what;
    const char* text;
    std::vector<std::pair<std::string, double>> expected;
  };
  // The parser carries one pending duration from an EXTINF line to the next line that is not a
  // tag. An invalid EXTINF leaves the pending value alone, so 5 followed by 0 still gives 5. A
  // name uses the value up even when it is refused: after "sub/x.ts" takes the 5, a.ts has no
  // duration and is dropped. In the Unicode row the literals break after \x85 and \xA9 because the
  // a and b that follow are hex digits and would extend the escapes.
  const Row rows[] = {
      {"no EXTINF before the name", "a.ts\n", {}},
      {"plain", "#EXTINF:6.0,\na.ts\n#EXTINF:4.2,\nb.ts\n", {{"a.ts", 6.0}, {"b.ts", 4.2}}},
      {"ffmpeg's own tags",
       "#EXTM3U\n#EXT-X-VERSION:6\n#EXT-X-INDEPENDENT-SEGMENTS\n#EXTINF:6.000000,\na.ts\n",
       {{"a.ts", 6.0}}},
      {"a title after the comma", "#EXTINF:2.5,Title, more\na.ts\n", {{"a.ts", 2.5}}},
      {"no comma", "#EXTINF:3\na.ts\n", {{"a.ts", 3.0}}},
      {"blank around the number", "#EXTINF:  3.5 ,\na.ts\n", {{"a.ts", 3.5}}},
      {"empty pieces before the number", "#EXTINF:,,1.5,\na.ts\n", {{"a.ts", 1.5}}},
      {"zero sets nothing", "#EXTINF:0,\na.ts\n", {}},
      {"negative sets nothing", "#EXTINF:-1,\na.ts\n", {}},
      {"not a number", "#EXTINF:abc,\na.ts\n", {}},
      {"infinity", "#EXTINF:inf,\na.ts\n", {}},
      {"nan", "#EXTINF:nan,\na.ts\n", {}},
      {"an invalid EXTINF keeps the earlier pending duration", "#EXTINF:5,\n#EXTINF:0,\na.ts\n", {{"a.ts", 5.0}}},
      {"a later EXTINF replaces a pending one", "#EXTINF:5,\n#EXTINF:7,\na.ts\n", {{"a.ts", 7.0}}},
      {"a duration is used once", "#EXTINF:5,\na.ts\nb.ts\n", {{"a.ts", 5.0}}},
      {"a path uses up the duration", "#EXTINF:5,\nsub/x.ts\na.ts\n#EXTINF:4,\nb.ts\n", {{"b.ts", 4.0}}},
      {"an absolute path", "#EXTINF:5,\n/etc/passwd\n", {}},
      {"a parent reference", "#EXTINF:5,\n..\n#EXTINF:5,\n..a.ts\n#EXTINF:5,\na.ts\n", {{"a.ts", 5.0}}},
      {"a backslash", "#EXTINF:5,\nsub\\x.ts\n", {}},
      {"missing file, later ones still read", "#EXTINF:1,\nmissing.ts\n#EXTINF:2,\na.ts\n", {{"a.ts", 2.0}}},
      {"empty file, later ones still read", "#EXTINF:1,\nempty.ts\n#EXTINF:2,\na.ts\n", {{"a.ts", 2.0}}},
      {"a folder is no segment", "#EXTINF:1,\ndir.ts\n#EXTINF:2,\na.ts\n", {{"a.ts", 2.0}}},
      {"comments and unknown tags",
       "# comment\n#EXT-X-ENDLIST\n#EXTINF:1,\n#EXT-X-DISCONTINUITY\na.ts\n",
       {{"a.ts", 1.0}}},
      {"blanks around lines", "   #EXTINF:1,  \n\t a.ts \t\n", {{"a.ts", 1.0}}},
      {"CR line ends", "#EXTINF:1,\ra.ts\r#EXTINF:2,\rb.ts\r", {{"a.ts", 1.0}, {"b.ts", 2.0}}},
      {"CRLF line ends", "#EXTINF:1,\r\na.ts\r\n#EXTINF:2,\r\nb.ts\r\n", {{"a.ts", 1.0}, {"b.ts", 2.0}}},
      {"Unicode line breaks",
       "#EXTINF:1,\xC2\x85"
       "a.ts\xE2\x80\xA8#EXTINF:2,\xE2\x80\xA9"
       "b.ts\v#EXTINF:3,\f"
       "c.ts",
       {{"a.ts", 1.0}, {"b.ts", 2.0}, {"c.ts", 3.0}}},
      {"lower-case tag is no tag and no segment", "#extinf:1,\na.ts\n", {}},
  };
  for (const auto& row : rows) {
    const LocalHLSPassPlaylist parsed = LocalHLSPlaylistEngine::parsePassPlaylist(row.text, 3, url);
    std::vector<std::pair<std::string, double>> got;
    for (const auto& segment : parsed.segments) {
      // The pass index given to the parser is 3, not 0, so a parser that ignored the argument and
      // left a zero would be caught.
      EXPECT_EQ(segment.passIndex, 3) << row.what;
      EXPECT_FALSE(segment.mapFilename) << row.what;
      got.emplace_back(segment.filename, segment.durationSeconds);
    }
    EXPECT_EQ(got, row.expected) << row.what;
  }
}

TEST(LocalHLSPassPlaylist, MapNameIsTheLastAcceptedMapBeforeTheSegment) {
  TemporaryDirectory folder;
  for (const char* name : {"s1.m4s", "s2.m4s", "s3.m4s", "s4.m4s"}) folder.write(name, "data");
  // A map applies to the segments after it until another is accepted. s1 comes before any map and
  // has none. The five maps ahead of s3 are refused (parent path, slash, no quotes, unclosed
  // quote, empty name), so s3 keeps init_0.mp4. For s4 the URI is found behind another attribute.
  // No init file is written to the folder, so accepting a map name does not depend on the file
  // being there.
  const std::string text =
      "#EXTINF:1,\ns1.m4s\n"
      "#EXT-X-MAP:URI=\"init_0.mp4\"\n#EXTINF:1,\ns2.m4s\n"
      "#EXT-X-MAP:URI=\"../secret.mp4\"\n#EXT-X-MAP:URI=\"a/b.mp4\"\n#EXT-X-MAP:URI=init.mp4\n"
      "#EXT-X-MAP:URI=\"unclosed.mp4\n#EXT-X-MAP:URI=\"\"\n#EXTINF:1,\ns3.m4s\n"
      "#EXT-X-MAP:BYTERANGE=\"10@0\",URI=\"init_1.mp4\"\n#EXTINF:1,\ns4.m4s\n";
  const auto parsed = LocalHLSPlaylistEngine::parsePassPlaylist(text, 0, folderURL(folder.path()));
  // Must stop the test on a mismatch, because the lines below index the segments directly.
  ASSERT_EQ(parsed.segments.size(), 4u);
  EXPECT_EQ(parsed.segments[0].mapFilename, std::nullopt);
  EXPECT_EQ(parsed.segments[1].mapFilename, "init_0.mp4");
  EXPECT_EQ(parsed.segments[2].mapFilename, "init_0.mp4");
  EXPECT_EQ(parsed.segments[3].mapFilename, "init_1.mp4");
  EXPECT_EQ(parsed.segments[1], (LocalHLSSegmentEntry{0, "s2.m4s", 1.0, "init_0.mp4"}));
}

TEST(LocalHLSPassPlaylist, AnEndListLineMarksThePassEnded) {
  TemporaryDirectory folder;
  folder.write("a.ts", "data");
  const platform::Url url = folderURL(folder.path());
  EXPECT_FALSE(LocalHLSPlaylistEngine::parsePassPlaylist("#EXTINF:1,\na.ts\n", 0, url).isEnded);
  // Blanks and a CR around the tag are trimmed before the comparison, which then needs the whole
  // line: ENDLISTX in the next check does not end the pass.
  EXPECT_TRUE(LocalHLSPlaylistEngine::parsePassPlaylist("#EXTINF:1,\na.ts\n  #EXT-X-ENDLIST \r\n", 0, url).isEnded);
  EXPECT_FALSE(LocalHLSPlaylistEngine::parsePassPlaylist("#EXTINF:1,\na.ts\n#EXT-X-ENDLISTX\n", 0, url).isEnded);
}

// ---- the joined playlist ----

TEST(LocalHLSJoinedPlaylist, ExactTexts) {
  struct Row {
    const char* what;
    std::vector<PassFixture> passes;
    bool fmp4;
    int64_t passCount;
    bool finished;
    std::string expected;
    int64_t count;
    double total;
  };
  const std::string oneTsPass = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg0.ts\n#EXTINF:4.2,\nseg1.ts\n";
  const std::map<std::string, std::size_t> twoTs{{"seg0.ts", 100}, {"seg1.ts", 50}};
  // An ended pass shows its last segment only when it is the last pass of a finished session. An
  // EVENT playlist may only be appended to, so a segment once listed could not be withdrawn when a
  // later pass continues. Discontinuity lines stand between passes that contributed segments, and
  // the target duration comes from those passes alone. A finished session without ready segments
  // gets no ENDLIST. An fMP4 group takes its map from its first segment, so init_9.mp4 is ignored,
  // and falls back to init.mp4 when the pass names none.
  const Row rows[] = {
      {"one TS pass, unfinished",
       {{0, oneTsPass, twoTs}},
       false,
       1,
       false,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n#EXTINF:4.200,\np0/seg1.ts\n",
       2,
       10.2},
      {"one TS pass, finished",
       {{0, oneTsPass, twoTs}},
       false,
       1,
       true,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n#EXTINF:4.200,\np0/seg1.ts\n#EXT-X-ENDLIST\n",
       2,
       10.2},
      {"an ended pass holds its last segment back while the session may go on",
       {{0, oneTsPass + "#EXT-X-ENDLIST\n", twoTs}},
       false,
       1,
       false,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n",
       1,
       6.0},
      {"an ended last pass of a finished session shows its last segment",
       {{0, oneTsPass + "#EXT-X-ENDLIST\n", twoTs}},
       false,
       1,
       true,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n#EXTINF:4.200,\np0/seg1.ts\n#EXT-X-ENDLIST\n",
       2,
       10.2},
      {"an ended pass that a later pass continues never shows its last segment",
       {{0, oneTsPass + "#EXT-X-ENDLIST\n", twoTs}, {1, "#EXTINF:3,\nseg0.ts\n#EXT-X-ENDLIST\n", {{"seg0.ts", 10}}}},
       false,
       2,
       true,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:3.000,\np1/seg0.ts\n#EXT-X-ENDLIST\n",
       2,
       9.0},
      {"an ended pass whose only segment is held back adds nothing",
       {{0, "#EXTINF:2,\na.ts\n#EXT-X-ENDLIST\n", {{"a.ts", 1}}}},
       false,
       1,
       false,
       tsHeader(4),
       0,
       0.0},
      {"passCount 0 joins p0 only",
       {{0, oneTsPass, twoTs}, {1, "#EXTINF:3,\nseg0.ts\n", {{"seg0.ts", 10}}}},
       false,
       0,
       false,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n#EXTINF:4.200,\np0/seg1.ts\n",
       2,
       10.2},
      {"two TS passes, target from the largest tag",
       {{0, "#EXT-X-TARGETDURATION:3\n#EXTINF:2.5,\nseg0.ts\n", {{"seg0.ts", 10}}},
        {1,
         "#EXT-X-TARGETDURATION:11\n#EXTINF:10.5,\nseg0.ts\n#EXTINF:0.0004,\nseg1.ts\n",
         {{"seg0.ts", 10}, {"seg1.ts", 10}}}},
       false,
       2,
       true,
       tsHeader(11) +
           "#EXTINF:2.500,\np0/seg0.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:10.500,\np1/seg0.ts\n#EXTINF:0.000,\np1/"
           "seg1.ts\n#EXT-X-ENDLIST\n",
       3,
       13.0004},
      {"missing middle pass",
       {{0, "#EXTINF:2,\na.ts\n", {{"a.ts", 1}}}, {2, "#EXTINF:2,\nb.ts\n", {{"b.ts", 1}}}},
       false,
       3,
       false,
       tsHeader(4) + "#EXTINF:2.000,\np0/a.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:2.000,\np2/b.ts\n",
       2,
       4.0},
      {"a pass without ready segments adds nothing, not even its target",
       {{0, "#EXTINF:2,\na.ts\n", {{"a.ts", 1}}},
        {1, "#EXT-X-TARGETDURATION:30\n#EXTINF:2,\nb.ts\n", {{"b.ts", 0}}},
        {2, "", {}},
        {3, "#EXTINF:2,\nc.ts\n", {{"c.ts", 1}}}},
       false,
       4,
       false,
       tsHeader(4) + "#EXTINF:2.000,\np0/a.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:2.000,\np3/c.ts\n",
       2,
       4.0},
      {"no ready segment, finished: the five header lines only",
       {{0, "#EXT-X-TARGETDURATION:8\n#EXTINF:2,\nmissing.ts\n", {}}},
       false,
       1,
       true,
       tsHeader(4),
       0,
       0.0},
      {"no pass folder at all",
       {},
       true,
       2,
       false,
       "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:EVENT\n",
       0,
       0.0},
      {"CRLF pass playlist",
       {{0, "#EXTM3U\r\n#EXT-X-TARGETDURATION:6\r\n#EXTINF:6,\r\nseg0.ts\r\n#EXTINF:4.2,\r\nseg1.ts\r\n", twoTs}},
       false,
       1,
       false,
       tsHeader(6) + "#EXTINF:6.000,\np0/seg0.ts\n#EXTINF:4.200,\np0/seg1.ts\n",
       2,
       10.2},
      {"fMP4, two passes, a map line once per group",
       {{0,
         "#EXT-X-VERSION:7\n#EXT-X-MAP:URI=\"init_0.mp4\"\n#EXTINF:2,\na.m4s\n#EXT-X-MAP:URI=\"init_9.mp4\"\n"
         "#EXTINF:2,\nb.m4s\n",
         {{"a.m4s", 1}, {"b.m4s", 1}, {"init_0.mp4", 1}}},
        {1, "#EXTINF:3,\nc.m4s\n", {{"c.m4s", 1}}}},
       true,
       2,
       true,
       "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:EVENT\n"
       "#EXT-X-MAP:URI=\"p0/init_0.mp4\"\n#EXTINF:2.000,\np0/a.m4s\n#EXTINF:2.000,\np0/b.m4s\n"
       "#EXT-X-DISCONTINUITY\n#EXT-X-MAP:URI=\"p1/init.mp4\"\n#EXTINF:3.000,\np1/c.m4s\n#EXT-X-ENDLIST\n",
       3,
       7.0},
      {"a TS session ignores map lines",
       {{0, "#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:2,\na.ts\n", {{"a.ts", 1}}}},
       false,
       1,
       false,
       tsHeader(4) + "#EXTINF:2.000,\np0/a.ts\n",
       1,
       2.0},
  };
  for (const auto& row : rows) {
    // A fresh root for each row, or pass folders left by an earlier row would be joined as well.
    TemporaryDirectory root;
    for (const auto& pass : row.passes) writePass(root, pass);
    const LocalHLSJoinedPlaylist joined = join(root, row.fmp4, row.passCount, row.finished);
    EXPECT_EQ(joined.m3u8, row.expected) << row.what;
    EXPECT_EQ(joined.segmentCount, row.count) << row.what;
    // The total adds the parsed durations, not the three-place texts: 2.5 + 10.5 + 0.0004 is
    // 13.0004 although the last one prints as 0.000. The tolerance is for floating-point sums such
    // as 6 + 4.2.
    EXPECT_NEAR(joined.totalDurationSeconds, row.total, 1e-9) << row.what;
  }
}

TEST(LocalHLSJoinedPlaylist, PassPlaylistThatIsNotUTF8IsSkipped) {
  TemporaryDirectory root;
  // A lone \xE9 is not valid UTF-8. It sits in a comment line, yet the whole pass is dropped
  // although a.ts is ready. p1 is then the first pass to contribute, so no discontinuity line
  // comes before it.
  writePass(root, {0, "#EXTINF:2,\na.ts\n# caf\xE9\n", {{"a.ts", 1}}});
  writePass(root, {1, "#EXTINF:3,\nb.ts\n", {{"b.ts", 1}}});
  const auto joined = join(root, false, 2, false);
  EXPECT_EQ(joined.m3u8, tsHeader(4) + "#EXTINF:3.000,\np1/b.ts\n");
}

TEST(LocalHLSJoinedPlaylist, SeesSegmentsAsTheyAreWritten) {
  TemporaryDirectory root;
  // b.ts is listed but still has no bytes, so the first join counts one segment. Filling the file,
  // with the playlist text unchanged, is enough for the second join to count two, so file sizes
  // must be looked up again on each join.
  writePass(root, {0, "#EXTINF:2,\na.ts\n#EXTINF:2,\nb.ts\n", {{"a.ts", 1}, {"b.ts", 0}}});
  EXPECT_EQ(join(root, false, 1, false).segmentCount, 1);
  root.write("p0/b.ts", "bytes");
  EXPECT_EQ(join(root, false, 1, false).segmentCount, 2);
}

TEST(LocalHLSJoinedPlaylist, ReadsAPassThatFFmpegWrote) {
  struct Row {
    const char* what;
    std::vector<std::string> formatArguments;
    bool fmp4;
    const char* extension;
  };
  const Row rows[] = {
      {"MPEG-TS", {}, false, "ts"},
      {"fMP4", {"-hls_segment_type", "fmp4"}, true, "m4s"},
  };
  for (const auto& row : rows) {
    TemporaryDirectory root;
    // ffmpeg is given paths inside p0, so the folder has to exist before it runs.
    platform::FileIO::createDirectories(root.file("p0"));
    // Five seconds at 25 frames per second with a keyframe every 25 frames allow a cut at each
    // full second, so the 2 second segment time can be met and there are at least two segments to
    // join.
    std::vector<std::string> arguments = {"-f",
                                          "lavfi",
                                          "-i",
                                          "testsrc2=size=160x120:rate=25:duration=5",
                                          "-c:v",
                                          "libx264",
                                          "-preset",
                                          "ultrafast",
                                          "-pix_fmt",
                                          "yuv420p",
                                          "-g",
                                          "25",
                                          "-f",
                                          "hls",
                                          "-hls_time",
                                          "2",
                                          "-hls_playlist_type",
                                          "event"};
    // ffmpeg applies options to the output that follows them, so the format options go in before
    // the playlist path, which comes last. The %d is left for ffmpeg to number the segments; fmt
    // replaces just the braces.
    arguments.insert(arguments.end(), row.formatArguments.begin(), row.formatArguments.end());
    arguments.insert(arguments.end(), {"-hls_segment_filename", root.file(fmt::format("p0/seg%d.{}", row.extension)),
                                       root.file("p0/stream.m3u8")});
    // GTEST_SKIP returns from the whole test, so a failure on the first row also leaves the second
    // one untried.
    if (!test::runFFmpeg(arguments)) GTEST_SKIP() << "ffmpeg is missing or cannot write HLS";

    // Joined as finished because ffmpeg ends its playlist with ENDLIST; an unfinished join would
    // hold the last segment back, and the count would no longer match the parsed pass below.
    const auto joined = join(root, row.fmp4, 1, true);
    ASSERT_GE(joined.segmentCount, 2) << row.what << "\n" << joined.m3u8;
    EXPECT_NEAR(joined.totalDurationSeconds, 5.0, 0.05) << row.what;

    // Rebuild the expected text from the pass's own segment list: names in order, durations to three places.
    const auto pass = LocalHLSPlaylistEngine::parsePassPlaylist(platform::FileIO::readFile(root.file("p0/stream.m3u8")),
                                                                0, folderURL(root.file("p0")));
    ASSERT_EQ(static_cast<int64_t>(pass.segments.size()), joined.segmentCount);
    std::string expected = fmt::format(
        "#EXTM3U\n#EXT-X-VERSION:{}\n#EXT-X-TARGETDURATION:{}\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:EVENT\n",
        row.fmp4 ? 7 : 3, pass.targetDuration);
    // A single map line is enough, since one pass makes one group.
    if (row.fmp4) expected += "#EXT-X-MAP:URI=\"p0/init.mp4\"\n";
    for (std::size_t i = 0; i < pass.segments.size(); ++i) {
      EXPECT_EQ(pass.segments[i].filename, fmt::format("seg{}.{}", i, row.extension)) << row.what;
      expected += fmt::format("#EXTINF:{:.3f},\np0/seg{}.{}\n", pass.segments[i].durationSeconds, i, row.extension);
    }
    expected += "#EXT-X-ENDLIST\n";
    EXPECT_EQ(joined.m3u8, expected) << row.what;
    if (row.fmp4) {
      // The join would fall back to init.mp4 even without a map tag, so the joined text alone
      // cannot show that the tag was read. Checking the parsed name does, and the file check shows
      // that the joined path leads to something.
      EXPECT_EQ(pass.segments.front().mapFilename, "init.mp4");
      EXPECT_TRUE(platform::FileIO::exists(root.file("p0/init.mp4")));
    }
  }
}

}  // namespace
}  // namespace strevio
