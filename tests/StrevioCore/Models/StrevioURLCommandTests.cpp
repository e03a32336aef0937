/*
 * Pins how an address with the strevio scheme turns into a command, or into nothing when it is
 * refused. The text is first parsed as a general address, then StrevioURLCommand::parse reads the
 * action and, for open and stream, the url and title parameters. A media address may be a plain
 * absolute path or carry one of the allowed schemes, and one that is still escaped is decoded a
 * second time. The tables compare whole commands, so kind, address and title are checked together.
 */
#include "StrevioCore/Models/StrevioURLCommand.h"

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Kind = StrevioURLCommand::Kind;

// Text that is no address at all is reported as a test failure. Otherwise a row that expects
// nullopt could pass without the command parser ever running. EXPECT is used because ASSERT needs
// a function that returns void.
std::optional<StrevioURLCommand> parse(std::string_view text) {
  auto address = platform::Url::parse(text);
  EXPECT_TRUE(address) << text;
  if (!address) return std::nullopt;
  return StrevioURLCommand::parse(*address);
}

// Builds expected values; value() throws if a literal in a table is not a valid address.
platform::Url url(std::string_view text) { return platform::Url::parse(text).value(); }

TEST(StrevioURLCommand, PlaybackActions) {
  struct Row {
    const char* address;
    std::optional<Kind> expected;
  };
  const Row rows[] = {
      {"strevio://toggle", Kind::toggle},
      {"strevio://playpause", Kind::toggle},
      {"STREVIO://toggle/", Kind::toggle},
      {"strevio://TOGGLE", Kind::toggle},
      {"strevio:toggle", Kind::toggle},
      {"strevio:///toggle/", Kind::toggle},
      {"strevio://pause", Kind::pause},
      {"strevio://pause?url=/a.mp4", Kind::pause},
      {"strevio://toggle/open", Kind::toggle},  // with a host the path is ignored
      {"strevio://play", std::nullopt},
      {"strevio://rewind", std::nullopt},
      {"strevio://", std::nullopt},
      {"strevio:", std::nullopt},
      {"vlc://toggle", std::nullopt},
      {"https://toggle", std::nullopt},
      {"toggle", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto command = parse(row.address);
    // A fatal check, because the next block dereferences row.expected whenever a command came
    // back.
    ASSERT_EQ(command.has_value(), row.expected.has_value()) << row.address;
    if (command) {
      EXPECT_EQ(command->kind(), *row.expected) << row.address;
    }
  }
}

TEST(StrevioURLCommand, OpenAndStreamTakeTheirAddressAndTitle) {
  struct Row {
    const char* address;
    std::optional<StrevioURLCommand> expected;
  };
  // Spaces and newlines around the title and the address are trimmed, and a title with nothing
  // left equals no title. A bare path must be absolute and becomes a file address. In the row with
  // %252Fa%2520b.mp4, reading the query gives %2Fa%20b.mp4, which is no usable address yet; the
  // second decoding gives /a b.mp4. Schemes outside the allowed set are refused.
  const Row rows[] = {
      {"strevio://open?url=/Movies/Talk.mkv&title=%20%20Keynote%20%20",
       StrevioURLCommand::open(platform::Url::fileURL("/Movies/Talk.mkv"), "Keynote")},
      {"strevio://open?url=/Movies/Talk.mkv&title=",
       StrevioURLCommand::open(platform::Url::fileURL("/Movies/Talk.mkv"))},
      {"strevio://open?url=/Movies/Talk.mkv&title=%20%0A",
       StrevioURLCommand::open(platform::Url::fileURL("/Movies/Talk.mkv"))},
      {"strevio://open?url=/Movies/My%20Talk.mkv",
       StrevioURLCommand::open(platform::Url::fileURL("/Movies/My Talk.mkv"))},
      {"strevio://open?url=https://example.com/v.mp4", StrevioURLCommand::open(url("https://example.com/v.mp4"))},
      {"strevio://open?url=file:///a/b.mp4", StrevioURLCommand::open(url("file:///a/b.mp4"))},
      {"strevio://open?url=%20/a.mp4%20", StrevioURLCommand::open(platform::Url::fileURL("/a.mp4"))},
      // An https address escaped twice in the command address is decoded once more.
      {"strevio://open?url=https%253A%252F%252Fexample.com%252Fv.mp4",
       StrevioURLCommand::open(url("https://example.com/v.mp4"))},
      {"strevio://open?url=%252Fa%2520b.mp4", StrevioURLCommand::open(platform::Url::fileURL("/a b.mp4"))},
      // Parameter names are read without regard to case; the last of two wins.
      {"strevio://open?URL=/a.mp4&Title=A", StrevioURLCommand::open(platform::Url::fileURL("/a.mp4"), "A")},
      {"strevio://open?url=/first.mp4&url=/second.mp4", StrevioURLCommand::open(platform::Url::fileURL("/second.mp4"))},
      {"strevio://open?url=/a.mp4&url",
       StrevioURLCommand::open(platform::Url::fileURL("/a.mp4"))},  // no value: dropped
      {"strevio://stream?url=http://example.com/live.m3u8&title=Live",
       StrevioURLCommand::stream(url("http://example.com/live.m3u8"), "Live")},
      {"strevio:stream?url=http://example.com/live.m3u8",
       StrevioURLCommand::stream(url("http://example.com/live.m3u8"))},
      {"strevio://open?url=rtmp://example.com/live", std::nullopt},
      {"strevio://open?url=ftp://example.com/a.mp4", std::nullopt},
      {"strevio://open?url=data:video/mp4;base64,AAAA", std::nullopt},
      {"strevio://open?url=javascript:alert(1)", std::nullopt},
      {"strevio://open?url=relative/a.mp4", std::nullopt},
      {"strevio://open?url=%25zz", std::nullopt},  // "%zz" holds no valid escape to undo
      {"strevio://open?url=", std::nullopt},
      {"strevio://open?url=%20", std::nullopt},
      {"strevio://open?title=A", std::nullopt},
      {"strevio://open", std::nullopt},
      {"strevio://stream?url=ftp://example.com/a", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse(row.address), row.expected) << row.address;
  }
}

TEST(StrevioURLCommand, TheSecondDecodingMustGiveUTF8Text) {
  struct Row {
    const char* address;
    std::optional<StrevioURLCommand> expected;
  };
  // Each %25 becomes a percent sign when the query is read, so %25FF reaches the second decoding
  // as %FF and yields the byte FF. In %25C3%2528 the lead byte C3 is followed by a parenthesis,
  // which cannot continue a character. The accepted row supplies the pair C3 A9, which is
  // complete.
  const Row rows[] = {
      // "%FF" and a lone "%C3" decode to bytes that are no UTF-8: refused, as a bad escape is.
      {"strevio://open?url=%252Fmovies%252F%25FF.mp4", std::nullopt},
      {"strevio://open?url=%252Fcaf%25C3.mp4", std::nullopt},
      {"strevio://open?url=https%253A%252F%252Fexample.com%252F%25C3%2528", std::nullopt},
      {"strevio://stream?url=%252Fa%25ED%25A0%2580.ts", std::nullopt},  // a surrogate
      // UTF-8 after the second decoding is fine.
      {"strevio://open?url=%252Fcaf%25C3%25A9.mp4",
       StrevioURLCommand::open(platform::Url::fileURL("/caf\xC3\xA9.mp4"))},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse(row.address), row.expected) << row.address;
  }
}

TEST(StrevioURLCommand, HomeRelativePathsAreExpandedOnlyAsGiven) {
  // Must stay alive until the end of the test, since both the parser and the expected value below
  // depend on HOME. The variable has to be set, as std::string cannot be built from a null
  // pointer.
  test::ScopedHome home;
  const auto command = parse("strevio://open?url=~/Movies/a.mp4");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->url(), platform::Url::fileURL(std::string(std::getenv("HOME")) + "/Movies/a.mp4"));
  // A "~/" path that only appears after the second decoding is not expanded.
  EXPECT_EQ(parse("strevio://open?url=~%252FMovies%252Fa.mp4"), std::nullopt);
}

TEST(StrevioURLCommand, EqualityComparesCaseAddressAndTitle) {
  const platform::Url a = platform::Url::fileURL("/a.mp4");
  EXPECT_EQ(StrevioURLCommand::open(a, "T"), StrevioURLCommand::open(a, "T"));
  // Same address and title, so the kind alone makes the difference; the pairs that follow do the
  // same for title and address.
  EXPECT_NE(StrevioURLCommand::open(a, "T"), StrevioURLCommand::stream(a, "T"));
  EXPECT_NE(StrevioURLCommand::open(a, "T"), StrevioURLCommand::open(a));
  EXPECT_NE(StrevioURLCommand::open(a), StrevioURLCommand::open(platform::Url::fileURL("/b.mp4")));
  EXPECT_EQ(StrevioURLCommand::toggle(), StrevioURLCommand::toggle());
  EXPECT_NE(StrevioURLCommand::toggle(), StrevioURLCommand::pause());
  // Compares the exact set, so allowing another scheme has to be a deliberate change here as well.
  // The comparator is part of the set's type and must match for the comparison to compile.
  EXPECT_EQ(StrevioURLCommand::allowedMediaSchemes(), (std::set<std::string, std::less<>>{"file", "http", "https"}));
}

}  // namespace
}  // namespace strevio
