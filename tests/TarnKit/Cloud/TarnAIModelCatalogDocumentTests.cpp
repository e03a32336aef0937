/*
 * Exercises the model catalog document: strict decoding, encoding, lookups, filters and the values
 * derived from a model. Most tests copy the default catalog, edit one part of its JSON and decode
 * the result, through decodes() when the outcome itself is in question and documentWith() when a
 * valid document is needed. Indices and counts therefore refer to the entries of that resource
 * file: models[0] has to be hosted and models[2] local, so reordering or extending the file can
 * change what a test checks.
 */
#include "TarnKit/Cloud/TarnAIModelCatalogDocument.h"

#include <gtest/gtest.h>

#include <functional>

#include "Platform/Files/FileIO.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/TarnAIRamFit.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using Json = nlohmann::json;

// The kit's own default catalog: real content, every record kind.
Json catalogJson() {
  // The file is read and parsed once, at the first call. Callers get a copy, so a test may edit
  // its document without affecting the next one.
  static const Json value = *platform::JsonReader::parse(platform::FileIO::readFile(
      strevio::test::sourceDirectory() + "/TarnKit/Resources/TarnKit_TarnKit.bundle/ai-models-default.json"));
  return value;
}

// Turns the decoding error into false. Any other exception type passes through and fails the test,
// so a crash of another kind is not mistaken for a refusal.
bool decodes(const Json& value) {
  try {
    TarnAIModelCatalogDocument::fromJson(value);
    return true;
  } catch (const platform::JsonDecodingError&) {
    return false;
  }
}

// Decodes, encodes and decodes again, then compares the two documents rather than their JSON, so
// the order of members plays no part.
TEST(TarnAIModelCatalogDocument, TheDefaultCatalogRoundTrips) {
  const auto document = TarnAIModelCatalogDocument::fromJson(catalogJson());
  EXPECT_EQ(document.schemaVersion, 1);
  // Lower bounds let the catalog grow; Lookups edits models[3] and so needs at least four models.
  ASSERT_GE(document.models.size(), 4u);
  ASSERT_GE(document.providers.size(), 4u);
  const Json encoded = document.toJson();
  EXPECT_EQ(TarnAIModelCatalogDocument::fromJson(encoded), document);
  // Absent optional members are left out, not written as null.
  const Json& hosted = encoded["models"][0];
  // Holds as long as the catalog's first model has neither of these members. It must have pricing,
  // though: operator[] on a const value does not insert a missing key, and the key has to exist.
  EXPECT_FALSE(hosted.contains("localSpecs"));
  EXPECT_FALSE(hosted.contains("releaseDate"));
  EXPECT_FALSE(hosted["pricing"].contains("cachedInputPer1M"));
  // Searches the whole output, string contents included, so no text in the catalog may contain the
  // letters "null".
  EXPECT_EQ(platform::JsonWriter::write(encoded).find("null"), std::string::npos);
}

TEST(TarnAIModelCatalogDocument, DecodingIsStrict) {
  struct Case {
    const char* name;
    // Changes a fresh copy of the default catalog, usually in one place, so that a refusal can be
    // traced to that edit.
    std::function<void(Json&)> edit;
    bool decodes;
  };
  // A whole number may be written as 600.0, but 1.5 is refused. 2^63 is one more than the largest
  // signed 64-bit value; it is tried as an unsigned integer and as a double, which holds this
  // power of two exactly, because the two take different forms in the parsed value. Pricing may be
  // null or absent, yet an empty pricing object is refused, whereas empty local specs pass.
  const Case cases[] = {
      {"no ttlSeconds", [](Json& d) { d.erase("ttlSeconds"); }, false},
      {"null ttlSeconds", [](Json& d) { d["ttlSeconds"] = nullptr; }, false},
      {"fractional ttlSeconds", [](Json& d) { d["ttlSeconds"] = 1.5; }, false},
      {"ttlSeconds 2^63", [](Json& d) { d["ttlSeconds"] = 9223372036854775808ull; }, false},
      {"ttlSeconds 2^63 as a double", [](Json& d) { d["ttlSeconds"] = 9223372036854775808.0; }, false},
      {"whole ttlSeconds written with a fraction", [](Json& d) { d["ttlSeconds"] = 600.0; }, true},
      {"ttlSeconds as text", [](Json& d) { d["ttlSeconds"] = "600"; }, false},
      {"extra top-level key",
       [](Json& d) {
         // The braces build the array [1, 2]; unknown top-level keys are ignored whatever their
         // type.
         d["somethingNew"] = {1, 2};
       },
       true},
      {"first provider without accentColor", [](Json& d) { d["providers"][0].erase("accentColor"); }, false},
      {"description without tr", [](Json& d) { d["providers"][0]["description"].erase("tr"); }, false},
      {"requiresApiKey as 1", [](Json& d) { d["providers"][0]["requiresApiKey"] = 1; }, false},
      {"pricing null", [](Json& d) { d["models"][0]["pricing"] = nullptr; }, true},
      {"pricing missing", [](Json& d) { d["models"][0].erase("pricing"); }, true},
      {"pricing empty", [](Json& d) { d["models"][0]["pricing"] = Json::object(); }, false},
      {"price as text", [](Json& d) { d["models"][0]["pricing"]["inputPer1M"] = "0.1"; }, false},
      {"performance with speedTier only",
       [](Json& d) {
         // The doubled braces build an object with one member; a single pair would become an array
         // of two strings.
         d["models"][0]["performance"] = {{"speedTier", "slow"}};
       },
       true},
      {"performance without speedTier",
       [](Json& d) {
         d["models"][0]["performance"] = {{"qualityScore", 3}};
       },
       false},
      {"fractional score", [](Json& d) { d["models"][0]["performance"]["qualityScore"] = 2.5; }, false},
      {"capabilities without audioOutput", [](Json& d) { d["models"][0]["capabilities"].erase("audioOutput"); }, false},
      {"no aliases", [](Json& d) { d["models"][1].erase("aliases"); }, false},
      {"no tags", [](Json& d) { d["models"][1].erase("tags"); }, false},
      {"no recommendedFor", [](Json& d) { d["models"][1].erase("recommendedFor"); }, false},
      {"no reasoningEffortLevels", [](Json& d) { d["models"][1].erase("reasoningEffortLevels"); }, false},
      {"empty lists",
       [](Json& d) {
         // The four lists may be empty but not absent, as the four cases before this one show.
         for (const char* key : {"aliases", "tags", "recommendedFor", "reasoningEffortLevels"}) {
           d["models"][1][key] = Json::array();
         }
       },
       true},
      {"alias that is no text",
       [](Json& d) {
         d["models"][1]["aliases"] = {"a", 2};
       },
       false},
      {"empty local specs", [](Json& d) { d["models"][2]["localSpecs"] = Json::object(); }, true},
      {"models not an array", [](Json& d) { d["models"] = Json::object(); }, false},
  };
  for (const Case& c : cases) {
    // Each case starts from an unedited copy, so the edits do not add up.
    Json document = catalogJson();
    c.edit(document);
    EXPECT_EQ(decodes(document), c.decodes) << c.name;
  }
  // Text that is not JSON raises the same exception type as JSON of the wrong shape, so a caller
  // of decode() can handle both with one catch.
  EXPECT_THROW(TarnAIModelCatalogDocument::decode("not json"), platform::JsonDecodingError);
  Json withoutVision = catalogJson();
  withoutVision["models"][2]["capabilities"].erase("vision");
  // A try block is used because the message matters too: it gives the path from the root, with the
  // array index, to the member at fault.
  try {
    TarnAIModelCatalogDocument::fromJson(withoutVision);
    ADD_FAILURE() << "a document without a required member decoded";
  } catch (const platform::JsonDecodingError& error) {
    EXPECT_STREQ(error.what(), "models[2].capabilities.vision is missing");
  }
}

// Unlike decodes(), this lets a decoding error escape, so the edit has to leave a valid document.
TarnAIModelCatalogDocument documentWith(const std::function<void(Json&)>& edit) {
  Json document = catalogJson();
  edit(document);
  return TarnAIModelCatalogDocument::fromJson(document);
}

TEST(TarnAIModelCatalogDocument, Lookups) {
  // The two aliases differ in case alone. Model 3 gets its alias first, so a win for model 1
  // follows from the order in the array and not from the order of the edits.
  const auto document = documentWith([](Json& d) {
    d["models"][3]["aliases"] = {"SHARED-Alias"};
    d["models"][1]["aliases"] = {"shared-alias", "Claude Fast"};
  });
  ASSERT_TRUE(document.provider("OpenAI"));
  // Provider ids match regardless of case but are not trimmed, so "OpenAI" finds "openai" and "
  // openai" finds nothing.
  EXPECT_EQ(document.provider("OpenAI")->id, "openai");
  EXPECT_FALSE(document.provider(" openai"));
  EXPECT_FALSE(document.provider("nobody"));

  const std::string firstId = document.models[0].id;
  std::string shouted = firstId;
  // The cast matters because std::toupper is undefined for negative values, which a plain char may
  // hold.
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Model lookup trims as well as ignoring case. The next lines reach a model by its API id and by
  // an alias.
  EXPECT_EQ(document.model("  " + shouted + "\n")->id, firstId);
  EXPECT_EQ(document.model(document.models[0].apiModelId)->id, firstId);
  EXPECT_EQ(document.model("claude fast")->id, document.models[1].id);
  // The earlier of two models sharing an alias wins.
  EXPECT_EQ(document.model("Shared-Alias")->id, document.models[1].id);
  // Input that is empty after trimming finds nothing instead of matching some model.
  EXPECT_FALSE(document.model("   \n"));
  EXPECT_FALSE(document.model(""));

  // An empty search text filters nothing and returns the full list.
  EXPECT_EQ(document.modelsMatching(std::string(""), std::nullopt, std::nullopt, false, false).size(),
            document.models.size());
  for (const auto& model : document.modelsMatching(std::string("OLLAMA"), std::nullopt, std::nullopt, false, false)) {
    EXPECT_EQ(model.providerId, "ollama");
  }
  // The second argument ignores case, while the third is exact: "code" finds two models and "Code"
  // none. The conditions are combined: "local" alone gives two models, but none once the last flag
  // is set. These counts belong to the default catalog.
  EXPECT_EQ(document.modelsMatching(std::nullopt, std::string("LOCAL"), std::nullopt, false, false).size(), 2u);
  EXPECT_EQ(document.modelsMatching(std::nullopt, std::nullopt, std::string("code"), false, false).size(), 2u);
  EXPECT_TRUE(document.modelsMatching(std::nullopt, std::nullopt, std::string("Code"), false, false).empty());
  EXPECT_EQ(document.modelsMatching(std::nullopt, std::nullopt, std::nullopt, true, true).size(), 2u);
  EXPECT_EQ(document.modelsMatching(std::nullopt, std::string("local"), std::nullopt, false, true).size(), 0u);
}

TEST(TarnAIModelCatalogDocument, BilingualTextsAndLocalDeployments) {
  // The Turkish text comes first, the English second. An empty text falls back to the other
  // language, whichever was asked for, but a single blank counts as text and is kept.
  const TarnAILocalizedText text{"", "English"};
  EXPECT_EQ(text.resolved(TarnLanguage::tr), "English");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((TarnAILocalizedText{"Türkçe", ""}).resolved(TarnLanguage::de), "Türkçe");
  EXPECT_EQ((TarnAILocalizedText{" ", "English"}).resolved(TarnLanguage::tr), " ");
  // Lists follow the same rule: an empty list yields the one in the other language.
  EXPECT_EQ((TarnAILocalizedList{{}, {"a"}}).resolved(TarnLanguage::tr), std::vector<std::string>{"a"});
  EXPECT_EQ((TarnAILocalizedList{{"b"}, {}}).resolved(TarnLanguage::en), std::vector<std::string>{"b"});

  for (const char* local : {"local", "LOCAL", "Local"}) {
    const auto document = documentWith([&](Json& d) { d["providers"][0]["deployment"] = local; });
    EXPECT_TRUE(document.providers[0].isLocal()) << local;
  }
  // Case is ignored but blanks are not, and whatever is not "local" counts as hosted. ramFit()
  // then reports cloud, however much memory there is.
  for (const char* other : {" local", "local ", "cloud", ""}) {
    const auto document = documentWith([&](Json& d) { d["models"][2]["deployment"] = other; });
    EXPECT_FALSE(document.models[2].isLocal()) << other;
    EXPECT_EQ(document.models[2].ramFit(64), TarnAIRamFit::cloud) << other;
  }
}

TEST(TarnAIModelSpec, RamFit) {
  struct Case {
    Json localSpecs;  // null: absent
    double memory;
    TarnAIRamFit expected;
  };
  // Without figures the limits are 8 and 12: 7.99 exceeds, 8 and 11.9 are tight, 12 is
  // comfortable. With a minimum of 16, 23.9 is tight and 24 comfortable, again one and a half
  // times the minimum. A recommended figure alone leaves the minimum at 8, so 7.5 exceeds. The
  // recommended figure is decisive when reached: with minimum 16 and recommended 8, 10 is still
  // comfortable.
  const Case cases[] = {
      {Json::object(), 16, TarnAIRamFit::comfortable},
      {Json::object(), 12, TarnAIRamFit::comfortable},
      {Json::object(), 11.9, TarnAIRamFit::tight},
      {Json::object(), 8, TarnAIRamFit::tight},
      {Json::object(), 7.99, TarnAIRamFit::exceeds},
      {{{"minRamGb", 16}}, 23.9, TarnAIRamFit::tight},
      {{{"minRamGb", 16}}, 24, TarnAIRamFit::comfortable},
      {{{"recommendedRamGb", 10}}, 9, TarnAIRamFit::tight},
      {{{"recommendedRamGb", 10}}, 7.5, TarnAIRamFit::exceeds},
      {{{"minRamGb", 16}, {"recommendedRamGb", 8}}, 10, TarnAIRamFit::comfortable},
      {nullptr, 64, TarnAIRamFit::cloud},
  };
  for (const Case& c : cases) {
    const auto document = documentWith([&](Json& d) {
      // Null marks a case without the member, so the key is erased rather than set to null.
      if (c.localSpecs.is_null())
        d["models"][2].erase("localSpecs");
      else
        d["models"][2]["localSpecs"] = c.localSpecs;
    });
    EXPECT_EQ(document.models[2].ramFit(c.memory), c.expected) << c.localSpecs.dump() << " " << c.memory;
  }
  // A hosted model with local figures is still cloud.
  const auto hosted = documentWith([](Json& d) { d["models"][0]["localSpecs"] = Json::object(); });
  EXPECT_EQ(hosted.models[0].ramFit(64), TarnAIRamFit::cloud);
  EXPECT_EQ(TarnAIRamFits::fromRawValue("tight"), TarnAIRamFit::tight);
  EXPECT_FALSE(TarnAIRamFits::fromRawValue("Tight"));
  EXPECT_FALSE(TarnAIRamFits::fromRawValue(""));
  EXPECT_EQ(TarnAIRamFits::rawValue(TarnAIRamFit::comfortable), "comfortable");
}

TEST(TarnAIModelPricing, IsFree) {
  struct Case {
    Json pricing;
    bool free;
  };
  // Just the input and output prices decide, and an absent one counts as zero. A batch price of
  // 1.0 does not make a model paid, and freeTierAvailable does not make one free when its input
  // price is 1.0. Negative zero compares equal to zero.
  const Case cases[] = {
      {{{"currency", "USD"}, {"freeTierAvailable", false}}, true},
      {{{"currency", "USD"}, {"freeTierAvailable", false}, {"inputPer1M", 0}}, true},
      {{{"currency", "USD"}, {"freeTierAvailable", false}, {"outputPer1M", 0.15}}, false},
      {{{"currency", "USD"},
        {"freeTierAvailable", false},
        {"inputPer1M", 0},
        {"outputPer1M", -0.0},
        {"batchInputPer1M", 1.0}},
       true},
      {{{"currency", "USD"}, {"freeTierAvailable", true}, {"inputPer1M", 1.0}}, false},
  };
  for (const Case& c : cases) {
    const auto document = documentWith([&](Json& d) { d["models"][0]["pricing"] = c.pricing; });
    // Guards the dereference below: pricing is optional and a decoded model may lack it.
    ASSERT_TRUE(document.models[0].pricing);
    EXPECT_EQ(document.models[0].pricing->isFree(), c.free) << c.pricing.dump();
  }
}

TEST(TarnAIModelSpec, EqualityAndHashingFollowCanonicalEquivalence) {
  // The same visible name in two encodings: one code point for the accented letter here, and a
  // plain "e" followed by a combining accent next. The bytes differ, so a bytewise comparison
  // would call the models unequal.
  const auto composed = documentWith([](Json& d) { d["models"][0]["displayName"] = "Caf\xC3\xA9"; });
  const auto decomposed = documentWith([](Json& d) { d["models"][0]["displayName"] = "Cafe\xCC\x81"; });
  EXPECT_EQ(composed.models[0], decomposed.models[0]);
  // Equal models must hash alike, or an unordered container could hold both.
  EXPECT_EQ(std::hash<TarnAIModelSpec>{}(composed.models[0]), std::hash<TarnAIModelSpec>{}(decomposed.models[0]));
  const auto zero = documentWith([](Json& d) { d["models"][0]["pricing"]["inputPer1M"] = 0.0; });
  // 0.0 and -0.0 compare equal but differ in their sign bit, so a hash taken from the raw bits
  // would break that rule.
  const auto negativeZero = documentWith([](Json& d) { d["models"][0]["pricing"]["inputPer1M"] = -0.0; });
  EXPECT_EQ(zero.models[0], negativeZero.models[0]);
  EXPECT_EQ(std::hash<TarnAIModelSpec>{}(zero.models[0]), std::hash<TarnAIModelSpec>{}(negativeZero.models[0]));
  const auto other = documentWith([](Json& d) { d["models"][0]["capabilities"]["webSearch"] = true; });
  EXPECT_FALSE(other.models[0] == zero.models[0]);
  // Absent and present differ even when the present value is empty.
  const auto absent = documentWith([](Json& d) { d["models"][2].erase("localSpecs"); });
  // The difference has an effect: in the RamFit cases an empty object is rated with the default
  // limits, while a model without the member is reported as cloud.
  const auto empty = documentWith([](Json& d) { d["models"][2]["localSpecs"] = Json::object(); });
  EXPECT_FALSE(absent.models[2] == empty.models[2]);
}

}  // namespace
}  // namespace tarn
