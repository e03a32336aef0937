/*
 * Checks the static UnicodeText functions against tables of UTF-8 input and exact expected output,
 * from case mapping and trimming to grapheme slicing, NFC and code point conversion. Most tests
 * fill a local Row table and loop over it with non-fatal checks that stream the failing input, so
 * one bad row doesn't hide the rest. The rows also fix what happens to ill-formed bytes: case
 * mapping and trimming keep them as content, the validity check rejects them, and decoding
 * replaces them with U+FFFD. One test changes process-wide locale state, through a guard object
 * that lives as long as the test body.
 */
#include "Platform/Text/UnicodeText.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>

namespace platform {
namespace {

using namespace std::literals;

// Case mapping here is full rather than one code point to one, so a result can be longer than its
// input: U+00DF uppercases to "SS". It also depends on context: in the sigma row the first capital
// lowers to U+03C3, while the one ending the word lowers to U+03C2.
TEST(UnicodeTextTests, CaseMappingUsesTheRootLocale) {
  struct Row {
    std::string_view text, lower, upper;
  };
  // The ill-formed row uses the octal escape \377 because it ends after three digits; in "\xFFB"
  // the B would be read as one more hex digit.
  const Row rows[] = {
      {"Istanbul", "istanbul", "ISTANBUL"},
      {"i", "i", "I"},
      {"\u0130", "i\u0307", "\u0130"},  // dotted capital I: root lowering keeps the dot as a combining mark
      {"\u0131", "\u0131", "I"},        // dotless small i
      {"stra\u00DFe", "stra\u00DFe", "STRASSE"},
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", "\u03A3\u0391\u03A3"},  // final sigma
      {"\u00C7\u011E\u015E", "\u00E7\u011F\u015F", "\u00C7\u011E\u015E"},
      {"", "", ""},
      {"A\377B", "a\377b", "A\377B"},  // ill-formed bytes pass through unchanged
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::lowercased(row.text), row.lower) << row.text;
    EXPECT_EQ(UnicodeText::uppercased(row.text), row.upper) << row.text;
  }
}

// Makes the process and ICU believe they run under a Turkish locale, and undoes it afterwards.
class TurkishLocale {
 public:
  // The ICU default is copied into a string before anything changes, because uloc_getDefault
  // returns a pointer that ICU owns.
  TurkishLocale() : savedIcuDefault_(uloc_getDefault()) {
    // Each value is copied before setenv replaces it, since the pointer from getenv may not
    // survive that call. An unset variable is stored as nullopt, distinct from an empty string, so
    // the destructor knows whether to set it again or remove it.
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      setenv(name, "tr_TR.UTF-8", 1);
    }
    // Only works where the locale is generated; the ICU default below is what matters.
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    // std::locale throws runtime_error when the system lacks the named locale. savedGlobal_ then
    // stays empty, and the destructor leaves the C++ global locale alone.
    try {
      savedGlobal_ = std::locale::global(std::locale("tr_TR.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    // ICU functions do nothing when handed a status that already holds a failure, so it must start
    // at U_ZERO_ERROR. Whether the new default took hold is proved by the assertion in the test
    // that uses this class.
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
  }
  // The order matters: std::locale::global also calls setlocale when the locale has a name, so the
  // explicit setlocale comes after it and decides the final C locale, "C", which is the one a
  // program starts in.
  ~TurkishLocale() {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(savedIcuDefault_.c_str(), &status);
    if (savedGlobal_) std::locale::global(*savedGlobal_);
    std::setlocale(LC_ALL, "C");
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::string savedIcuDefault_;
  std::optional<std::locale> savedGlobal_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(UnicodeTextTests, CaseMappingIgnoresATurkishProcessLocale) {
  // Declared first and held to the end of the body, so every check below runs under the Turkish
  // default, and the destructor runs even when the assertion returns early.
  const TurkishLocale turkish;
  // The setup is real: case mapping in ICU's default locale now follows Turkish rules.
  std::string defaultLower;
  // toLower without an argument follows ICU's default locale, which makes it a probe for the
  // setup: "I" gives dotless U+0131 under Turkish rules but "i" under root rules.
  icu::UnicodeString("I").toLower().toUTF8String(defaultLower);
  // Fatal, because if the default had not changed, the checks below would pass without proving
  // anything.
  ASSERT_EQ(defaultLower, "\u0131");

  // Turkish rules would give U+0131 for "I", U+0130 for "i", and a dotless i inside "title", so
  // each of these four results differs between the two locales.
  EXPECT_EQ(UnicodeText::lowercased("I"), "i");
  EXPECT_EQ(UnicodeText::uppercased("i"), "I");
  EXPECT_EQ(UnicodeText::lowercased("TITLE"), "title");
  EXPECT_EQ(UnicodeText::uppercased("istanbul"), "ISTANBUL");
}

// The narrow predicate takes spaces and tab but no line breaks; the wide one adds LF, VT, FF, CR,
// U+0085, U+2028 and U+2029. Zero width space and U+FEFF belong to neither, and a value above
// U+10FFFF must answer false rather than fail.
TEST(UnicodeTextTests, WhitespacePredicates) {
  struct Row {
    char32_t c;
    bool whitespace, whitespaceOrNewline;
  };
  const Row rows[] = {
      {U' ', true, true},
      {U'\t', true, true},
      {U'\u00A0', true, true},
      {U'\u1680', true, true},
      {U'\u2003', true, true},
      {U'\u202F', true, true},
      {U'\u3000', true, true},
      {U'\n', false, true},
      {U'\r', false, true},
      {U'\v', false, true},
      {U'\f', false, true},
      {U'\u0085', false, true},
      {U'\u2028', false, true},
      {U'\u2029', false, true},
      {U'\u200B', false, false},
      {U'\uFEFF', false, false},
      {U'a', false, false},
      {U'\0', false, false},
      {char32_t{0x110000}, false, false},
  };
  for (const Row& row : rows) {
    // The cast makes the code point print as a hex number, which identifies invisible characters
    // in a failure message.
    EXPECT_EQ(UnicodeText::isWhitespace(row.c), row.whitespace) << std::hex << uint32_t(row.c);
    EXPECT_EQ(UnicodeText::isWhitespaceOrNewline(row.c), row.whitespaceOrNewline) << std::hex << uint32_t(row.c);
  }
}

// Trimming works inward from both ends and stops at the first character outside the set. So " \n
// \t " trimmed of whitespace alone leaves "\n", and "\n a \r\n" stays whole because a line break
// guards each end.
TEST(UnicodeTextTests, TrimmingSets) {
  struct Row {
    std::string_view text, trimmedWhitespace, trimmedWhitespaceAndNewlines;
  };
  const Row rows[] = {
      {"", "", ""},
      {"abc", "abc", "abc"},
      {" \t a b \t ", "a b", "a b"},
      {"\n a \r\n", "\n a \r\n", "a"},
      {"\u00A0\u3000word\u2003", "word", "word"},
      {"\u2028line\u2029\u0085", "\u2028line\u2029\u0085", "line"},
      {"\v\fx\f", "\v\fx\f", "x"},
      {" \n \t ", "\n", ""},
      {"\u200Bzero width\u200B", "\u200Bzero width\u200B", "\u200Bzero width\u200B"},
      {"\xFF  ", "\xFF", "\xFF"},  // ill-formed bytes are content, kept as they are
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::trimmingWhitespace(row.text), row.trimmedWhitespace) << row.text;
    EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines(row.text), row.trimmedWhitespaceAndNewlines) << row.text;
  }
}

// Counts what a reader sees as characters, not code points or bytes. Regional indicators pair up
// from the left, so four of them make two flags. CR LF is one cluster but LF CR is two, and each
// ill-formed byte in the last row counts as one.
TEST(UnicodeTextTests, GraphemeCount) {
  struct Row {
    std::string_view text;
    std::size_t count;
  };
  const Row rows[] = {
      {"", 0},
      {"abc", 3},
      {"e\u0301", 1},                                     // combining acute
      {"a\u0323\u0302b", 2},                              // two marks on one base
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // family ZWJ sequence
      {"\U0001F44D\U0001F3FD", 1},                        // emoji with skin tone
      {"\U0001F1F9\U0001F1F7\U0001F1E9\U0001F1EA", 2},    // two flags
      {"\r\n", 1},
      {"\n\r", 2},
      {"a\r\nb", 3},
      {"\u1100\u1161\u11A8", 1},  // Hangul syllable from jamo
      {"\xFF\xFE", 2},
  };
  for (const Row& row : rows) EXPECT_EQ(UnicodeText::graphemeCount(row.text), row.count) << row.text;
}

TEST(UnicodeTextTests, GraphemePrefixAndSuffix) {
  const std::string text = "e\u0301a\U0001F1F9\U0001F1F7\r\n";  // four clusters
  struct Row {
    std::size_t count;
    std::string prefix, suffix;
  };
  // Cuts fall on cluster boundaries, so an accent, a flag or CR LF is never split. For counts up
  // to four, the prefix of n and the suffix of 4 - n join to give the text again. A count past the
  // end returns the whole text.
  const Row rows[] = {
      {0, "", ""},
      {1, "e\u0301", "\r\n"},
      {2, "e\u0301a", "\U0001F1F9\U0001F1F7\r\n"},
      {3, "e\u0301a\U0001F1F9\U0001F1F7", "a\U0001F1F9\U0001F1F7\r\n"},
      {4, text, text},
      {99, text, text},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::graphemePrefix(text, row.count), row.prefix) << row.count;
    EXPECT_EQ(UnicodeText::graphemeSuffix(text, row.count), row.suffix) << row.count;
  }
  EXPECT_EQ(UnicodeText::graphemePrefix("", 3), "");
  EXPECT_EQ(UnicodeText::graphemeSuffix("", 3), "");
}

// Modifier letters count as letters, but combining marks don't. Digits are decimal digits of any
// script, which leaves out superscript two and the Roman numeral even though both have numeric
// values.
TEST(UnicodeTextTests, LetterAndDigitProperties) {
  struct Row {
    char32_t c;
    bool letter, digit;
  };
  const Row rows[] = {
      {U'a', true, false},
      {U'Z', true, false},
      {U'\u015F', true, false},  // s with cedilla
      {U'\u00DF', true, false},
      {U'\u4E2D', true, false},
      {U'\u0627', true, false},  // CJK, Arabic
      {U'\u02B0', true, false},  // modifier letter
      {U'7', false, true},
      {U'\u0663', false, true},
      {U'\uFF15', false, true},   // Arabic-Indic, fullwidth
      {U'\u00B2', false, false},  // superscript two (No)
      {U'\u216B', false, false},  // Roman numeral (Nl)
      {U'_', false, false},
      {U'-', false, false},
      {U'\u0301', false, false},
      {U' ', false, false},
      {char32_t{0x110000}, false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::isLetter(row.c), row.letter) << std::hex << uint32_t(row.c);
    EXPECT_EQ(UnicodeText::isDigit(row.c), row.digit) << std::hex << uint32_t(row.c);
    // The expected value is derived from the other two columns, so the combined predicate must be
    // exactly their union.
    EXPECT_EQ(UnicodeText::isLetterOrDigit(row.c), row.letter || row.digit) << std::hex << uint32_t(row.c);
  }
}

// In the reordering row, U+1E0B splits into d and dot above. The dot below has the lower combining
// class and moves in front, so d composes with it to U+1E0D and U+0307 is left over. The Hangul
// row computes to U+AC00 + 1.
TEST(UnicodeTextTests, CanonicalComposition) {
  struct Row {
    std::string_view text, composed;
  };
  const Row rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"e\u0301", "\u00E9"},
      {"\u00E9", "\u00E9"},
      {"\u212B", "\u00C5"},              // angstrom sign is canonically A with ring
      {"\u1E0B\u0323", "\u1E0D\u0307"},  // marks reordered, then composed
      {"\u1100\u1161\u11A8", "\uAC01"},  // Hangul
      {"\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469"},
  };
  for (const Row& row : rows) EXPECT_EQ(UnicodeText::nfc(row.text), row.composed) << row.text;
}

TEST(UnicodeTextTests, UTF8Validity) {
  struct Row {
    std::string_view bytes;
    bool valid;
  };
  // The sv suffix keeps the length of "\0a" at two; built from a plain pointer, the view would
  // stop at the NUL and repeat the empty row. The overlong rows both spell 0x2F, and F4 90 80 80
  // would decode to 0x110000, one past the limit.
  const Row rows[] = {
      {"", true},
      {"abc", true},
      {"\0a"sv, true},
      {"\u00E9\u4E2D\U0001F600", true},
      {"\xEF\xBF\xBF", true},       // a noncharacter is still well-formed
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\x80", false},              // lone trail byte
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF0\x9F\x98", false},      // truncated
      {"\xC3", false},
      {"\xFF", false},
  };
  for (const Row& row : rows) EXPECT_EQ(UnicodeText::isValidUTF8(row.bytes), row.valid) << row.bytes;
}

TEST(UnicodeTextTests, CodePoints) {
  struct Row {
    std::string_view text;
    std::u32string codePoints;
  };
  // The number of replacements depends on how far a sequence stays plausible. F0 9F 98 is a valid
  // start cut short, so it yields one U+FFFD. C0 can start nothing, A0 may not follow ED and 90
  // may not follow F4, so in those rows each byte yields its own.
  const Row rows[] = {
      {"", U""},
      {"a\u00E9\U0001F600", U"a\u00E9\U0001F600"},
      {"a\360\237\230b", U"a\uFFFDb"},  // one replacement for the truncated sequence
      {"\xC0\xAF", U"\uFFFD\uFFFD"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::codePoints(row.text), row.codePoints) << row.text;
  }
  EXPECT_EQ(UnicodeText::fromCodePoints(U"A\u00E9\U0001F600"), "A\u00E9\U0001F600");
  // Encoding replaces a surrogate and an out-of-range value with one U+FFFD each and carries on to
  // the next code point. The array has no terminator, so the view needs its explicit length.
  const char32_t invalid[] = {0xD800, 0x110000, U'x'};
  EXPECT_EQ(UnicodeText::fromCodePoints(std::u32string_view(invalid, 3)), "\uFFFD\uFFFDx");
}

}  // namespace
}  // namespace platform
