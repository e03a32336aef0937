/*
 * Pins the language table and the rules that turn text into a language. Table tests compare codes,
 * names, direction, locale and fallback parent. The others feed text through fromRawValue, which
 * wants the exact code, match, which takes loose tags, resolve, which walks a list and ends in
 * English, and fromJson, which ends in the system language. The decoding test replaces the
 * process-wide system language source and has to restore it.
 */
#include "TarnKit/Localization/TarnLanguage.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/Defaults/PreferredLanguages.h"

namespace tarn {
namespace {

TEST(TarnLanguageTests, HasThirtySevenLanguagesInDeclarationOrder) {
  const auto& all = TarnLanguage::allCases();
  // Asserted first because the indexes below would run past a shorter list. The checks at 8, 25
  // and 32 catch an entry added, dropped or moved ahead of them.
  ASSERT_EQ(all.size(), 37u);
  EXPECT_EQ(all.front(), TarnLanguage::ar);
  EXPECT_EQ(all[8], TarnLanguage::en);
  EXPECT_EQ(all[25], TarnLanguage::ptBR);
  EXPECT_EQ(all[32], TarnLanguage::tr);
  EXPECT_EQ(all.back(), TarnLanguage::zhHant);
  // Holds views, so rawValue() must point to text that outlives the loop's copy of the language.
  // Two languages sharing a code would leave 36 entries.
  std::set<std::string_view> codes;
  for (TarnLanguage language : all) {
    codes.insert(language.rawValue());
    EXPECT_EQ(TarnLanguage::fromRawValue(language.rawValue()), language);
    EXPECT_EQ(std::hash<TarnLanguage>()(language), std::hash<std::string_view>()(language.rawValue()));
  }
  EXPECT_EQ(codes.size(), 37u);
}

// The short code is not simply the code in capitals: pt-BR shortens to PT and zh-Hans to ZH, while
// pt-PT gives PT-PT and zh-Hant gives ZH-TW, which keeps the variants apart.
TEST(TarnLanguageTests, TableValues) {
  struct Row {
    TarnLanguage language;
    std::string_view code, englishName, nativeName, shortCode;
    bool isRTL;
  };
  const std::vector<Row> rows = {
      {TarnLanguage::ar, "ar", "Arabic", "العربية", "AR", true},
      {TarnLanguage::az, "az", "Azerbaijani", "Azərbaycanca", "AZ", false},
      {TarnLanguage::de, "de", "German", "Deutsch", "DE", false},
      {TarnLanguage::fa, "fa", "Persian", "فارسی", "FA", true},
      {TarnLanguage::he, "he", "Hebrew", "עברית", "HE", true},
      {TarnLanguage::hi, "hi", "Hindi", "हिन्दी", "HI", false},
      {TarnLanguage::id, "id", "Indonesian", "Bahasa Indonesia", "ID", false},
      {TarnLanguage::nb, "nb", "Norwegian Bokmål", "Norsk Bokmål", "NB", false},
      {TarnLanguage::ptBR, "pt-BR", "Portuguese (Brazil)", "Português (Brasil)", "PT", false},
      {TarnLanguage::ptPT, "pt-PT", "Portuguese (Portugal)", "Português (Portugal)", "PT-PT", false},
      {TarnLanguage::th, "th", "Thai", "ไทย", "TH", false},
      {TarnLanguage::tr, "tr", "Turkish", "Türkçe", "TR", false},
      {TarnLanguage::vi, "vi", "Vietnamese", "Tiếng Việt", "VI", false},
      {TarnLanguage::zhHans, "zh-Hans", "Chinese (Simplified)", "简体中文", "ZH", false},
      {TarnLanguage::zhHant, "zh-Hant", "Chinese (Traditional)", "繁體中文", "ZH-TW", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.language.rawValue(), row.code);
    EXPECT_EQ(row.language.englishName(), row.englishName) << row.code;
    EXPECT_EQ(row.language.nativeName(), row.nativeName) << row.code;
    EXPECT_EQ(row.language.shortCode(), row.shortCode) << row.code;
    EXPECT_EQ(row.language.isRTL(), row.isRTL) << row.code;
  }
  // The rows above hold three right-to-left languages, ar, fa and he; a total of three over the
  // full list shows that no other language is flagged.
  int rightToLeft = 0;
  for (TarnLanguage language : TarnLanguage::allCases()) rightToLeft += language.isRTL() ? 1 : 0;
  EXPECT_EQ(rightToLeft, 3);
}

// The part after the hyphen lands in the script for zh-Hans and in the region for pt-BR. name()
// joins the parts with an underscore, while identifier() keeps the code as it is.
TEST(TarnLanguageTests, IdentityAndLocaleComeFromTheCode) {
  struct Row {
    TarnLanguage language;
    std::string_view language_, script, region, name;
  };
  const std::vector<Row> rows = {
      {TarnLanguage::de, "de", "", "", "de"},
      {TarnLanguage::he, "he", "", "", "he"},
      {TarnLanguage::id, "id", "", "", "id"},
      {TarnLanguage::nb, "nb", "", "", "nb"},
      {TarnLanguage::ptBR, "pt", "", "BR", "pt_BR"},
      {TarnLanguage::ptPT, "pt", "", "PT", "pt_PT"},
      {TarnLanguage::zhHans, "zh", "Hans", "", "zh_Hans"},
      {TarnLanguage::zhHant, "zh", "Hant", "", "zh_Hant"},
  };
  for (const Row& row : rows) {
    const platform::Locale locale = row.language.locale();
    EXPECT_EQ(locale.languageCode(), row.language_) << row.language.rawValue();
    EXPECT_EQ(locale.scriptCode(), row.script) << row.language.rawValue();
    EXPECT_EQ(locale.regionCode(), row.region) << row.language.rawValue();
    EXPECT_EQ(locale.name(), row.name) << row.language.rawValue();
  }
  for (TarnLanguage language : TarnLanguage::allCases()) {
    EXPECT_EQ(language.identifier(), language.rawValue());
    EXPECT_EQ(language.locale().identifier(), language.rawValue());
    // Every code is a well-formed tag that reads back as itself.
    EXPECT_EQ(language.locale().languageTag(), language.rawValue());
  }
}

TEST(TarnLanguageTests, FallbackParents) {
  for (TarnLanguage language : TarnLanguage::allCases()) {
    // Fallback is a single step: ptPT leads to ptBR and zhHant to zhHans, and those two have no
    // parent, so following parents cannot loop.
    if (language == TarnLanguage::ptPT) {
      EXPECT_EQ(language.fallbackParent(), TarnLanguage::ptBR);
    } else if (language == TarnLanguage::zhHant) {
      EXPECT_EQ(language.fallbackParent(), TarnLanguage::zhHans);
    } else {
      EXPECT_EQ(language.fallbackParent(), std::nullopt) << language.rawValue();
    }
  }
}

TEST(TarnLanguageTests, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(TarnLanguage::fromRawValue("pt-BR"), TarnLanguage::ptBR);
  // match() ignores letter case, but fromRawValue() compares the code letter for letter.
  EXPECT_EQ(TarnLanguage::fromRawValue("pt-br"), std::nullopt);
  EXPECT_EQ(TarnLanguage::fromRawValue("EN"), std::nullopt);
  EXPECT_EQ(TarnLanguage::fromRawValue("system"), std::nullopt);
}

TEST(TarnLanguageTests, DisplayNames) {
  // Both names would be 'English' here, so one is shown. The other rows put the native name first
  // and the English one in brackets, even where that nests brackets, as for ptBR.
  EXPECT_EQ(TarnLanguage(TarnLanguage::en).displayName(), "English");
  EXPECT_EQ(TarnLanguage(TarnLanguage::tr).displayName(), "Türkçe (Turkish)");
  EXPECT_EQ(TarnLanguage(TarnLanguage::de).displayName(), "Deutsch (German)");
  EXPECT_EQ(TarnLanguage(TarnLanguage::ptBR).displayName(), "Português (Brasil) (Portuguese (Brazil))");
}

TEST(TarnLanguageTests, SortedCasesFollowEnglishNames) {
  const auto& sorted = TarnLanguage::sortedCases();
  ASSERT_EQ(sorted.size(), 37u);
  // The order goes by English name and not by code: both Chinese variants come before Croatian
  // although their codes start with zh.
  const std::vector<std::string_view> head = {
      "Arabic", "Azerbaijani", "Bulgarian", "Catalan", "Chinese (Simplified)", "Chinese (Traditional)", "Croatian",
      "Czech",  "Danish",      "Dutch",     "English"};
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(sorted[i].englishName(), head[i]);
  EXPECT_EQ(sorted[sorted.size() - 2], TarnLanguage::uk);
  EXPECT_EQ(sorted.back(), TarnLanguage::vi);
}

TEST(TarnLanguageTests, MatchingTags) {
  struct Row {
    std::string_view tag;
    std::optional<TarnLanguage> expected;
  };
  // Whole subtags are compared, so 'fil' does not match fi, nor 'zhx' zh. For Chinese the region
  // can outweigh the script: zh-Hans-MO gives zhHant although it names Hans, whereas zh-Hans-SG
  // gives zhHans. Portuguese with another region than PT goes to ptBR, as pt-AO does. Empty
  // subtags are skipped, which makes '-en' English and '---' no match.
  const std::vector<Row> rows = {
      // Exact codes, ignoring case.
      {"PT-br", TarnLanguage::ptBR},
      {"zh-hant", TarnLanguage::zhHant},
      {"EN", TarnLanguage::en},
      {"pt_PT", TarnLanguage::ptPT},
      {" \tde\n", TarnLanguage::de},
      // Chinese.
      {"zh_TW", TarnLanguage::zhHant},
      {"zh-HK", TarnLanguage::zhHant},
      {"zh-Hant-TW", TarnLanguage::zhHant},
      {"zh-Hans-SG", TarnLanguage::zhHans},
      {"zh-SG", TarnLanguage::zhHans},
      {"zh", TarnLanguage::zhHans},
      {"zh-Hans-MO", TarnLanguage::zhHant},
      {"zh-CN", TarnLanguage::zhHans},
      // Portuguese.
      {"pt-AO", TarnLanguage::ptBR},
      {"pt", TarnLanguage::ptBR},
      {"pt-PT-x-private", TarnLanguage::ptPT},
      {"pt-BR", TarnLanguage::ptBR},
      // Norwegian.
      {"no-NO", TarnLanguage::nb},
      {"nn", TarnLanguage::nb},
      {"no", TarnLanguage::nb},
      {"nb-NO", TarnLanguage::nb},
      // Legacy codes and primary subtags.
      {"iw-IL", TarnLanguage::he},
      {"iw", TarnLanguage::he},
      {"in", TarnLanguage::id},
      {"in-ID", TarnLanguage::id},
      {"en-GB", TarnLanguage::en},
      {"-en", TarnLanguage::en},
      {"fr-CA", TarnLanguage::fr},
      {"tr_TR", TarnLanguage::tr},
      {"sr-Latn-RS", std::nullopt},
      {"fil", std::nullopt},
      {"fil-PH", std::nullopt},
      {"tlh", std::nullopt},
      {"zhx", std::nullopt},
      {"ptx", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"---", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(TarnLanguage::match(row.tag), row.expected) << "tag '" << row.tag << "'";
}

TEST(TarnLanguageTests, ResolveTakesTheFirstMatchingTagElseEnglish) {
  EXPECT_EQ(TarnLanguage::resolve({"fr-CA", "en-US"}), TarnLanguage::fr);
  EXPECT_EQ(TarnLanguage::resolve({"fil-PH", "tlh"}), TarnLanguage::en);
  // 'xx' is passed over, and ja-JP wins over de because it stands earlier in the list.
  EXPECT_EQ(TarnLanguage::resolve({"xx", "ja-JP", "de"}), TarnLanguage::ja);
  EXPECT_EQ(TarnLanguage::resolve({}), TarnLanguage::en);
}

TEST(TarnLanguageTests, DecodingNeverFailsOnContent) {
  // Korean lets a fall back to the system be told from resolve()'s English default. 42, null, the
  // empty text, 'SYSTEM' and 'xx' end there, while text that match() knows, such as 'pt_br', gives
  // its language.
  platform::PreferredLanguages::replaceSource([] { return std::vector<std::string>{"ko-KR"}; });
  struct Row {
    nlohmann::json value;
    TarnLanguage expected;
  };
  const std::vector<Row> rows = {
      {"pt_br", TarnLanguage::ptBR},   {"pt-BR", TarnLanguage::ptBR}, {" de ", TarnLanguage::de},
      {"zh-TW", TarnLanguage::zhHant}, {42, TarnLanguage::ko},        {"", TarnLanguage::ko},
      {"SYSTEM", TarnLanguage::ko},    {"xx", TarnLanguage::ko},      {nullptr, TarnLanguage::ko},
  };
  for (const Row& row : rows) EXPECT_EQ(TarnLanguage::fromJson(row.value), row.expected) << row.value.dump();
  // The source is process-wide; without this, later tests would go on seeing ko-KR.
  platform::PreferredLanguages::replaceSource({});

  EXPECT_EQ(TarnLanguage(TarnLanguage::zhHans).toJson(), nlohmann::json("zh-Hans"));
}

}  // namespace
}  // namespace tarn
