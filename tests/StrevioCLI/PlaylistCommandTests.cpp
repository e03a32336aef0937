// End-to-end tests of `strevio m3u-list` (alias `iptv`): the built binary lists the channels of playlist
// files written by the test, in text and JSON mode, with and without a group filter.
#include "StrevioCLI/PlaylistCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/DisplayText.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/ChannelRow.h"
#include "StrevioCLI/PlaylistPayload.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::ProcessOutput;
using test::RunOptions;
using test::runStrevio;
using test::TemporaryDirectory;

// Printed for a missing playlist in both modes. It holds no quote, backslash or slash, so the JSON
// test can insert it without escaping.
const std::string kUsage = "Usage: strevio m3u-list <playlist.m3u> [--group <name>] [--json]";

std::string fileURL(const std::string& path) { return platform::Url::fileURL(path).absoluteString(); }

// Escapes the slash and nothing else, which matches how the tool writes its JSON: "IPTV/M3U"
// becomes "IPTV\/M3U". It can be applied to a whole JSON line because the syntax itself has no
// slash, but text with quotes or control characters needs more than this.
std::string jsonEscaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '/' ? std::string("\\/") : std::string(1, c);
  return out;
}

// Decodes the single JSON line of a run. The checks are of the non-fatal kind because a fatal
// assertion cannot be used in a function that returns a value.
PlaylistPayload payloadOf(const ProcessOutput& result) {
  EXPECT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "more than one line: " << result.out;
  auto value = platform::JsonReader::parse(result.out);
  EXPECT_TRUE(value) << result.out;
  // Output that did not parse is replaced by an empty object, so an empty optional is not
  // dereferenced after the failure has been recorded.
  return PlaylistPayload::fromJson(value.value_or(nlohmann::json::object()));
}

// Two of the four groups contain "news" in some letter case, one does not, and the last channel
// has no group at all.
const std::string kGroupedList =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"World News\",Channel One\n"
    "http://example.com/one.m3u8\n"
    "#EXTINF:-1 group-title=\"news\",Channel Two\n"
    "http://example.com/two.m3u8\n"
    "#EXTINF:-1 group-title=\"Sports\",Channel Three\n"
    "http://example.com/three.m3u8\n"
    "#EXTINF:-1,No Group\n"
    "http://example.com/four.m3u8\n";

TEST(PlaylistCommand, TextModeListsChannelsWithGroupsAndAbsoluteLocations) {
  TemporaryDirectory folder;
  // Relative entries are resolved against the folder of the playlist, not the working directory:
  // "../up/ch2.ts" seen from "tv" becomes "up/ch2.ts". The last address has no title line and gets
  // its name, "Three", from the file name without its extension.
  const std::string path = folder.write("tv/list.m3u",
                                        "#EXTM3U\n"
                                        "#EXTINF:-1 group-title=\"News\",Channel One\n"
                                        "ch1.ts\n"
                                        "#EXTINF:-1,Upstairs\n"
                                        "../up/ch2.ts\n"
                                        "http://example.com/live/Three.m3u8\n");
  const ProcessOutput result = runStrevio({"m3u-list", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // A channel without a group has no brackets. The three escaped bytes are the em dash in UTF-8.
  EXPECT_EQ(result.out,
            "Parsed 3 IPTV/M3U channel(s) from list.m3u.\n"
            "  [News] Channel One \xE2\x80\x94 " +
                fileURL(folder.file("tv/ch1.ts")) +
                "\n"
                "  Upstairs \xE2\x80\x94 " +
                fileURL(folder.file("up/ch2.ts")) +
                "\n"
                "  Three \xE2\x80\x94 http://example.com/live/Three.m3u8\n");
}

TEST(PlaylistCommand, JsonModeWritesOneSortedLine) {
  TemporaryDirectory folder;
  const std::string path = folder.write("list.m3u",
                                        "#EXTINF:-1 group-title=\"News\",One\nch1.ts\n#EXTINF:-1,Two\n"
                                        "http://example.com/two.ts\n");
  const ProcessOutput result = runStrevio({"m3u-list", path, "--json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The keys come in alphabetical order at both levels, and a channel without a group has no
  // "group" key. The doubled braces are literal braces for the formatter.
  EXPECT_EQ(result.out,
            jsonEscaped(fmt::format(R"({{"channels":[{{"group":"News","title":"One","url":"{}"}},)"
                                    R"({{"title":"Two","url":"http://example.com/two.ts"}}],"count":2,"ok":true,)"
                                    R"("summary":"Parsed 2 IPTV/M3U channel(s) from list.m3u."}})",
                                    fileURL(folder.file("ch1.ts")))) +
                "\n");
}

// The filter matches a part of the group name, so "news" also finds "World News". Channels without
// a group are dropped as soon as a filter is set.
TEST(PlaylistCommand, GroupFilterIgnoresLetterCase) {
  TemporaryDirectory folder;
  const std::string path = folder.write("list.m3u", kGroupedList);
  for (const char* filter : {"NEWS", "news", "NeWs"}) {
    // Here the option stands before the path, and its value must not be taken for the playlist.
    const PlaylistPayload payload = payloadOf(runStrevio({"m3u-list", "--group", filter, path, "--json"}));
    EXPECT_EQ(payload.count, 2) << filter;
    ASSERT_EQ(payload.channels.size(), 2u) << filter;
    EXPECT_EQ(payload.channels[0], (ChannelRow{"Channel One", "http://example.com/one.m3u8", "World News"}));
    EXPECT_EQ(payload.channels[1], (ChannelRow{"Channel Two", "http://example.com/two.m3u8", "news"}));
    EXPECT_EQ(payload.summary, "Parsed 2 IPTV/M3U channel(s) from list.m3u.");
  }
  // Part of a word is enough, as "sport" finds "Sports". The number in the first line counts the
  // channels left after filtering.
  const ProcessOutput text = runStrevio({"iptv", path, "--group", "sport"});
  EXPECT_EQ(text.out,
            "Parsed 1 IPTV/M3U channel(s) from list.m3u.\n"
            "  [Sports] Channel Three \xE2\x80\x94 http://example.com/three.m3u8\n");
  // A filter that matches nothing gives an empty list, not an error.
  EXPECT_EQ(payloadOf(runStrevio({"m3u-list", path, "--group", "weather", "--json"})).count, 0);
}

TEST(PlaylistCommand, EmptyGroupValueListsEveryChannel) {
  TemporaryDirectory folder;
  const std::string path = folder.write("list.m3u", kGroupedList);
  EXPECT_EQ(payloadOf(runStrevio({"m3u-list", path, "--group", "", "--json"})).count, 4);
  // "--group" as the last word has no value: no filter, and it is not taken as the playlist.
  EXPECT_EQ(payloadOf(runStrevio({"m3u-list", path, "--json", "--group"})).count, 4);
}

TEST(PlaylistCommand, TextModeShowsFiftyChannelsJsonModeAll) {
  TemporaryDirectory folder;
  std::string list = "#EXTM3U\n";
  // Numbered from 1, so the channel at index 119 of the JSON is "Channel 120".
  for (int i = 1; i <= 120; ++i) list += fmt::format("#EXTINF:-1,Channel {}\nhttp://example.com/{}.ts\n", i, i);
  const std::string path = folder.write("big.m3u8", list);

  const ProcessOutput text = runStrevio({"m3u-list", path});
  EXPECT_EQ(text.exitCode, 0);
  // The first line gives the full number although just 50 rows follow, and no extra line tells
  // that the list was cut.
  std::string expected = "Parsed 120 IPTV/M3U channel(s) from big.m3u8.\n";
  for (int i = 1; i <= 50; ++i) expected += fmt::format("  Channel {} \xE2\x80\x94 http://example.com/{}.ts\n", i, i);
  EXPECT_EQ(text.out, expected);

  const PlaylistPayload payload = payloadOf(runStrevio({"m3u-list", path, "--json"}));
  EXPECT_EQ(payload.count, 120);
  ASSERT_EQ(payload.channels.size(), 120u);
  EXPECT_EQ(payload.channels[119], (ChannelRow{"Channel 120", "http://example.com/120.ts", std::nullopt}));
}

TEST(PlaylistCommand, JsonModeOfAListReadInPiecesKeepsEveryRowInOrder) {
  // Several megabytes, so that the list is read in pieces on several threads.
  TemporaryDirectory folder;
  std::string list = "#EXTM3U\n";
  PlaylistPayload all;
  PlaylistPayload news;
  // Adds rows until the text reaches 6 MiB, 6291456 bytes. The expected rows are collected in the
  // same loop, so they follow the order of the file.
  for (int i = 0; list.size() < (std::size_t{6} << 20); ++i) {
    const std::string n = std::to_string(i);
    std::optional<std::string> group;
    // Every third row has no group, the next has one that the filter finds, and the third has one
    // with a non-ASCII letter, a backslash, a slash and a tab, to exercise the JSON escaping.
    if (i % 3 != 0) group = i % 3 == 1 ? "World News" : "Caf\xC3\xA9 \\ Late/\tNight";
    // Every fifth row has an empty title, so its name has to come from the address. Row 20 shows
    // the cases together: the accented group, a relative address "live/20.ts" and the name "20".
    // With steps of 3, 4 and 5 the mix repeats after 60 rows, so all combinations occur.
    list += "#EXTINF:-1 tvg-logo=\"https://img.example.com/" + n + ".png\"" +
            (group ? " group-title=\"" + *group + "\"" : std::string()) + (i % 5 == 0 ? "," : ",Channel " + n) + "\n";
    const bool relative = i % 4 == 0;
    list += relative ? "live/" + n + ".ts\n" : "http://example.com/" + n + ".ts\n";
    const ChannelRow row{i % 5 == 0 ? n : "Channel " + n,
                         relative ? fileURL(folder.file("live/" + n + ".ts")) : "http://example.com/" + n + ".ts",
                         group};
    all.channels.push_back(row);
    // Only rows whose remainder is 1 are in "World News", the one group here that contains the
    // filter word.
    if (i % 3 == 1) news.channels.push_back(row);
  }
  const std::string path = folder.write("big.m3u", list);
  // The pairs hold pointers, so count and summary are filled into the payloads built above without
  // copying their rows. The empty filter stands for the whole list.
  for (auto [payload, filter] : {std::pair{&all, ""}, std::pair{&news, "news"}}) {
    payload->count = static_cast<int64_t>(payload->channels.size());
    payload->summary = "Parsed " + std::to_string(payload->count) + " IPTV/M3U channel(s) from big.m3u.";
    const ProcessOutput result = runStrevio({"m3u-list", path, "--json", "--group", filter});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // A plain truth check with a short extract, because an equality check would print megabytes of
    // text on a mismatch.
    EXPECT_TRUE(result.out == payload->jsonText() + "\n") << filter << ": " << result.out.substr(0, 300);
  }
}

TEST(PlaylistCommand, UnreadableFilesFailWithExitCodeOne) {
  TemporaryDirectory folder;
  const std::string missing = folder.file("missing.m3u");
  // The message names the file without its folder and ends with the cause given by the system.
  ProcessOutput result = runStrevio({"m3u-list", missing});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: The file 'missing.m3u' couldn't be read: No such file or directory\n");

  // In JSON mode the error object goes to standard output. A folder can be named as a playlist,
  // but reading it fails.
  result = runStrevio({"m3u-list", folder.path(), "--json"});
  EXPECT_EQ(result.exitCode, 1);
  auto error = platform::JsonReader::parse(result.out);
  ASSERT_TRUE(error) << result.out;
  EXPECT_EQ((*error)["ok"], false);
  EXPECT_NE((*error)["error"].get<std::string>().find("Is a directory"), std::string::npos);

  // The byte E9 alone is "é" in Latin-1; in UTF-8 it would have to be followed by two more bytes.
  // The whole file is refused, and no channel is listed with a damaged name.
  const std::string latin1 = folder.write("latin1.m3u", "#EXTINF:-1,Caf\xE9\nhttp://example.com/a.ts\n");
  result = runStrevio({"m3u-list", latin1});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: The file 'latin1.m3u' couldn't be read: It is not UTF-8 text\n");
  result = runStrevio({"m3u-list", latin1, "--json"});
  EXPECT_EQ(result.exitCode, 1);
  // The same sentence stands under both "error" and "summary".
  EXPECT_EQ(result.out, R"({"error":"The file 'latin1.m3u' couldn't be read: It is not UTF-8 text","ok":false,)"
                        R"("summary":"The file 'latin1.m3u' couldn't be read: It is not UTF-8 text"})"
                        "\n");
}

// A wrong command line exits with 2, while a playlist that cannot be read exits with 1.
TEST(PlaylistCommand, MissingPlaylistIsAUsageError) {
  // Three ways to end up without a playlist: none given, the only word used up as the value of
  // --group, and a word that starts with a dash and so is not taken as a path. The upper-case
  // command word is accepted.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"m3u-list"}, {"iptv", "--group", "news"}, {"M3U-LIST", "-x.m3u"}}) {
    const ProcessOutput result = runStrevio(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "Error: " + kUsage + "\n");
  }
  const ProcessOutput json = runStrevio({"m3u-list", "--json"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(json.out, "{\"error\":\"" + kUsage + "\",\"ok\":false,\"summary\":\"" + kUsage + "\"}\n");
}

TEST(PlaylistCommand, PathsFollowTheCommandLineRule) {
  TemporaryDirectory folder;
  folder.write("lists/local.m3u", "#EXTINF:-1,Rel\nsub/ch.ts\n");
  RunOptions options;
  options.workingDirectory = folder.path();
  // The path is relative to the working directory set above. The channel address must come out
  // without the "." and ".." parts.
  const ProcessOutput relative = runStrevio({"m3u-list", "./lists/../lists/local.m3u"}, options);
  EXPECT_EQ(relative.exitCode, 0) << relative.err;
  EXPECT_EQ(relative.out, "Parsed 1 IPTV/M3U channel(s) from local.m3u.\n  Rel \xE2\x80\x94 " +
                              fileURL(folder.file("lists/sub/ch.ts")) + "\n");

  RunOptions home;
  home.environment["HOME"] = folder.path();
  // No shell is there to expand the tilde in this expectation; the result depends on the tool
  // replacing it with HOME.
  const ProcessOutput tilde = runStrevio({"m3u-list", "~/lists/local.m3u", "--json"}, home);
  EXPECT_EQ(tilde.exitCode, 0) << tilde.err;
  EXPECT_EQ(payloadOf(tilde).channels.at(0).url, fileURL(folder.file("lists/sub/ch.ts")));
}

TEST(PlaylistCommand, PlaylistsWithoutChannels) {
  TemporaryDirectory folder;
  // A stream playlist, recognizable by its target duration tag. Its entries are pieces of one
  // stream and must not be listed as channels.
  const std::string hls = folder.write("stream.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg0.ts\n");
  EXPECT_EQ(runStrevio({"m3u-list", hls}).out, "Parsed 0 IPTV/M3U channel(s) from stream.m3u8.\n");
  const std::string empty = folder.write("empty.m3u", "");
  // An empty file is a valid list with no channels, so "ok" stays true.
  const PlaylistPayload payload = payloadOf(runStrevio({"m3u-list", empty, "--json"}));
  EXPECT_EQ(payload.count, 0);
  EXPECT_TRUE(payload.channels.empty());
  EXPECT_TRUE(payload.ok);
}

TEST(PlaylistCommand, PlsFilesAndMessyLists) {
  TemporaryDirectory folder;
  // The file starts with a byte order mark and has Windows line ends; neither may end up in a name
  // or an address. The rtmp entry is left out, so one channel remains although the file announces
  // two.
  const std::string pls = folder.write("radio.pls",
                                       "\xEF\xBB\xBF[playlist]\r\nFile1=http://example.com/one.mp3\r\nTitle1=One FM\r\n"
                                       "File2=rtmp://example.com/live\r\nNumberOfEntries=2\r\n");
  EXPECT_EQ(runStrevio({"m3u-list", pls}).out,
            "Parsed 1 IPTV/M3U channel(s) from radio.pls.\n  One FM \xE2\x80\x94 http://example.com/one.mp3\n");

  // Names that only an address gives, even one whose escapes are no UTF-8, and addresses with blanks.
  const std::string messy = folder.write("messy.m3u",
                                         "#EXTINF:-1 group-title=\"A/B\",\n"
                                         "http://example.com/%FF.ts\n"
                                         "http://example.com/My Channel.ts\n"
                                         "rtsp://example.com/refused\n");
  const ProcessOutput result = runStrevio({"m3u-list", messy, "--json"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const PlaylistPayload payload = payloadOf(result);
  // Three addresses are in the file and two are listed, since the rtsp one is refused.
  ASSERT_EQ(payload.count, 2);
  // The escape %FF does not decode to UTF-8, so the file name cannot serve as a title and the host
  // name is used instead.
  EXPECT_EQ(payload.channels[0], (ChannelRow{"example.com", "http://example.com/%FF.ts", "A/B"}));
  // The title keeps its blank while the address gets %20. The group of the first entry does not
  // carry over to this one.
  EXPECT_EQ(payload.channels[1], (ChannelRow{"My Channel", "http://example.com/My%20Channel.ts", std::nullopt}));
}

// ---------------------------------------------------------------------------------------------
// Lists come from strangers; their names and titles reach the terminal only as text.

// True when the text holds a C0 control other than tab and the line break ending each line, DEL, or a C1
// control (as UTF-8 or as a raw byte).
bool holdsTerminalControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Tab and line break pass, because the listing uses line breaks itself and keeps tabs in
    // titles.
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) return true;
    // In UTF-8 the C1 controls are C2 followed by 80 to 9F. C2 9B is therefore reported, while C2
    // A0, the no-break space, is not. The bound keeps a C2 at the very end from reading past the
    // text.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

TEST(PlaylistCommand, TextModeShowsNoTerminalControlsOfTitlesAndGroups) {
  TemporaryDirectory folder;
  // The titles and groups hold sequences that set a window title, clear the screen or reach the
  // clipboard, and the last one uses C1 controls. The literals are split after \x9B and \x9D
  // because a hex escape would otherwise take in the digits that follow.
  const std::string path = folder.write(
      "hostile.m3u",
      "#EXTM3U\n"
      "#EXTINF:-1 group-title=\"\x1B]0;title\x07News\",\x1B[2J\x1B[HCleared\n"
      "http://example.com/one.m3u8\n"
      "#EXTINF:-1 group-title=\"Clip\",\x1B]52;c;ZWNobyBvd25lZA==\x1B\\Board\n"
      "http://example.com/two.m3u8\n"
      "#EXTINF:-1,C1 \xC2\x9B" "31mred\xC2\x9D" "0;x\xC2\x9C and\ttab\n"
      "http://example.com/three.m3u8\n");
  const ProcessOutput text = runStrevio({"m3u-list", path});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_FALSE(holdsTerminalControls(text.out)) << text.out;
  const std::string fffd = "\uFFFD";
  // Each control becomes one U+FFFD, also where it takes two bytes as C2 9B does, and the harmless
  // rest of the sequence stays visible as text. The tab in the last title is kept.
  EXPECT_EQ(text.out,
            "Parsed 3 IPTV/M3U channel(s) from hostile.m3u.\n"
            "  [" + fffd + "]0;title" + fffd + "News] " + fffd + "[2J" + fffd + "[HCleared \u2014 "
            "http://example.com/one.m3u8\n"
            "  [Clip] " + fffd + "]52;c;ZWNobyBvd25lZA==" + fffd + "\\Board \u2014 http://example.com/two.m3u8\n"
            "  C1 " + fffd + "31mred" + fffd + "0;x" + fffd + " and\ttab \u2014 http://example.com/three.m3u8\n");

  // JSON mode keeps the titles as they are, escaped.
  const ProcessOutput json = runStrevio({"m3u-list", path, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // No raw ESC may stand in the JSON, yet the decoded title and group must still contain it.
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
  const PlaylistPayload payload = payloadOf(json);
  ASSERT_EQ(payload.channels.size(), 3u);
  EXPECT_EQ(payload.channels[0].title, "\x1B[2J\x1B[HCleared");
  EXPECT_EQ(payload.channels[0].group, "\x1B]0;title\x07News");
}

TEST(PlaylistCommand, JsonModeTakesAFileNameThatIsNotUTF8) {
  TemporaryDirectory folder;
  // Folder and file name hold single Latin-1 bytes, which Linux file systems commonly allow. The
  // content of the list is plain ASCII, so only the path is out of the ordinary.
  const std::string path = folder.write("cha\xEEnes/t\xE9l\xE9.m3u",
                                        "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nlocal.ts\n"
                                        "#EXTINF:-1,Two\nhttp://example.com/two.m3u8\n");
  const ProcessOutput json = runStrevio({"m3u-list", path, "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.out << json.err;
  const PlaylistPayload payload = payloadOf(json);
  EXPECT_EQ(payload.count, 2);
  // JSON has to be UTF-8, so each stray byte of the name is replaced by one U+FFFD.
  EXPECT_EQ(payload.summary, "Parsed 2 IPTV/M3U channel(s) from t\uFFFDl\uFFFD.m3u.");
  ASSERT_EQ(payload.channels.size(), 2u);
  // The expected address goes through the same conversion the JSON needs, because it contains the
  // folder name.
  EXPECT_EQ(payload.channels[0].url, platform::DisplayText::forJson(fileURL(folder.file("cha\xEEnes/local.ts"))));
  EXPECT_EQ(payload.channels[1].url, "http://example.com/two.m3u8");

  const ProcessOutput text = runStrevio({"m3u-list", path});
  EXPECT_EQ(text.exitCode, 0);
  // Text mode prints the name with its original bytes, so it still matches the name on disk.
  EXPECT_TRUE(text.out.starts_with("Parsed 2 IPTV/M3U channel(s) from t\xE9l\xE9.m3u.\n")) << text.out;
}

}  // namespace
}  // namespace strevio
