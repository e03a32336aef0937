/*
 * Checks how captured process output is turned into text and how the end of the error output is
 * cut out for display.
 */
#include "TarnKit/System/TarnProcessResult.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(TarnProcessResultTests, DecodesTheCapturedBytesAsUTF8) {
  // Bytes that are not valid UTF-8 become U+FFFD, written EF BF BD, and the text around them
  // survives. That covers a stray FF as well as a sequence cut off at the end, such as a lone C3.
  const struct {
    std::string bytes;
    std::string text;
  } rows[] = {
      {"", ""},
      {"plain\n", "plain\n"},
      {"\xC3\xA7"
       "ay",
       "\xC3\xA7"
       "ay"},
      {"bad \xFF"
       " byte",
       "bad \xEF\xBF\xBD"
       " byte"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
  };
  for (const auto& row : rows) {
    const TarnProcessResult result{0, row.bytes, row.bytes};
    EXPECT_EQ(result.stdoutString(), row.text);
    EXPECT_EQ(result.stderrString(), row.text);
  }
}

TEST(TarnProcessResultTests, TheTailKeepsTheLastNonBlankLinesAsWritten) {
  // With "a\nb\n\nc\n\n\n" and 2 lines, c and b are counted from the end and the blank lines
  // between and after them come along, so only "a\n" is dropped.
  const struct {
    std::string stderrBytes;
    std::size_t lines;
    std::string tail;
  } rows[] = {
      {"", 4, ""},
      {"only\n", 4, "only\n"},
      {"no newline", 1, "no newline"},
      {"a\nb\nc\nd\ne\nf\n", 4, "c\nd\ne\nf\n"},
      {"a\nb\n\nc\n\n\n", 2, "b\n\nc\n\n\n"},  // blank lines are kept but not counted
      {"a\r\nb\r\n", 1, "b\r\n"},
      {"a\nb\n", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stderrBytes);
    const TarnProcessResult result{1, "", row.stderrBytes};
    EXPECT_EQ(result.stderrTail(row.lines), row.tail);
  }
}

}  // namespace
}  // namespace tarn
