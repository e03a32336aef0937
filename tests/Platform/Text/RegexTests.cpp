/*
 * Checks the regular expression wrapper: matching, searching, groups, replacement, moving and use
 * from several threads. Text goes in as UTF-8, and the offsets that come out must be byte
 * positions in that same text, even where characters take several bytes or the bytes are
 * ill-formed. Many tests are tables whose rows compile their own pattern, so a failure names the
 * pattern at fault.
 */
#include "Platform/Text/Regex.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace platform {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// Group 0 is the whole match and takes part in every match, so it can be dereferenced unchecked.
// Spans are half-open: begin is included, end is not.
Spans wholeMatchSpans(const std::vector<RegexMatch>& matches) {
  Spans spans;
  for (const RegexMatch& match : matches) spans.emplace_back(match[0]->begin, match[0]->end);
  return spans;
}

TEST(RegexTests, MatchesAndContains) {
  struct Row {
    std::string_view pattern;
    Regex::Options options;
    std::string_view text;
    bool matches, contains;
  };
  // matches needs the pattern to cover the whole text, contains accepts a part: "a123" contains
  // \d+ but does not match it. In the last row the byte-order mark stays part of the text, so
  // WEBVTT is found but does not cover it.
  const Row rows[] = {
      {"\\d+", {}, "123", true, true},
      {"\\d+", {}, "a123", false, true},
      {"\\d+", {}, "", false, false},
      {"abc", {}, "ABC", false, false},
      {"abc", {.caseInsensitive = true}, "xABCx", false, true},
      {"stra\u00DFe", {.caseInsensitive = true}, "STRA\u1E9EE", true, true},
      {"^b$", {}, "a\nb\nc", false, false},
      {"^b$", {.multiline = true}, "a\nb\nc", false, true},
      {"a.b", {}, "a\nb", false, false},
      {"a.b", {.dotMatchesLineSeparators = true}, "a\nb", true, true},
      {"\\p{L}+", {}, "\u015Fe\u011Fer", true, true},
      {"^.$", {}, "\U0001F600", true, true},  // one code point, not two UTF-16 units
      {"WEBVTT", {.caseInsensitive = true}, "\uFEFFwebvtt\n", false, true},
  };
  for (const Row& row : rows) {
    const Regex regex(row.pattern, row.options);
    EXPECT_EQ(regex.matches(row.text), row.matches) << row.pattern << " / " << row.text;
    EXPECT_EQ(regex.contains(row.text), row.contains) << row.pattern << " / " << row.text;
  }
}

TEST(RegexTests, InvalidPatternsThrow) {
  for (std::string_view pattern : {"(", "[a", "*", "a{2,1}", "(?<name"}) {
    EXPECT_THROW(Regex{pattern}, RegexError) << pattern;
  }
}

TEST(RegexTests, OffsetsAreUTF8Bytes) {
  // "é" is 2 bytes, "😀" is 4 bytes (a surrogate pair in UTF-16), "ğ" is 2 bytes.
  const std::string text = "\u00E9\U0001F60012 \u011F\U0001F600\U0001F600345";
  // The digits start after 2 + 4 bytes, at 6; counted in UTF-16 units they would start at 3.
  const std::optional<RegexMatch> first = Regex("\\d+").firstMatch(text);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[0]->begin, 6u);
  EXPECT_EQ((*first)[0]->end, 8u);
  EXPECT_EQ((*first)[0]->text, "12");

  // After "12" come a space (8), "ğ" (9 to 11) and two emoji (11 to 19), which puts "345" at 19 to
  // 22.
  EXPECT_EQ(wholeMatchSpans(Regex("\\d+").allMatches(text)), (Spans{{6, 8}, {19, 22}}));
  EXPECT_EQ(wholeMatchSpans(Regex("\U0001F600").allMatches(text)), (Spans{{2, 6}, {11, 15}, {15, 19}}));
}

TEST(RegexTests, GroupsAndNonParticipatingGroups) {
  // The "a" is byte 0, the two emoji fill 1 to 9 and "x" is 9 to 10. The groups are the whole
  // match plus three in parentheses.
  const std::optional<RegexMatch> match = Regex("(\U0001F600+)(x)|(y)").firstMatch("a\U0001F600\U0001F600x");
  ASSERT_TRUE(match);
  ASSERT_EQ(match->groups.size(), 4u);
  EXPECT_EQ((*match)[0]->begin, 1u);
  EXPECT_EQ((*match)[0]->end, 10u);
  EXPECT_EQ((*match)[1]->text, "\U0001F600\U0001F600");
  EXPECT_EQ((*match)[2]->begin, 9u);
  EXPECT_EQ((*match)[2]->text, "x");
  // The branch with (y) was not taken: its group is absent, which differs from a group that
  // matched empty text.
  EXPECT_FALSE((*match)[3].has_value());
  EXPECT_THROW((void)(*match)[4], std::out_of_range);
}

TEST(RegexTests, FirstMatchFromByte) {
  struct Row {
    std::string_view pattern, text;
    std::size_t fromByte;
    // Counted from the start of the text, not from fromByte; nullopt means no match is expected.
    std::optional<std::size_t> begin;
  };
  const Row rows[] = {
      {"\\d", "a1b2", 0, 0 + 1},
      {"\\d", "a1b2", 2, 3},
      {"\\d", "\u00E91\u00E92", 1, 2},  // inside "é": search starts at the next character
      {"\\d", "a1", 2, std::nullopt},
      {"\\d", "a1", 99, std::nullopt},
      {"", "ab", 2, 2},         // an empty match at the very end
      {"(?<=a)b", "ab", 1, 1},  // look-behind still sees the text before the start
  };
  for (const Row& row : rows) {
    const std::optional<RegexMatch> match = Regex(row.pattern).firstMatch(row.text, row.fromByte);
    // Stops the test on a mismatch, since the expected offset is dereferenced below whenever a
    // match exists.
    ASSERT_EQ(match.has_value(), row.begin.has_value()) << row.pattern << " from " << row.fromByte;
    if (match) {
      EXPECT_EQ((*match)[0]->begin, *row.begin) << row.pattern << " from " << row.fromByte;
    }
  }
}

TEST(RegexTests, IllFormedInputKeepsItsOffsetsAndBytes) {
  // Octal escapes end after three digits, so the bytes are FF FE, the digit 7 and C3; a hex escape
  // would have swallowed the 7. Were each bad byte turned into a three-byte U+FFFD, the digit
  // would appear at 6 instead of 2.
  const std::string text = "\377\3767\303";
  const std::optional<RegexMatch> match = Regex("\\d").firstMatch(text);
  ASSERT_TRUE(match);
  EXPECT_EQ((*match)[0]->begin, 2u);
  EXPECT_EQ((*match)[0]->end, 3u);
  EXPECT_EQ(Regex("\\d").replaceAll(text, "<$0>"), "\xFF\xFE<7>\xC3");
}

TEST(RegexTests, ReplaceAll) {
  struct Row {
    std::string_view pattern, text, replacement, expected;
  };
  // In a replacement $0 is the whole match, $1 and ${word} are groups, and a backslash makes the
  // dollar literal. x* matches the empty text at 0, 1 and 2 of "ab", hence "-a-b-".
  const Row rows[] = {
      {"(\\w+)@(\\w+)", "joe@host, ann@box", "$2 at $1", "host at joe, box at ann"},
      {"\U0001F600", "\u011F\U0001F600\u015F\U0001F600", "[$0]", "\u011F[\U0001F600]\u015F[\U0001F600]"},
      {"\\d+", "a1b22", "\\$", "a$b$"},
      {"x*", "ab", "-", "-a-b-"},
      {"I", "kIlic", "\u0131", "k\u0131lic"},
      {"\\r\\n?", "a\r\nb\rc", "\n", "a\nb\nc"},
      {"z", "unchanged \u00E9", "y", "unchanged \u00E9"},
      {"a", "", "b", ""},
      {"(?<word>\\w+)", "hi", "${word}!", "hi!"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Regex(row.pattern).replaceAll(row.text, row.replacement), row.expected) << row.pattern;
  }
  // The pattern has one group, so $2 refers to nothing and must throw.
  EXPECT_THROW((void)Regex("(a)").replaceAll("a", "$2"), RegexError);
}

TEST(RegexTests, MovedRegexKeepsWorking) {
  Regex original("b+");
  Regex moved(std::move(original));
  EXPECT_TRUE(moved.matches("bbb"));
  Regex assigned("x");
  assigned = std::move(moved);
  // Had the assignment kept the old pattern "x", the text would come back unchanged.
  EXPECT_EQ(assigned.replaceAll("abbc", "-"), "a-c");
}

TEST(RegexTests, ConstRegexIsUsableFromSeveralThreads) {
  const Regex regex("(\\d+):(\\d+)");
  const std::string text = "00:01 \u00E9 12:34 \U0001F600 99:59";
  const Spans expected{{0, 5}, {9, 14}, {20, 25}};
  // Sized before the threads start and never resized; each thread writes its own element, so no
  // lock is needed.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (wholeMatchSpans(regex.allMatches(text)) != expected) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace platform
