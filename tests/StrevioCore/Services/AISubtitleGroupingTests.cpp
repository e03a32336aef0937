/*
 * Feeds hand-made word timings to the subtitle generator's grouping step and compares the cues it
 * returns. A word list goes in, and cues come back with text, start and end. The rows keep the
 * limits on word count, silence, span, length and sentence end apart, so a failure points at one
 * rule. The last tests cover the value types that carry timings, progress and the engine choice,
 * whose clamping and equality the other checks rely on.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StrevioCore/Services/AISubtitleEngineChoice.h"
#include "StrevioCore/Services/AISubtitleGenerator.h"
#include "StrevioCore/Services/AISubtitleProgress.h"
#include "StrevioCore/Services/AISubtitleWordTiming.h"

namespace strevio {
namespace {

using Word = AISubtitleWordTiming;

struct Expected {
  std::string text;
  double start;
  double end;
};

// The size check is an ASSERT, so a mismatch leaves this helper before the loop can index past the
// shorter list; the calling test itself goes on. Indices count from 1, and times get a tolerance
// because sums such as 0.6 + 0.35 are not exact in binary.
void expectCues(const std::vector<SubtitleCue>& cues, const std::vector<Expected>& expected) {
  ASSERT_EQ(cues.size(), expected.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(cues[i].index, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(cues[i].text, expected[i].text) << i;
    EXPECT_NEAR(cues[i].startTime, expected[i].start, 1e-9) << i;
    EXPECT_NEAR(cues[i].endTime, expected[i].end, 1e-9) << i;
  }
}

// "Hello." ends a sentence as the first word, yet the cue stays open; "today?" is the fifth word
// and closes it at 1.1 + 0.4 = 1.5. "Fine" is spoken until 1.9 but is held to 0.6 s, hence 2.2.
TEST(AISubtitleGroupingTests, ASentenceEndClosesACueOnlyAfterFourWords) {
  const std::vector<Word> words = {{"Hello.", 0, 0.4}, {"How", 0.5, 0.2},    {"are", 0.7, 0.2},
                                   {"you", 0.9, 0.2},  {"today?", 1.1, 0.4}, {"Fine", 1.6, 0.3}};
  expectCues(AISubtitleGenerator::groupWordTimings(words), {{"Hello. How are you today?", 0, 1.5}, {"Fine", 1.6, 2.2}});
}

// The gap runs from the end of one word to the start of the next: with 0.66 the second word starts
// at 1.06 and opens a new cue, with 0.6 it starts at 1.0 and joins the first.
TEST(AISubtitleGroupingTests, ASilenceLongerThanSixtyFiveHundredthsSplits) {
  const struct {
    double gap;
    std::size_t cues;
  } rows[] = {{0.7, 2}, {0.66, 2}, {0.6, 1}, {0.0, 1}};
  for (const auto& row : rows) {
    const std::vector<Word> words = {{"one", 0, 0.4}, {"two", 0.4 + row.gap, 0.3}};
    EXPECT_EQ(AISubtitleGenerator::groupWordTimings(words).size(), row.cues) << row.gap;
  }
}

TEST(AISubtitleGroupingTests, TenWordsAtMostInACue) {
  std::vector<Word> words;
  // Gaps of 0.05 s, a span of about 2 s and 29 characters for ten words keep the other limits out
  // of play, so the count alone closes the cue.
  for (int i = 0; i < 11; ++i) words.emplace_back("w" + std::to_string(i), i * 0.2, 0.15);
  const std::vector<SubtitleCue> cues = AISubtitleGenerator::groupWordTimings(words);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].text, "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9");
  EXPECT_EQ(cues[1].text, "w10");
}

TEST(AISubtitleGroupingTests, ASpanOverFourAndAHalfSecondsSplits) {
  // Close words: only the span closes the cue, once the new word would end after 4.5 s.
  std::vector<Word> words;
  // The seventh word ends at 3.6 + 0.5 = 4.1 and still fits. The eighth starts at 4.2, which
  // becomes the start of the second cue.
  for (int i = 0; i < 8; ++i) words.emplace_back("x", i * 0.6, 0.5);
  const std::vector<SubtitleCue> cues = AISubtitleGenerator::groupWordTimings(words);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].text, "x x x x x x x");  // the 8th word would end at 4.7
  EXPECT_NEAR(cues[1].startTime, 4.2, 1e-9);
}

TEST(AISubtitleGroupingTests, TheRunningLengthCountsUserPerceivedCharacters) {
  // Nine words of six characters fill 63 with their spaces; a tenth of three characters would pass 66.
  std::vector<Word> words;
  for (int i = 0; i < 9; ++i) words.emplace_back("abcdef", i * 0.1, 0.05);
  // Joined with single spaces, nine words make 54 + 8 = 62 characters; a space and "xyz" bring
  // that to 66 and split, while a space and "xy" below give 65 and stay. Ten words are allowed, so
  // the word count plays no part.
  words.emplace_back("xyz", 0.95, 0.05);
  EXPECT_EQ(AISubtitleGenerator::groupWordTimings(words).size(), 2u);
  // "e" with a combining acute is one character: six of them are as long as "abcdef".
  std::vector<Word> accented;
  // The accented word holds twelve code points in eighteen bytes. Counting either instead of
  // characters would push this text far over the limit and split it.
  for (int i = 0; i < 9; ++i)
    accented.emplace_back(i == 0 ? "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301" : "abcdef", i * 0.1, 0.05);
  accented.emplace_back("xy", 0.95, 0.05);
  EXPECT_EQ(AISubtitleGenerator::groupWordTimings(accented).size(), 1u);
}

// A cue's end is the latest of three times: the last word's end, the cue's start + 0.6 and the
// last word's start + 0.35. For "a b" these are 0.7, 0.6 and 0.95, so 0.95 wins.
TEST(AISubtitleGroupingTests, ShortCuesAndShortLastWordsAreLengthened) {
  expectCues(AISubtitleGenerator::groupWordTimings({{"Hi", 5.0, 0.1}}), {{"Hi", 5.0, 5.6}});
  // A cue longer than 0.6 s still ends at least 0.35 s after its last word's start.
  expectCues(AISubtitleGenerator::groupWordTimings({{"a", 0, 0.5}, {"b", 0.6, 0.1}}), {{"a b", 0, 0.95}});
}

// Lengthening must not make two cues overlap, so the first end is cut to 0.5, where "Next" starts.
// "Next" has no follower and gets its full 0.6 s. In the second list "Hi" reaches 5.6, short of
// 6.0, and is left alone.
TEST(AISubtitleGroupingTests, ALengthenedCueEndsWhereTheNextBegins) {
  // A sentence end closes the first cue at 0.35 s; lengthened to 0.6 s it would reach 0.1 s into the next.
  const std::vector<Word> words = {
      {"One", 0, 0.1}, {"two", 0.1, 0.1}, {"three", 0.2, 0.1}, {"four.", 0.3, 0.05}, {"Next", 0.5, 0.3}};
  expectCues(AISubtitleGenerator::groupWordTimings(words), {{"One two three four.", 0, 0.5}, {"Next", 0.5, 1.1}});
  // Cues that do not meet keep their lengthened end.
  expectCues(AISubtitleGenerator::groupWordTimings({{"Hi", 5.0, 0.1}, {"there", 6.0, 0.3}}),
             {{"Hi", 5.0, 5.6}, {"there", 6.0, 6.6}});
}

TEST(AISubtitleGroupingTests, BlankWordsAreDroppedAndCountTowardsNothing) {
  std::vector<Word> words = {{"  ", 0, 0.1}, {"one", 0, 0.2}, {"\n", 0.25, 0.1}, {" two ", 0.3, 0.2}};
  // Nine tabs and the two real words would make eleven and break the ten-word limit if blanks
  // counted. The cue ends at 0.3 + 0.35 = 0.65, from the start of "two", not from a later blank.
  for (int i = 0; i < 9; ++i) words.emplace_back("\t", 0.5, 0.1);
  words.emplace_back("three", 3.0, 0.2);
  expectCues(AISubtitleGenerator::groupWordTimings(words), {{"one two", 0, 0.65}, {"three", 3.0, 3.6}});
  EXPECT_TRUE(AISubtitleGenerator::groupWordTimings({}).empty());
  EXPECT_TRUE(AISubtitleGenerator::groupWordTimings({{" ", 1, 1}}).empty());
}

TEST(AISubtitleGroupingTests, NegativeAndNonFiniteTimesCountAsZero) {
  std::vector<Word> words = {{"a", -3, -1}};
  // The constructor has already turned -3 and -1 into 0. Writing the field directly goes round
  // that clamp, so the grouping has to check the times again itself.
  words[0].startTime = std::numeric_limits<double>::quiet_NaN();  // changed after the initialiser
  expectCues(AISubtitleGenerator::groupWordTimings(words), {{"a", 0, 0.6}});
}

// Infinity becomes 0 like NaN and negative values, not some large maximum. The comparisons are
// exact because a valid time must pass through unchanged.
TEST(AISubtitleValueTests, WordTimingsClampTheirTimes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double start, duration, wantStart, wantDuration;
  } rows[] = {{1.5, 0.5, 1.5, 0.5}, {-1, -2, 0, 0}, {nan, nan, 0, 0}, {inf, -inf, 0, 0}, {0, 3, 0, 3}};
  for (const auto& row : rows) {
    const Word word("x", row.start, row.duration);
    EXPECT_EQ(word.startTime, row.wantStart);
    EXPECT_EQ(word.duration, row.wantDuration);
  }
  EXPECT_EQ(Word("a", 1, 2), Word("a", 1, 2));
  EXPECT_FALSE(Word("a", 1, 2) == Word("b", 1, 2));
}

// NaN compares false with everything, so a clamp made of comparisons alone could let it through;
// here it has to become 0. The cue count takes part in equality and is 0 when left out.
TEST(AISubtitleValueTests, ProgressClampsItsFraction) {
  const struct {
    double fraction, want;
  } rows[] = {{0.5, 0.5}, {-1, 0}, {2, 1}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1}};
  for (const auto& row : rows) EXPECT_EQ(AISubtitleProgress(row.fraction, "a", "b").fraction, row.want);
  EXPECT_EQ(AISubtitleProgress(0.2, "a", "b", 3), AISubtitleProgress(0.2, "a", "b", 3));
  EXPECT_FALSE(AISubtitleProgress(0.2, "a", "b", 3) == AISubtitleProgress(0.2, "a", "b", 4));
  EXPECT_EQ(AISubtitleProgress(0.2, "a", "b").partialCueCount, 0);
}

// Raw values match case-sensitively, so "Whisper_CLI" yields no choice. The label ends up in the
// names of generated tracks, as in "speech [Apple AI · EN]".
TEST(AISubtitleValueTests, EngineChoicesHaveTheirRawValuesInOrder) {
  const auto& cases = AISubtitleEngineChoice::allCases();
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0], AISubtitleEngineChoice::appleSpeech);
  EXPECT_EQ(cases[1], AISubtitleEngineChoice::whisperCLI);
  EXPECT_EQ(AISubtitleEngineChoice(AISubtitleEngineChoice::appleSpeech).rawValue(), "apple_speech");
  EXPECT_EQ(AISubtitleEngineChoice(AISubtitleEngineChoice::whisperCLI).id(), "whisper_cli");
  EXPECT_EQ(AISubtitleEngineChoice::fromRawValue("whisper_cli"), AISubtitleEngineChoice::whisperCLI);
  EXPECT_EQ(AISubtitleEngineChoice::fromRawValue("apple_speech"), AISubtitleEngineChoice::appleSpeech);
  EXPECT_FALSE(AISubtitleEngineChoice::fromRawValue("Whisper_CLI").has_value());
  EXPECT_EQ(AISubtitleEngineChoice(AISubtitleEngineChoice::whisperCLI).trackLabel(), "Whisper AI");
  EXPECT_EQ(AISubtitleEngineChoice(AISubtitleEngineChoice::appleSpeech).trackLabel(), "Apple AI");
}

}  // namespace
}  // namespace strevio
