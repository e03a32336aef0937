#include "Platform/Text/DisplayText.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::DisplayText {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

struct Case {
  std::string input;
  std::string expected;
};

TEST(DisplayText, ForJsonReplacesOnlyIllFormedSequences) {
  const Case cases[] = {
      {"", ""},
      {"plain.srt", "plain.srt"},
      {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC"},
      {"caf\xE9.mp4", "caf" + kFFFD + ".mp4"},
      {"\xE2\x82" "A", kFFFD + "A"},                     // a cut sequence is one replacement
      {"\xC0\xAF", kFFFD + kFFFD},                       // overlong
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},           // a surrogate
      {std::string("a\0b\x1B", 4), std::string("a\0b\x1B", 4)},  // JSON escapes controls itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forJson(c.input), c.expected) << c.input;
    EXPECT_EQ(forJson(std::string(c.input)), c.expected) << c.input;
  }
}

TEST(DisplayText, ForTerminalReplacesEveryControlButTab) {
  const Case cases[] = {
      {"News \xE2\x80\x94 24/7", "News \xE2\x80\x94 24/7"},
      {"col\tumn", "col\tumn"},
      {"\x1B]0;owned\x07title", kFFFD + "]0;owned" + kFFFD + "title"},           // window title
      {"\x1B]52;c;ZXZpbA==\x1B\\", kFFFD + "]52;c;ZXZpbA==" + kFFFD + "\\"},       // clipboard
      {"\x1B[2J\x1B[H", kFFFD + "[2J" + kFFFD + "[H"},                             // clear screen
      {"a\nb\rc", "a" + kFFFD + "b" + kFFFD + "c"},                               // forged lines
      {std::string("nul\0end", 7), "nul" + kFFFD + "end"},
      {"del\x7F", "del" + kFFFD},
      {"csi\xC2\x9B" "31m", "csi" + kFFFD + "31m"},                                // C1 as UTF-8
      {"nel\xC2\x85", "nel" + kFFFD},
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},                                           // first character after C1
      // Not UTF-8: Latin-1 letters stay, raw C1 bytes do not.
      {"caf\xE9.mp4", "caf\xE9.mp4"},
      {"raw\x9B" "31m", "raw" + kFFFD + "31m"},
      {"\xE2\x82\x1B", "\xE2" + kFFFD + kFFFD},  // a cut sequence: 0x82 is a raw C1 byte
  };
  for (const Case& c : cases) EXPECT_EQ(forTerminal(c.input), c.expected) << c.input;
}

TEST(DisplayText, FourCharacterCodesShowPrintableAsciiOnly) {
  const Case cases[] = {
      {"avc1", "avc1"},
      {"mp4", "mp4"},
      {"", ""},
      {"a\x1B[c", "a" + kFFFD + "[c"},
      {"a\tb", "a" + kFFFD + "b"},
      {"ab\x7F", "ab" + kFFFD},
      {"\xC3\xA9x", kFFFD + "x"},
      {"\xE9x", kFFFD + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(fourCharacterCode(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace platform::DisplayText
