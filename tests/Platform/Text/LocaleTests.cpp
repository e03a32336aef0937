/*
 * Checks how a Locale takes a language tag or an ICU name apart, and which identifiers compare
 * equal. Input that cannot be read yields the root locale, with empty parts and the tag "und",
 * instead of an error.
 */
#include "Platform/Text/Locale.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LocaleTests, ReadsTagsAndIcuNames) {
  struct Row {
    std::string identifier;
    std::string name, language, script, region, tag;
  };
  // Columns follow Row: "pt-BR" has the name pt_BR, language pt, no script, region BR and tag
  // pt-BR. The explicit length 5 in the last row keeps the NUL and what follows; without it the
  // string would end at a valid "de".
  const std::vector<Row> rows = {
      {"de", "de", "de", "", "", "de"},
      {"pt-BR", "pt_BR", "pt", "", "BR", "pt-BR"},
      {"pt_BR", "pt_BR", "pt", "", "BR", "pt-BR"},
      {"zh-Hans", "zh_Hans", "zh", "Hans", "", "zh-Hans"},
      {"zh_Hant_TW", "zh_Hant_TW", "zh", "Hant", "TW", "zh-Hant-TW"},
      {"en-US-u-nu-arab", "en_US@numbers=arab", "en", "", "US", "en-US-u-nu-arab"},
      // Nothing, or what is neither a tag nor a name, is the root locale.
      {"", "", "", "", "", "und"},
      {"und", "", "", "", "", "und"},
      {"x y", "", "", "", "", "und"},
      {"12", "", "", "", "", "und"},
      {std::string("de\0DE", 5), "", "", "", "", "und"},
  };
  for (const Row& row : rows) {
    const Locale locale(row.identifier);
    // The identifier comes back as given, even where the locale fell back to root.
    EXPECT_EQ(locale.identifier(), row.identifier);
    EXPECT_EQ(locale.name(), row.name) << row.identifier;
    EXPECT_EQ(locale.languageCode(), row.language) << row.identifier;
    EXPECT_EQ(locale.scriptCode(), row.script) << row.identifier;
    EXPECT_EQ(locale.regionCode(), row.region) << row.identifier;
    EXPECT_EQ(locale.languageTag(), row.tag) << row.identifier;
  }
}

TEST(LocaleTests, EqualWhenIcuNamesThemTheSame) {
  EXPECT_EQ(Locale("pt-BR"), Locale("pt_BR"));
  EXPECT_FALSE(Locale("pt-BR") == Locale("pt-PT"));
  // Both are root locales, so their differing identifiers do not count.
  EXPECT_EQ(Locale(""), Locale("x y"));
}

}  // namespace
}  // namespace platform
