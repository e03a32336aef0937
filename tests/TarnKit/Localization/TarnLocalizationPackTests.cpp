/*
 * Checks how JSON becomes a TarnLocalizationPack and how the pack reader handles the two accepted
 * layouts, a full pack and a flat map of texts. Catalog data is tried as a pack first and override
 * data as a flat map first; both give nullopt when neither layout fits. The reader's file tests
 * build large LZFSE streams to probe the exact size limit and check which paths count as
 * compressed.
 */
#include "TarnKit/Localization/TarnLocalizationPack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "TarnKit/Localization/TarnLanguagePackReader.h"
#include "TarnKit/Localization/TarnLocalizationError.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using TextMap = TarnLocalizationPack::TextMap;

TEST(TarnLocalizationPackTests, DecodesEveryField) {
  auto pack = TarnLocalizationPack::decode(R"({"code":"de","nativeName":"Deutsch","englishName":"German",
      "isRTL":false,"strings":{"Open":"Öffnen"},"templates":{"Deleted {0} files":"{0} Dateien gelöscht"},
      "extra":[1,2]})");
  ASSERT_TRUE(pack);
  // 'extra' is not a pack key; comparing the whole pack shows that it is ignored.
  EXPECT_EQ(*pack, TarnLocalizationPack("de", "Deutsch", "German", false, TextMap{{"Open", "Öffnen"}},
                                        TextMap{{"Deleted {0} files", "{0} Dateien gelöscht"}}));
}

TEST(TarnLocalizationPackTests, MissingAndNullKeysTakeTheirDefaults) {
  EXPECT_EQ(TarnLocalizationPack::decode("{}"), TarnLocalizationPack());
  // null counts as missing for a top-level key. Inside 'strings' it does not: the next test
  // rejects a null text.
  EXPECT_EQ(TarnLocalizationPack::decode(R"({"code":null,"isRTL":null,"strings":null})"), TarnLocalizationPack());
  auto rtl = TarnLocalizationPack::decode(R"({"isRTL":true})");
  ASSERT_TRUE(rtl);
  EXPECT_TRUE(rtl->isRTL);
}

TEST(TarnLocalizationPackTests, AWrongTypeMakesThePackUnreadable) {
  // One bad value rejects the whole pack instead of dropping that entry, and the number 1 is not
  // taken for true. Text after a complete object is an error too.
  for (const char* text :
       {R"({"code":1})", R"({"isRTL":"yes"})", R"({"isRTL":1})", R"({"strings":[]})", R"({"strings":{"a":1}})",
        R"({"strings":{"a":null}})", R"({"templates":"x"})", R"(["de"])", R"("de")", "", "{", "{} trailing", "\xff"}) {
    EXPECT_EQ(TarnLocalizationPack::decode(std::string_view(text)), std::nullopt) << text;
  }
}

TEST(TarnLocalizationPackTests, EncodingWritesAllSixKeysAndReadsBack) {
  const TarnLocalizationPack pack("pt-BR", "Português (Brasil)", "Portuguese (Brazil)", false,
                                  TextMap{{"Open", "Abrir"}}, TextMap{});
  const nlohmann::json encoded = pack.toJson();
  EXPECT_EQ(encoded.size(), 6u);
  for (const char* key : {"code", "nativeName", "englishName", "isRTL", "strings", "templates"}) {
    EXPECT_TRUE(encoded.contains(key)) << key;
  }
  EXPECT_EQ(TarnLocalizationPack::fromJson(encoded), pack);
}

TEST(TarnLanguagePackReaderTests, CatalogDataIsAPackWithTextsElseAFlatMap) {
  using TarnLanguagePackReader::decodeCatalogData;
  auto pack = decodeCatalogData(R"({"code":"de","strings":{"Open":"Öffnen"},"templates":{"A {0}":"B {0}"}})");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->strings, (TextMap{{"Open", "Öffnen"}}));
  EXPECT_EQ(pack->templates, (TextMap{{"A {0}", "B {0}"}}));

  // Unknown keys are ignored, so this also decodes as a pack, but one without texts. That
  // emptiness sends the reader on to the flat map; without the second reading both texts would be
  // lost.
  auto flat = decodeCatalogData(R"({"Open":"Öffnen","Close":"Schließen"})");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->strings, (TextMap{{"Open", "Öffnen"}, {"Close", "Schließen"}}));
  EXPECT_TRUE(flat->templates.empty());

  // A pack without texts is read again as a flat map: that succeeds when every value is text.
  auto described = decodeCatalogData(R"({"code":"de","nativeName":"Deutsch"})");
  ASSERT_TRUE(described);
  EXPECT_EQ(described->strings, (TextMap{{"code", "de"}, {"nativeName", "Deutsch"}}));
  auto empty = decodeCatalogData("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->strings.empty());

  // A flat map whose keys happen to clash with pack keys is still read as a flat map.
  auto clash = decodeCatalogData(R"({"strings":"Zeichenketten"})");
  ASSERT_TRUE(clash);
  EXPECT_EQ(clash->strings, (TextMap{{"strings", "Zeichenketten"}}));

  // The first two do decode as packs without texts, but true and 1 are not texts, so the flat
  // reading fails as well.
  for (const char* text : {R"({"code":"de","isRTL":true})", R"({"Open":1})", "[]", "not json"}) {
    EXPECT_EQ(decodeCatalogData(text).has_value(), false) << text;
  }
}

TEST(TarnLanguagePackReaderTests, OverrideDataIsAFlatMapElseThePackStrings) {
  using TarnLanguagePackReader::decodeOverrideData;
  EXPECT_EQ(decodeOverrideData(R"({"Open":"Aç!"})"), (TextMap{{"Open", "Aç!"}}));
  // The boolean keeps this from being a flat map, so the pack's strings are used; its templates
  // are dropped.
  EXPECT_EQ(decodeOverrideData(R"({"isRTL":false,"strings":{"Open":"Aç!"},"templates":{"A {0}":"B {0}"}})"),
            (TextMap{{"Open", "Aç!"}}));
  // A readable pack without strings gives an empty map, which is different from the nullopt for
  // data that fits neither layout.
  EXPECT_EQ(decodeOverrideData(R"({"isRTL":true,"count":1})"), TextMap{});
  EXPECT_EQ(decodeOverrideData(R"({"isRTL":1})"), std::nullopt);
  EXPECT_EQ(decodeOverrideData("[1]"), std::nullopt);
}

// One FSE block of 184 bytes that decodes to 65,536 times "a", repeated `blocks` times.
std::string repeatedBlocks(std::size_t blocks) {
  const std::string stream = strevio::test::readFileOrEmpty(strevio::test::sourceDirectory() +
                                                            "/tests/Platform/Compression/fixtures/aaaa-64k.txt.lzfse");
  // The cut below relies on this size: 184 bytes minus the four of the end marker 'bvx$' leave a
  // block of 180. The marker ends the stream, so it goes in once, after the last copy.
  EXPECT_EQ(stream.size(), 184u);
  const std::string block = stream.substr(0, stream.size() - 4);
  std::string repeated;
  repeated.reserve(block.size() * blocks + 4);
  for (std::size_t i = 0; i < blocks; ++i) repeated += block;
  return repeated + "bvx$";
}

TEST(TarnLanguagePackReaderTests, CompressedFilesDecompressUpTo64MiB) {
  strevio::test::TemporaryDirectory folder;
  // 1024 blocks of 65,536 bytes make 67,108,864, exactly 64 MiB, so the limit itself is still
  // allowed.
  const std::string atLimit = TarnLanguagePackReader::readFileData(folder.write("a.json.LZFSE", repeatedBlocks(1024)));
  EXPECT_EQ(atLimit.size(), std::size_t{64} << 20);
  EXPECT_EQ(atLimit.find_first_not_of('a'), std::string::npos);

  try {
    // One block more must fail. The error gives the start of the block that would cross the limit:
    // 1024 blocks of 180 bytes put it at byte 184,320.
    TarnLanguagePackReader::readFileData(folder.write("b.json.lzfse", repeatedBlocks(1025)));
    FAIL() << "expected an error";
  } catch (const TarnLocalizationError& error) {
    EXPECT_EQ(error.errorCase(), TarnLocalizationError::Case::decompressionFailed);
    EXPECT_STREQ(error.what(),
                 "The language pack 'b.json.lzfse' couldn't be decompressed: the decompressed data would exceed the "
                 "limit of 67108864 bytes (block at byte 184320).");
  }
}

TEST(TarnLanguagePackReaderTests, CompressedPathsByExtension) {
  EXPECT_TRUE(TarnLanguagePackReader::isCompressedPath("/p/de.json.lzfse"));
  EXPECT_TRUE(TarnLanguagePackReader::isCompressedPath("/p/de.json.LZFSE"));
  EXPECT_FALSE(TarnLanguagePackReader::isCompressedPath("/p/de.json"));
  // Without a dot, 'lzfse' is the file's name and not its extension.
  EXPECT_FALSE(TarnLanguagePackReader::isCompressedPath("/p/lzfse"));
}

}  // namespace
}  // namespace tarn
