/*
 * Checks how playlist text becomes channels, from single attributes up to files of a gigabyte.
 * Text sniffed as an HLS manifest gives nothing, a PLS list is read by its numbered keys, and the
 * rest, including a PLS list without an accepted entry, is read line by line as M3U, where
 * metadata waits for the next address. Tables call the detail functions directly for rules about
 * one line or value, while whole-list tests flatten channels into strings so that one comparison
 * covers content, count and order. The cutting of large lists is checked against a plain parse of
 * the same text. The file tests compare exact failure messages, so a change of wording breaks
 * them.
 */
#include "StrevioCore/Engine/M3UPlaylistParser.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using M3UPlaylistParser::parse;
namespace detail = M3UPlaylistParser::detail;

// Only for addresses known to parse: the result is unwrapped without handling a failure. Malformed
// addresses are therefore handed to the parser as text and never pass through here.
platform::Url url(std::string_view text) { return platform::Url::parse(text).value(); }

const platform::Url kFileBase = url("file:///a/b/list.m3u");
const platform::Url kWebBase = url("https://example.com/lists/main.m3u");

// title | url | group, one string per channel, for whole-list comparisons.
std::vector<std::string> rows(const std::vector<M3UChannelItem>& channels) {
  std::vector<std::string> out;
  for (const auto& channel : channels) {
    // The address is compared in its escaped form, and a missing group shows as "-", so a group
    // that leaks from one entry into another changes the row.
    out.push_back(channel.title + " | " + channel.url.absoluteString() + " | " + channel.groupTitle.value_or("-"));
  }
  return out;
}

TEST(M3UPlaylistParser, HLSManifestsGiveNoChannels) {
  // Both texts contain an http address that would be a channel in an ordinary list, so an empty
  // result can only come from the manifest check. The base is passed for the same reason: without
  // it the relative "seg0.ts" would be refused anyway.
  const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:9.9,\nseg0.ts\nhttp://h/a.ts\n";
  const std::string master = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nhttp://h/low.m3u8\n";
  EXPECT_TRUE(parse(media, kFileBase).empty());
  EXPECT_TRUE(parse(master, kFileBase).empty());
  // The tags are recognised in lower case too, unlike #EXTINF, which must be written in capitals.
  EXPECT_TRUE(parse("#EXTM3U\n#ext-x-media-sequence:3\nhttp://h/a.ts\n").empty());
  EXPECT_TRUE(parse("#EXTM3U\r\n#EXT-X-PART-INF:PART-TARGET=1\r\nhttp://h/a.ts\r\n").empty());
  // Full case mapping: the long s upper-cases to S.
  EXPECT_TRUE(M3UPlaylistParser::isHLSManifest("#EXT-X-\xC5\xBFTREAM-INF:BANDWIDTH=1"));
  // #EXTM3U and #EXTINF occur in both kinds of list, so they must not mark a text as a manifest.
  EXPECT_FALSE(M3UPlaylistParser::isHLSManifest("#EXTM3U\n#EXTINF:-1,A\nhttp://h/a.ts\n"));
}

TEST(M3UPlaylistParser, OnlyTheFirst4096CharactersAreSniffed) {
  const std::string marker = "#EXT-X-TARGETDURATION:10\n";
  const std::string channel = "http://h/a.ts\n";
  // The marker is 25 characters long, so 4071 line feeds put its last character exactly at 4096.
  // In the next check 4091 line feeds leave only "#EXT-" inside the sniffed part, which is not
  // enough to recognise it.
  EXPECT_TRUE(M3UPlaylistParser::isHLSManifest(std::string(4096 - marker.size(), '\n') + marker));
  EXPECT_FALSE(M3UPlaylistParser::isHLSManifest(std::string(4096 - 5, '\n') + marker));
  // Past the sniffed part the tag is just an unknown directive: it is skipped, and the address
  // after it is still a channel.
  EXPECT_EQ(parse(std::string(5000, '\n') + marker + channel).size(), 1u);
  // Characters, not bytes: CR LF is one character, as is a letter with a combining accent.
  std::string crlf;
  // 3000 pairs are 6000 bytes, so counting bytes would push the marker past 4096, while counting
  // characters ends it at 3025.
  for (int i = 0; i < 3000; ++i) crlf += "\r\n";
  EXPECT_TRUE(M3UPlaylistParser::isHLSManifest(crlf + marker));
  std::string accents;
  // Each accented letter is two code points in three bytes. The 3000 letters make 6000 code
  // points, so this fails if code points are counted instead of whole characters.
  for (int i = 0; i < 3000; ++i) accents += "e\xCC\x81";
  EXPECT_TRUE(M3UPlaylistParser::isHLSManifest(accents + marker));
}

TEST(M3UPlaylistParser, PlainListsAreTitledFromTheirAddresses) {
  // With no metadata the title is the last part of the path, without its extension and with its
  // escapes decoded: "Two%20Channel.ts" gives "Two Channel". The address itself keeps the escape.
  const auto channels = parse("http://h/live/One.m3u8\nhttps://h/Two%20Channel.ts\nhttp://h/live/One.m3u8\n");
  EXPECT_EQ(rows(channels), (std::vector<std::string>{
                                "One | http://h/live/One.m3u8 | -",
                                "Two Channel | https://h/Two%20Channel.ts | -",
                                "One | http://h/live/One.m3u8 | -",
                            }));
  // Nothing is merged, and every entry has its own identity.
  EXPECT_NE(channels[0].id(), channels[2].id());
}

TEST(M3UPlaylistParser, ExtInfMetadata) {
  // The four entries walk through the sources of a title in order of preference: the text after
  // the comma, then tvg-name, then the name in the address. Channel A has both of the first two,
  // and the text after the comma wins.
  const std::string text =
      "#EXTM3U\n"
      "#EXTINF:-1 tvg-id=\"a.us\" tvg-name=\"Channel A HD\" tvg-logo=\"https://img.example.com/a.png\" "
      "group-title=\"News\",Channel A\n"
      "http://h/a.ts\n"
      "#EXTINF:-1 tvg-name=\"Named B\" group-title=\"Sports\",\n"
      "http://h/b.ts\n"
      "#EXTINF:-1,\n"
      "http://h/Third.ts\n"
      "#EXTINF:123.5 group-title=\"Movies\",Film\n"
      "http://h/film.mp4\n";
  const auto channels = parse(text);
  ASSERT_EQ(channels.size(), 4u);
  EXPECT_EQ(rows(channels), (std::vector<std::string>{
                                "Channel A | http://h/a.ts | News",
                                "Named B | http://h/b.ts | Sports",
                                "Third | http://h/Third.ts | -",
                                "Film | http://h/film.mp4 | Movies",
                            }));
  EXPECT_EQ(channels[0].logoURL, url("https://img.example.com/a.png"));
  // A length of -1 means no known length, so it has to come out as absent and not as a negative
  // number.
  EXPECT_EQ(channels[0].durationSeconds, std::nullopt);
  EXPECT_EQ(channels[3].durationSeconds, 123.5);
}

TEST(M3UPlaylistParser, ExtInfLines) {
  struct Row {
    const char* line;
    // The braces below fill title, group, logo and duration, in that order.
    detail::ExtInfMetadata expected;
  };
  // The title starts after the first comma outside double quotes, and later commas belong to it,
  // which is why "The Show, Live" stays whole although two earlier commas are quoted. The length
  // counts only if the whole token is a finite number above zero: "1e2" gives 100, while "12s",
  // "0", "inf" and "nan" give none. A bad length or logo never costs the entry its title.
  const Row rows[] = {
      {"#EXTINF:-1 tvg-name=\"Doe, John\" group-title=\"Talk, Late\",The Show, Live",
       {"The Show, Live", "Talk, Late", std::nullopt, std::nullopt}},
      {"#EXTINF:-1,He said \"stop, now\"", {"He said \"stop, now\"", std::nullopt, std::nullopt, std::nullopt}},
      // An unclosed quote hides every later comma: no title, and the value is not read.
      {"#EXTINF:-1 tvg-name=\"Open,Title", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:-1 tvg-name=\"Fallback\"", {"Fallback", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:10,  Padded  ", {"Padded", std::nullopt, std::nullopt, 10.0}},
      {"#EXTINF:  7.25   tvg-name=\"x\",T", {"T", std::nullopt, std::nullopt, 7.25}},
      {"#EXTINF:0,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:-5,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:abc,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:12s,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:inf,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:nan,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:1e2,T", {"T", std::nullopt, std::nullopt, 100.0}},
      // Logos must be absolute web addresses and are never resolved.
      {"#EXTINF:-1 tvg-logo=\"http://h/l.png\",T", {"T", std::nullopt, url("http://h/l.png"), std::nullopt}},
      {"#EXTINF:-1 tvg-logo=\"logos/l.png\",T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:-1 tvg-logo=\"ftp://h/l.png\",T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:-1 tvg-logo=\"data:image/png;base64,AAAA\",T", {"T", std::nullopt, std::nullopt, std::nullopt}},
      {"#EXTINF:-1 tvg-logo=\"https://h/my logo.png\",T",
       {"T", std::nullopt, url("https://h/my%20logo.png"), std::nullopt}},
      // A comma with a combining mark on it is another character, not the separator.
      {"#EXTINF:-1 group-title=\"G\",\xCC\x81"
       "A,B",
       {"B", "G", std::nullopt, std::nullopt}},
      // So is a quote.
      {"#EXTINF:-1 x=\"\xCC\x81,T", {"T", std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& row : rows) {
    // The line is added to the message because all rows share this one assertion, and without it a
    // failure would not tell which row broke.
    EXPECT_EQ(detail::parseExtInfLine(row.line), row.expected) << row.line;
  }
}

TEST(M3UPlaylistParser, AttributeMatching) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<std::string> expected;
  };
  // The name is matched without regard to case and may have blanks around the equals sign, but the
  // value must stand in closed double quotes. It is trimmed, and an empty rest counts as absent.
  // In the tvg-name-alt row the name is followed by "-alt" and not by an equals sign, so the
  // search goes on and finds "B".
  const Row rows[] = {
      {"group-title", "-1 group-title=\"News\"", "News"},
      {"group-title", "-1 GROUP-Title=\"News\"", "News"},
      {"group-title", "-1 group-title = \t \"News\"", "News"},
      {"group-title", "-1 group-title=\"  News \"", "News"},
      {"group-title", "-1 group-title=\"\"", std::nullopt},
      {"group-title", "-1 group-title=\"   \"", std::nullopt},
      {"group-title", "-1 group-title='News'", std::nullopt},
      {"group-title", "-1 group-title=News", std::nullopt},
      {"group-title", "-1 group-title=\"News", std::nullopt},
      {"group-title", "-1 tvg-id=\"x\"", std::nullopt},
      // Matched anywhere: a longer attribute ending in the name matches too.
      {"tvg-name", "-1 x-tvg-name=\"Alias\" tvg-name=\"Real\"", "Alias"},
      // The first place where the whole pattern matches wins, even when its value is empty.
      {"tvg-name", "-1 tvg-name-alt=\"A\" tvg-name=\"B\"", "B"},
      {"tvg-name", "-1 tvg-name=\"\" tvg-name=\"B\"", std::nullopt},
      {"tvg-name", "-1 tvg-name=\"\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F 1\"",
       "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F 1"},
      {"tvg-name", "", std::nullopt},
      {"tvg-name", "tvg-nam", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(detail::extractAttribute(row.name, row.text), row.expected) << row.text;
  }
}

TEST(M3UPlaylistParser, PendingValuesBelongToTheNextEntryOnly) {
  // The option line, the comment and the blank line do not discard what is pending, so first.ts
  // still gets its logo, group and length. An address uses the pending values up even when it is
  // refused: the rtmp line takes "Dropped" and "Refused" with it, and Third.ts is titled from its
  // own name.
  const std::string text =
      "#EXTINF:30 tvg-logo=\"http://h/l.png\" group-title=\"G\",First\n"
      "#EXTVLCOPT:http-user-agent=Player\n"
      "# a comment\n"
      "\n"
      "http://h/first.ts\n"
      "http://h/Second.ts\n"
      "#EXTINF:-1 group-title=\"Dropped\",Refused\n"
      "rtmp://h/live\n"
      "http://h/Third.ts\n";
  const auto channels = parse(text);
  EXPECT_EQ(rows(channels), (std::vector<std::string>{
                                "First | http://h/first.ts | G",
                                "Second | http://h/Second.ts | -",
                                "Third | http://h/Third.ts | -",
                            }));
  EXPECT_EQ(channels[0].durationSeconds, 30.0);
  EXPECT_EQ(channels[0].logoURL, url("http://h/l.png"));
  EXPECT_EQ(channels[1].logoURL, std::nullopt);
  EXPECT_EQ(channels[1].durationSeconds, std::nullopt);
}

TEST(M3UPlaylistParser, ExtGrp) {
  // An #EXTINF line replaces everything pending, the group included, so an #EXTGRP before it is
  // lost even if the new line names no group ("Cleared"). An #EXTGRP after it overrides
  // group-title, the last one winning, but a blank one changes nothing. With no #EXTINF at all the
  // group still applies, as "Alone" does to Five.ts.
  const std::string text =
      "#EXTINF:-1,After\n#EXTGRP:  Music  \nhttp://h/1.ts\n"
      "#EXTGRP:Overwritten\n#EXTINF:-1 group-title=\"Own\",Before\nhttp://h/2.ts\n"
      "#EXTGRP:Cleared\n#EXTINF:-1,No group\nhttp://h/3.ts\n"
      "#EXTINF:-1 group-title=\"Kept\",Blank\n#EXTGRP:   \nhttp://h/4.ts\n"
      "#EXTGRP:Alone\nhttp://h/Five.ts\n"
      "#EXTINF:-1 group-title=\"First\",Twice\n#EXTGRP:A\n#EXTGRP:B\nhttp://h/6.ts\n";
  EXPECT_EQ(rows(parse(text)), (std::vector<std::string>{
                                   "After | http://h/1.ts | Music",
                                   "Before | http://h/2.ts | Own",
                                   "No group | http://h/3.ts | -",
                                   "Blank | http://h/4.ts | Kept",
                                   "Five | http://h/Five.ts | Alone",
                                   "Twice | http://h/6.ts | B",
                               }));
}

TEST(M3UPlaylistParser, DirectivesAreMatchedExactly) {
  // "#extinf:" is another directive (skipped); the capitals are part of the tag.
  const auto channels = parse("#extinf:-1,lower\nhttp://h/One.ts\n#EXTINF -1,no colon\nhttp://h/Two.ts\n");
  // Titles taken from the addresses show that neither "lower" nor "no colon" was kept as pending
  // metadata.
  EXPECT_EQ(rows(channels), (std::vector<std::string>{"One | http://h/One.ts | -", "Two | http://h/Two.ts | -"}));
}

TEST(M3UPlaylistParser, RefusedSchemesAreDropped) {
  const std::string text =
      "#EXTINF:-1,RTMP\nrtmp://h/live\n"
      "#EXTINF:-1,RTSP\nrtsp://h/cam\n"
      "#EXTINF:-1,Data\ndata:video/mp4;base64,AAAA\n"
      "#EXTINF:-1,Script\njavascript:alert(1)\n"
      "#EXTINF:-1,UDP\nudp://@239.0.0.1:1234\n"
      "#EXTINF:-1,SMB\nsmb://nas/share/a.ts\n"
      "#EXTINF:-1,Mail\nmailto:a@example.com\n"
      "#EXTINF:-1,Upper\nHTTPS://Example.com/a.ts\n"
      "#EXTINF:-1,Local\nfile:///srv/tv/a.ts\n";
  EXPECT_EQ(rows(parse(text, kWebBase)), (std::vector<std::string>{
                                             "Upper | HTTPS://Example.com/a.ts | -",
                                             "Local | file:///srv/tv/a.ts | -",
                                         }));
}

TEST(M3UPlaylistParser, ResolvingEntries) {
  struct Row {
    const char* value;
    std::optional<platform::Url> base;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"ch1.ts", kFileBase, "file:///a/b/ch1.ts"},
      {"./sub/ch2.ts", kFileBase, "file:///a/b/sub/ch2.ts"},
      {"../up.ts", kFileBase, "file:///a/up.ts"},
      {"../../../../x.ts", kFileBase, "file:///x.ts"},
      {"sub//deep/./a.ts", kFileBase, "file:///a/b/sub/deep/a.ts"},
      {"a%20b.ts", kFileBase, "file:///a/b/a%2520b.ts"},  // escapes are part of the name as written
      {"my show.ts", kFileBase, "file:///a/b/my%20show.ts"},
      {"ch1.ts", url("file:///a/b/"), "file:///a/ch1.ts"},
      {"ch1.ts", kWebBase, "https://example.com/lists/ch1.ts"},
      {"../ch.ts", kWebBase, "https://example.com/ch.ts"},
      {"?page=2", kWebBase, "https://example.com/lists/main.m3u?page=2"},
      {"my show.ts", kWebBase, "https://example.com/lists/my%20show.ts"},
      {"a.ts", url("ftp://example.com/list.m3u"), std::nullopt},
      {"ch1.ts", std::nullopt, std::nullopt},
      // "/" always starts a local path, whatever the base.
      {"/srv/tv/a.ts", kWebBase, "file:///srv/tv/a.ts"},
      {"/srv/tv/a b.ts", std::nullopt, "file:///srv/tv/a%20b.ts"},
      {"//cdn.example.com/a.ts", kWebBase, "file:///cdn.example.com/a.ts"},
      {"http://h/My Channel.ts", std::nullopt, "http://h/My%20Channel.ts"},
      {"http://h/a.ts", kFileBase, "http://h/a.ts"},
      {"rtmp://h/a", kFileBase, std::nullopt},
      {"rtmp://h/a b", kWebBase, std::nullopt},
      {"c:\\tv\\a.ts", kFileBase, std::nullopt},
  };
  for (const auto& row : rows) {
    const auto resolved = detail::resolveSafeURL(row.value, row.base);
    // Both sides are compared as optional text, so a refusal and a wrong address are caught by the
    // same check and the message shows the address in readable form.
    EXPECT_EQ(resolved ? std::optional<std::string>(resolved->absoluteString()) : std::nullopt, row.expected)
        << row.value;
  }
}

TEST(M3UPlaylistParser, LineEndsAndByteOrderMarks) {
  const std::string lf = "#EXTM3U\n#EXTINF:-1 group-title=\"G\",One\nhttp://h/1.ts\n#EXTINF:-1,Two\nhttp://h/2.ts\n";
  std::string crlf;
  std::string cr;
  // Derives the other two variants from the same text, so that they can differ in nothing but
  // their line ends.
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  const auto expected = rows(parse(lf));
  // Stops here if the reference itself is wrong; otherwise several empty lists could agree with
  // each other and pass.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(rows(parse(crlf)), expected);
  EXPECT_EQ(rows(parse(cr)), expected);
  EXPECT_EQ(rows(parse("\xEF\xBB\xBF" + crlf)), expected);
  // A mark anywhere is removed before the lines are read, even inside a tag.
  EXPECT_EQ(rows(parse("#EXTM3U\n#EXT\xEF\xBB\xBFINF:-1 group-title=\"G\",One\r\xEF\xBB\xBF\nhttp://h/1.ts\n"
                       "#EXTINF:-1,Two\nhttp://h/2.ts\xEF\xBB\xBF")),
            expected);
  // Padding around lines, non-breaking spaces included, is not part of them.
  EXPECT_EQ(rows(parse("  #EXTINF:-1,One\t\n\xC2\xA0http://h/1.ts\xC2\xA0\n")),
            (std::vector<std::string>{"One | http://h/1.ts | -"}));

  std::string storage;
  EXPECT_EQ(detail::normalize("a\r\n\r\nb\rc\n", storage), "a\n\nb\nc\n");
  // The mark stands between CR and LF. It has to go before line ends are joined, or the pair would
  // be read as two line ends and give "a\n\nb".
  EXPECT_EQ(detail::normalize("a\r\xEF\xBB\xBF\nb", storage), "a\nb");
  const std::string_view clean = "a\nb";
  // Compares pointers, since equal text alone would not reveal a copy.
  EXPECT_EQ(detail::normalize(clean, storage).data(), clean.data());  // nothing to do: no copy
}

TEST(M3UPlaylistParser, PLSNumberedKeys) {
  // File2 stands before File1, yet the result starts with "one": the number in the key sets the
  // order, not the position in the text. Entry 1 has no title and takes one from its address, and
  // its length of -1 counts as unknown.
  const std::string text =
      "[playlist]\n"
      "File2=http://h/two.mp3\n"
      "Title2=Second\n"
      "File1=http://h/one.mp3\n"
      "Length1=-1\n"
      "Length2=240.5\n"
      "NumberOfEntries=2\n"
      "Version=2\n";
  const auto channels = parse(text, kWebBase);
  EXPECT_EQ(rows(channels), (std::vector<std::string>{"one | http://h/one.mp3 | -", "Second | http://h/two.mp3 | -"}));
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].durationSeconds, std::nullopt);
  EXPECT_EQ(channels[1].durationSeconds, 240.5);
}

TEST(M3UPlaylistParser, PLSKeys) {
  // The header and the keys are matched without regard to case, and the number is read as an
  // integer: "+5" is 5, and "File07" pairs with "Title7". Zero, negative and non-numeric keys are
  // skipped. Numbers may have gaps and sort by value, so 12 comes after 7. Only the first equals
  // sign separates, which keeps "a=b.mp3" whole. A title or length without an accepted address,
  // such as number 4, makes no entry.
  const std::string text =
      "; a comment\n"
      "# another\n"
      "[PlayList]\n"
      "FILE1=http://h/old.mp3\n"
      "file1 = http://h/new.mp3\n"
      "File1=rtmp://h/refused\n"  // a refused address keeps the accepted one
      "File0=http://h/zero.mp3\n"
      "File-3=http://h/negative.mp3\n"
      "File+5=relative.mp3\n"
      "File07=http://h/seven.mp3\n"
      "Title7 =  Seven  \n"
      "Title7=\n"  // an empty value is skipped, the earlier title stays
      "Filex=http://h/x.mp3\n"
      "File=http://h/none.mp3\n"
      "File9 http://h/no-equals.mp3\n"
      "Title4=Orphan\n"
      "Length4=60\n"
      "File12=http://h/a=b.mp3\n";
  const auto channels = parse(text, kWebBase);
  EXPECT_EQ(rows(channels), (std::vector<std::string>{
                                "new | http://h/new.mp3 | -",
                                "relative | https://example.com/lists/relative.mp3 | -",
                                "Seven | http://h/seven.mp3 | -",
                                "a=b | http://h/a=b.mp3 | -",
                            }));
}

TEST(M3UPlaylistParser, PLSWithoutAcceptedEntriesIsReadAsM3U) {
  // File1 is refused for its scheme, so no PLS entry is left and the text is read again as M3U.
  // There the header and both key lines are relative entries, which are refused for lack of a
  // base, and only the absolute address remains.
  const std::string text = "[playlist]\nFile1=rtmp://h/live\nTitle1=Live\nhttp://h/Fallback.ts\n";
  EXPECT_EQ(rows(parse(text)), (std::vector<std::string>{"Fallback | http://h/Fallback.ts | -"}));
  // The marker must lie in the first 256 characters.
  const std::string late = std::string(300, ' ') + "\n[playlist]\nFile1=http://h/a.mp3\n";
  EXPECT_TRUE(parse(late).empty());  // read as M3U: "File1=..." is a relative entry without a base
}

TEST(M3UPlaylistParser, ChannelsBecomeMediaItems) {
  const auto channels = parse("#EXTINF:-1 group-title=\"News\",Sample\nhttp://h/a.ts\n", kFileBase);
  ASSERT_EQ(channels.size(), 1u);
  const StrevioMediaItem media = channels[0].toStrevioMediaItem();
  EXPECT_EQ(media.title, "[News] Sample");
  // The media item has no absent length: a channel of unknown length becomes 0. The group goes in
  // front of the title in brackets.
  EXPECT_EQ(media.durationSeconds, 0);
  EXPECT_TRUE(media.isRemoteStream);
  EXPECT_EQ(M3UPlaylistParser::allowedSchemes(), (std::set<std::string, std::less<>>{"http", "https", "file"}));
}

TEST(M3UPlaylistParser, PiecesReadInParallelGiveTheSameChannels) {
  // Metadata lines, comments, refused and relative entries in every stretch, so that pieces start
  // everywhere among them.
  std::string text = "#EXTM3U\n";
  // The divisors 5, 7, 11, 13 and 3 share no factor, so the kinds of line meet in ever new
  // combinations. "Grouped" must never show up in a result, because the #EXTINF line after it
  // brings its own group. Where an rtmp line follows, it uses up the metadata, and the next
  // address is titled from its name. A piece that started with the wrong pending state would
  // change such rows.
  for (int i = 0; i < 3000; ++i) {
    if (i % 5 == 0) text += "#EXTGRP:Grouped " + std::to_string(i) + "\n";
    text += "#EXTINF:-1 group-title=\"G" + std::to_string(i % 7) + "\",Channel " + std::to_string(i) + "\n";
    if (i % 11 == 0) text += "# comment\n\n#EXTVLCOPT:x=y\n";
    if (i % 13 == 0) text += "rtmp://h/refused\n";
    text += i % 3 == 0 ? "live/" + std::to_string(i) + ".ts\n" : "http://h/" + std::to_string(i) + ".ts\n";
  }
  // One worker gives the uncut reading that the other counts are measured against. The size check
  // keeps the comparison from passing on lists that are nearly empty.
  const auto sequential = rows(detail::parseExtendedM3U(text, kFileBase, 1));
  ASSERT_GT(sequential.size(), 2500u);
  for (std::size_t workers : {2u, 3u, 8u, 64u}) {
    EXPECT_EQ(rows(detail::parseExtendedM3U(text, kFileBase, workers)), sequential) << workers;
  }
  // A list whose only entry comes last cannot be cut at all.
  const std::string late = std::string(1000, '#') + "\n" + std::string(1000, '\n') + "http://h/Last.ts";
  EXPECT_EQ(rows(detail::parseExtendedM3U(late, std::nullopt, 8)),
            (std::vector<std::string>{"Last | http://h/Last.ts | -"}));
}

// Records what visitChannels hands out, piece by piece, as parse() would keep it.
class RecordingVisitor final : public M3UPlaylistParser::ChannelVisitor {
 public:
  // Each piece must be begun once, before its first channel, with a byte count above zero, because
  // zero marks a piece that was not begun. The bound is asserted first: a failed assertion leaves
  // the function before the arrays are indexed out of range.
  void beginPiece(std::size_t piece, std::size_t textBytes) override {
    ASSERT_LT(piece, M3UPlaylistParser::kMostPieces);
    EXPECT_EQ(begun[piece], 0u) << piece;
    EXPECT_TRUE(visited[piece].empty()) << piece;
    begun[piece] = textBytes;
  }

  // Writes only to the slot of its own piece, so calls for different pieces share no vector. The
  // texts are copied into a new string, and nothing of the view is kept after the call.
  void visit(std::size_t piece, M3UPlaylistParser::ChannelView& channel) override {
    ASSERT_LT(piece, M3UPlaylistParser::kMostPieces);
    EXPECT_GT(begun[piece], 0u) << piece;
    // The view offers the logo in a form that still has to be converted, so a refused one, such as
    // an ftp address, shows up only here, as no value.
    const std::optional<platform::Url> logo = M3UPlaylistParser::logoURL(channel.logo);
    // The format must stay identical to that of fullRows, since the two are compared string by
    // string.
    visited[piece].push_back(std::string(channel.title) + " | " + channel.url.absoluteString() + " | " +
                             std::string(channel.groupTitle.value_or("-")) + " | " +
                             (logo ? logo->absoluteString() : "-") + " | " +
                             (channel.durationSeconds ? std::to_string(*channel.durationSeconds) : "-"));
  }

  // The pieces that were begun, in order, and that no piece was skipped.
  std::vector<std::string> joined(std::size_t& pieces) const {
    // Pieces are joined by index and not by the order in which they were visited, which restores
    // the order of the list. The count goes out through the parameter and stops at the first piece
    // that was not begun; channels recorded beyond that gap fail the test.
    std::vector<std::string> out;
    pieces = 0;
    while (pieces < begun.size() && begun[pieces] > 0) {
      out.insert(out.end(), visited[pieces].begin(), visited[pieces].end());
      ++pieces;
    }
    for (std::size_t rest = pieces; rest < begun.size(); ++rest) EXPECT_TRUE(visited[rest].empty()) << rest;
    return out;
  }

  // Bytes of text per piece; zero means that beginPiece has not been called for it.
  std::array<std::size_t, M3UPlaylistParser::kMostPieces> begun{};
  std::array<std::vector<std::string>, M3UPlaylistParser::kMostPieces> visited;
};

std::vector<std::string> fullRows(const std::vector<M3UChannelItem>& channels) {
  // Adds logo and length to what rows shows, so that a visited channel is compared in every part
  // that RecordingVisitor writes down.
  std::vector<std::string> out;
  for (const auto& channel : channels) {
    out.push_back(channel.title + " | " + channel.url.absoluteString() + " | " + channel.groupTitle.value_or("-") +
                  " | " + (channel.logoURL ? channel.logoURL->absoluteString() : "-") + " | " +
                  (channel.durationSeconds ? std::to_string(*channel.durationSeconds) : "-"));
  }
  return out;
}

TEST(M3UPlaylistParser, VisitedChannelsArePiecesOfTheParsedList) {
  // Large enough to be cut into pieces; untitled entries, refused logos and lengths among them.
  std::string text = "\xEF\xBB\xBF#EXTM3U\r\n";
  // The loop is bounded by size, 9 MiB, and not by a number of entries, because the text has to be
  // large enough to be cut.
  for (int i = 0; text.size() < (std::size_t{9} << 20); ++i) {
    const std::string n = std::to_string(i);
    // Every fourth entry has a refused logo, a blank group and no title, so the fallbacks are
    // exercised too. Its number serves as its length, which makes the very first one, with 0, an
    // entry without a length.
    if (i % 4 == 0) {
      text += "#EXTINF:" + n + " tvg-logo=\"ftp://h/" + n + ".png\" group-title=\" \",\r\n";
    } else {
      text += "#EXTINF:-1 tvg-name=\"Name " + n + "\" tvg-logo=\"https://img.example.com/" + n +
              ".png\" group-title=\"G" + std::to_string(i % 7) + "\",Channel " + n + "\r\n";
    }
    text += i % 3 == 0 ? "live/" + n + "/index.m3u8\r\n" : "http://h/" + n + ".ts\r\n";
  }
  RecordingVisitor visitor;
  M3UPlaylistParser::visitChannels(text, kFileBase, visitor);
  std::size_t pieces = 0;
  const std::vector<std::string> visited = visitor.joined(pieces);
  // Without more than one piece the comparison below would say nothing about cutting.
  EXPECT_GT(pieces, 1u);
  const std::vector<std::string> parsed = fullRows(parse(text, kFileBase));
  ASSERT_GT(parsed.size(), 50000u);
  EXPECT_EQ(visited, parsed);

  // PLS lists come as one piece, HLS playlists as none.
  const std::string pls = "[playlist]\nFile2=http://h/b.ts\nTitle2=B\nFile1=sub/a.ts\nLength1=30\nNumberOfEntries=2\n";
  RecordingVisitor plsVisitor;
  M3UPlaylistParser::visitChannels(pls, kWebBase, plsVisitor);
  EXPECT_EQ(plsVisitor.joined(pieces), fullRows(parse(pls, kWebBase)));
  EXPECT_EQ(pieces, 1u);
  EXPECT_EQ(plsVisitor.visited[0].size(), 2u);
  RecordingVisitor hlsVisitor;
  M3UPlaylistParser::visitChannels("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:9.9,\nseg0.ts\n", kFileBase, hlsVisitor);
  EXPECT_TRUE(hlsVisitor.joined(pieces).empty());
  // A count of zero means that not even an empty piece was announced for the manifest.
  EXPECT_EQ(pieces, 0u);
}

TEST(M3UPlaylistParser, OverlongLinesDropTheirEntry) {
  const std::string longName(M3UPlaylistParser::kLongestLineBytes, 'n');
  const std::string longAddress = "http://h/" + std::string(M3UPlaylistParser::kLongestLineBytes, 'a') + ".ts";
  // Just within the bound: "http://h/" and ".ts" make an address of exactly kLongestLineBytes.
  const std::string longestAddress = "http://h/" + std::string(M3UPlaylistParser::kLongestLineBytes - 12, 'b') + ".ts";
  // An over-long address, #EXTINF or #EXTGRP line costs the entry it belongs to, so the first
  // three addresses are missing from the result. That state ends with the entry, and a new #EXTINF
  // line ends it as well: "Replaced" survives although the over-long title line before it had no
  // address of its own. An address exactly at the bound is kept.
  const std::string text =
      "#EXTM3U\n"
      "#EXTINF:-1,Long address\n" +
      longAddress +
      "\n"
      "#EXTINF:-1 group-title=\"G\"," +
      longName +
      "\nhttp://h/long-title.ts\n"
      "#EXTINF:-1,Long group\n#EXTGRP:" +
      longName +
      "\nhttp://h/long-group.ts\n"
      "#EXTINF:-1," +
      longName +
      "\n#EXTINF:-1,Replaced\nhttp://h/replaced.ts\n"
      "#" +
      longName +
      "\nhttp://h/After%20Comment.ts\n"
      "#EXTINF:-1,Longest\n" +
      longestAddress +
      "\n"
      "#EXTINF:-1,Next\nhttp://h/next.ts\n";
  const auto channels = parse(text, kFileBase);
  ASSERT_EQ(channels.size(), 4u);
  EXPECT_EQ(channels[0].title, "Replaced");
  EXPECT_EQ(channels[1].title, "After Comment");  // an over-long comment is still a comment
  EXPECT_EQ(channels[2].title, "Longest");
  EXPECT_EQ(channels[2].url.absoluteString(), longestAddress);
  EXPECT_EQ(channels[3].title, "Next");  // nothing of the dropped entries is inherited

  // The same rule holds per number in a PLS list: entry 1 falls by its address and entry 2 by its
  // title, although the address of the latter is fine. Entry 3 is not affected.
  const std::string pls = "[playlist]\nFile1=" + longAddress +
                          "\nTitle1=One\n"
                          "File2=http://h/two.mp3\nTitle2=" +
                          longName +
                          "\n"
                          "File3=http://h/three.mp3\nTitle3=Three\n";
  EXPECT_EQ(rows(parse(pls, kWebBase)), (std::vector<std::string>{"Three | http://h/three.mp3 | -"}));
}

TEST(M3UPlaylistParser, ReadsFilesThatReportNoSize) {
  // Files of /proc report a size of 0 yet have text: they are read to the end.
  const std::string text = M3UPlaylistParser::readFile("/proc/self/status");
  EXPECT_TRUE(text.starts_with("Name:")) << text.substr(0, 40);
  // The temporary opened file lives until the comparison is done, so its text can be read in
  // place. Storing only the text in a variable would need the file object kept alongside it.
  EXPECT_EQ(M3UPlaylistParser::openFile("/proc/self/status").text().substr(0, 5), "Name:");
}

// Returns the message of a FileError, or a text that matches no expected message, so a read that
// wrongly succeeds fails the comparison in the caller. Other exceptions are not caught and fail
// the test by themselves.
std::string readFailure(const std::string& path) {
  try {
    M3UPlaylistParser::readFile(path);
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.path(), path);
    return error.what();
  }
  return "no failure";
}

TEST(M3UPlaylistParser, ReadsPlaylistFilesAsText) {
  test::TemporaryDirectory folder;
  // Sequences cut by the end of a chunk of the reading are read whole.
  std::string text = "#EXTM3U\n";
  // A sequence can be cut only if the text is larger than one chunk, hence three mebibytes of
  // titles that mix characters of two and four bytes.
  while (text.size() < 3 * (std::size_t{1} << 20))
    text += "#EXTINF:-1,\xD0\x9F\xD0\xB5\xD1\x80\xF0\x9F\x93\xBA\nhttp://h/a.ts\n";
  EXPECT_EQ(M3UPlaylistParser::readFile(folder.write("list.m3u", text)), text);
  EXPECT_EQ(M3UPlaylistParser::readFile(folder.write("empty.m3u", "")), "");

  struct Row {
    std::string name;
    // A std::string and not a C string, because two of the rows contain a zero byte, at which a C
    // string would end. The literal in "nul.m3u" needs its explicit length for the same reason.
    std::string bytes;
  };
  // "cut.m3u" ends after the first byte of a two-byte character, so an incomplete sequence at the
  // end of the file must be refused and not left waiting for more. "late.m3u" is valid for three
  // mebibytes and then has one zero byte, which shows that the check runs to the very end.
  const Row notText[] = {
      {"latin1.m3u", "#EXTINF:-1,Caf\xE9\nhttp://h/a.ts\n"},
      {"nul.m3u", std::string("#EXTM3U\n\0http://h/a.ts\n", 22)},
      {"cut.m3u", "#EXTINF:-1,\xD0"},
      {"late.m3u", text + std::string(1, '\0')},
  };
  for (const auto& row : notText) {
    EXPECT_EQ(readFailure(folder.write(row.name, row.bytes)),
              "The file '" + row.name + "' couldn't be read: It is not UTF-8 text");
  }
  EXPECT_EQ(readFailure(folder.file("missing.m3u")),
            "The file 'missing.m3u' couldn't be read: No such file or directory");
  // The message names only the last part of the path, while readFailure has checked that the error
  // carries the whole path.
  EXPECT_EQ(readFailure(folder.path()),
            "The file '" + platform::FilePaths::lastComponent(folder.path()) + "' couldn't be read: Is a directory");
}

// Sparse files: their size costs no disk.
std::string sparseFile(const test::TemporaryDirectory& folder, const std::string& name, off_t size) {
  // Extending an empty file with ftruncate leaves a hole that reads as zero bytes. The checks are
  // EXPECT and not ASSERT because the fatal form cannot be used in a function that returns a
  // value.
  const std::string path = folder.file(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0) << errno;
  ::close(fd);
  return path;
}

long peakResidentKilobytes() {
  // The kernel reports the highest value the process has ever reached, on Linux in kilobytes. It
  // never falls, so a difference of two readings shows growth beyond the earlier peak.
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(M3UPlaylistParser, RefusesHugeFilesAndPreallocatedZeros) {
  test::TemporaryDirectory folder;
  // One byte over the bound: the message must speak of the size, not of the content, although
  // these bytes are no text either.
  const std::string huge = sparseFile(folder, "huge.m3u", M3UPlaylistParser::kLargestFileBytes + 1);
  EXPECT_EQ(readFailure(huge),
            "The file 'huge.m3u' couldn't be read: It is 1073741825 bytes (1.0 GiB), more than "
            "the 1073741824 bytes (1 GiB) a playlist may have");

  // A file of a gigabyte of zeros, as a download that preallocates its file leaves it, is refused
  // from its first chunk: the reading holds a few megabytes at most, not the gigabyte.
  const long before = peakResidentKilobytes();
  // 1,000,000,000 bytes lie below the bound of 1,073,741,824, so the size check lets the file
  // through and its content has to be what refuses it.
  const std::string zeros = sparseFile(folder, "zeros.m3u", 1000 * 1000 * 1000);
  EXPECT_EQ(readFailure(zeros), "The file 'zeros.m3u' couldn't be read: It is not UTF-8 text");
  // The limit is 64 MiB in kilobytes. Loading the whole file would add about 976,000 of them, so
  // the check leaves room for noise and still catches that.
  EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
  // Exactly at the bound is not too large (and here, no text either).
  const std::string bound = sparseFile(folder, "bound.m3u", M3UPlaylistParser::kLargestFileBytes);
  // The complaint about the text, and not about the size, is what proves that the bound itself is
  // allowed.
  EXPECT_EQ(readFailure(bound), "The file 'bound.m3u' couldn't be read: It is not UTF-8 text");
}

TEST(M3UPlaylistParser, NeverFailsOnGarbage) {
  using Rows = std::vector<std::string>;
  struct Row {
    std::string input;
    Rows underFileBase;
    Rows underWebBase;
  };
  // Each input is read under both bases because they treat odd bytes differently: under the file
  // base "#" is part of the name and becomes %23, while under the web base it starts a fragment
  // and stays. The explicit length of 18 keeps the leading zero bytes in the input.
  const Row table[] = {
      {"", {}, {}},
      {"\n\n\n", {}, {}},
      {"#EXTINF", {}, {}},
      {"#EXTINF:\"\"\"\",,,,", {}, {}},
      // Lines that are no directive are relative entries, their bytes escaped as written; a title that
      // would not be UTF-8 falls back to the host, or to the whole address.
      {std::string("\0\0\xFF\xFE#EXTINF:-1,\x80\n\xC3", 18),
       {"file:///a/b/%00%00%FF%FE%23EXTINF:-1,%80 | file:///a/b/%00%00%FF%FE%23EXTINF:-1,%80 | -",
        "file:///a/b/%C3 | file:///a/b/%C3 | -"},
       {"example.com | https://example.com/lists/%00%00%FF%FE#EXTINF:-1,%80 | -",
        "example.com | https://example.com/lists/%C3 | -"}},
      // A PLS without one accepted entry is read as M3U.
      {"[playlist]\n=\nFile1=\n=x\n",
       {"[playlist] | file:///a/b/%5Bplaylist%5D | -", "= | file:///a/b/= | -", "File1= | file:///a/b/File1= | -",
        "=x | file:///a/b/=x | -"},
       {"[playlist] | https://example.com/lists/%5Bplaylist%5D | -", "= | https://example.com/lists/= | -",
        "File1= | https://example.com/lists/File1= | -", "=x | https://example.com/lists/=x | -"}},
      // An address that is no URL at all is a relative name: a file under a file base, and refused under
      // a web base, where it cannot be resolved. The logo that is no URL is dropped.
      {"#EXTINF:-1 tvg-logo=\"http://[::1\",x\nhttp://[::1/a\n", {"x | file:///a/b/http:/%5B::1/a | -"}, {}},
      // A preallocated download: zeros, no line feed, longer than any line that is read.
      {std::string(M3UPlaylistParser::kLongestLineBytes + 1, '\0'), {}, {}},
  };
  for (const auto& row : table) {
    // Cut short because the last input is longer than the longest line that is read and would
    // flood the message.
    const std::string label = row.input.substr(0, 40);
    const auto underFileBase = parse(row.input, kFileBase);
    EXPECT_EQ(rows(underFileBase), row.underFileBase) << label;
    EXPECT_EQ(rows(parse(row.input, kWebBase)), row.underWebBase) << label;
    // Without a base only absolute addresses are entries, and garbage has none.
    EXPECT_TRUE(parse(row.input).empty()) << label;
    for (const auto& channel : underFileBase) EXPECT_FALSE(channel.logoURL) << label;
  }
}

}  // namespace
}  // namespace strevio
