/*
 * Pins how the model list shown in settings is assembled from three sources: fixed managed rows,
 * the catalog document and models discovered on local servers. Discovered models are first matched
 * against the catalog, so one installed model does not show up twice, and what remains is ordered
 * by a numeric priority and then by name. The fixture builds small specs, runs the builder with a
 * fixed language and memory size, and compares row ids in order. Later tests filter the finished
 * rows by category and query.
 */
#include "TarnKit/UI/TarnUnifiedCatalogBuilder.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/LocalizedTextTest.h"

namespace tarn {
namespace {

using Category = TarnAIModelFilterCategory;

class TarnUnifiedCatalogBuilderTests : public strevio::test::LocalizedTextTest {
 protected:
  // The id doubles as the API model id and feeds the family and both summaries, so a test can
  // predict a row's texts from the id alone. It is copied and not moved because it is read again
  // further down.
  static TarnAIModelSpec cloudModel(std::string id, std::string name, int64_t sortOrder = 0) {
    TarnAIModelSpec spec;
    spec.id = id;
    spec.providerId = "openai";
    spec.apiModelId = id;
    spec.displayName = std::move(name);
    spec.family = "family-" + id;
    spec.vendor = "OpenAI";
    spec.deployment = "cloud";
    spec.contextWindow = 64000;
    spec.capabilities.toolCalling = true;
    spec.tags = {"chat"};
    spec.sortOrder = sortOrder;
    spec.summary.en = "Summary of " + id;
    spec.summary.tr = "Özet " + id;
    return spec;
  }
  static TarnAIModelSpec localModel(std::string id, std::string name, int64_t sortOrder = 0) {
    TarnAIModelSpec spec = cloudModel(std::move(id), std::move(name), sortOrder);
    spec.providerId = "ollama";
    spec.vendor = "Meta";
    spec.deployment = "Local";
    // The specs are present but carry no figures. Tests that set a tag dereference this optional
    // and so depend on it being filled here.
    spec.localSpecs = TarnAILocalModelSpecs();
    return spec;
  }
  static TarnAIDiscoveredLocalModel discovered(std::string provider, std::string api,
                                               std::optional<int64_t> size = std::nullopt) {
    TarnAIDiscoveredLocalModel model;
    // The id must be put together before the provider string is moved from on the next line.
    model.id = provider + "/" + api;
    model.providerId = std::move(provider);
    model.apiModelId = api;
    model.displayName = api;
    model.sizeBytes = size;
    return model;
  }
  // Keeps the row order, so comparing the result checks sorting as well as content.
  static std::vector<std::string> ids(const std::vector<TarnUnifiedModelRowItem>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
  }
  // The pointer leads into the given vector, so that vector must outlive it. It is null when no
  // row has the id, which some tests use to prove that a row is absent.
  static const TarnUnifiedModelRowItem* row(const std::vector<TarnUnifiedModelRowItem>& rows, const std::string& id) {
    for (const auto& r : rows) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
  // The defaults fix the language at English and the memory at 16 GB, so results do not depend on
  // the machine running the tests.
  static std::vector<TarnUnifiedModelRowItem> build(const TarnAIModelCatalogDocument& document,
                                                    const std::vector<TarnAIDiscoveredLocalModel>& found = {},
                                                    TarnLanguage language = TarnLanguage::en, double ram = 16) {
    return TarnUnifiedCatalogBuilder::buildRows(document, found, language, ram);
  }
};

TEST_F(TarnUnifiedCatalogBuilderTests, AnEmptyCatalogGivesTheThreeManagedRows) {
  // The managed rows exist even without a catalog and take priorities 0, 1 and 2, which puts them
  // ahead of the ordinary groups.
  const auto rows = build({});
  ASSERT_EQ(ids(rows), (std::vector<std::string>{"veyra/veyra-auto", "veyra/veyra-agent-pro", "veyra/veyra-doc-fast"}));
  const int64_t contexts[] = {200000, 200000, 128000};
  const bool reasoning[] = {true, true, false};
  const char* names[] = {"Veyra Auto (Smart Cost Router)", "Veyra Agent Pro", "Veyra Doc Fast"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].displayName, names[i]);
    EXPECT_EQ(rows[i].contextWindow, contexts[i]);
    EXPECT_EQ(rows[i].pricing, std::nullopt);
    EXPECT_EQ(rows[i].ramFit, TarnAIRamFit::cloud);
    EXPECT_TRUE(rows[i].supportsTools);
    EXPECT_TRUE(rows[i].supportsVision);
    EXPECT_EQ(rows[i].supportsReasoning, reasoning[i]);
    EXPECT_EQ(rows[i].sortPriority, static_cast<int64_t>(i));
    EXPECT_EQ(rows[i].providerId, "veyra");
    EXPECT_EQ(rows[i].vendor, "Veyra");
    EXPECT_TRUE(rows[i].isVeyraManaged);
    EXPECT_EQ(rows[i].isManagedAutoRouter, i == 0);
    EXPECT_FALSE(rows[i].isLocal);
    EXPECT_FALSE(rows[i].isInstalledLocally);
  }
  EXPECT_EQ(rows[0].apiModelId, "veyra-auto");
  EXPECT_EQ(rows[0].tags, (std::vector<std::string>{"veyra", "auto", "router", "smart", "credits", "recommended"}));
  EXPECT_EQ(rows[2].tags, (std::vector<std::string>{"veyra", "fast", "doc", "summary", "cheap"}));
  EXPECT_EQ(rows[1].summaryText,
            "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.");
}

TEST_F(TarnUnifiedCatalogBuilderTests, ManagedTextsInTurkish) {
  const auto rows = build({}, {}, TarnLanguage::tr);
  EXPECT_EQ(rows[0].displayName, "Veyra Auto (Akıllı Maliyet Yönlendirici)");
  EXPECT_EQ(rows[1].displayName, "Veyra Agent Pro");
  EXPECT_EQ(rows[0].summaryText,
            "Her istemi görev zorluğuna göre en verimli fiyat/kalite modeline otomatik yönlendirir.");
  EXPECT_EQ(rows[2].summaryText,
            "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model.");
}

TEST_F(TarnUnifiedCatalogBuilderTests, TheCatalogFillsManagedRowsButNeverPricesTheRouter) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec pro = cloudModel("veyra-agent-pro", "Catalog Pro");
  // The differing case still matches, so this spec feeds the managed row instead of adding a
  // fourth one.
  pro.providerId = "VEYRA";
  pro.contextWindow = 300000;
  pro.capabilities.vision = false;
  pro.capabilities.toolCalling = false;
  pro.pricing = TarnAIModelPricing();
  pro.pricing->inputPer1M = 3.0;
  TarnAIModelSpec router = cloudModel("veyra-auto", "Catalog Auto");
  router.providerId = "veyra";
  router.pricing = TarnAIModelPricing();
  router.pricing->inputPer1M = 1.0;
  document.models = {pro, router};
  const auto rows = build(document);
  ASSERT_EQ(ids(rows), (std::vector<std::string>{"veyra/veyra-auto", "veyra/veyra-agent-pro", "veyra/veyra-doc-fast"}));
  EXPECT_EQ(rows[1].pricing, pro.pricing);
  EXPECT_EQ(rows[1].contextWindow, 300000);
  EXPECT_FALSE(rows[1].supportsVision);
  EXPECT_FALSE(rows[1].supportsTools);
  EXPECT_EQ(rows[1].displayName, "Veyra Agent Pro");  // the name stays the managed one
  // The catalog offers a price of 1.0 for the router, but its row must stay without one.
  EXPECT_EQ(rows[0].pricing, std::nullopt);
  // The context window does come from the catalog: 64000 from the fixture replaces the built-in
  // 200000.
  EXPECT_EQ(rows[0].contextWindow, 64000);
}

TEST_F(TarnUnifiedCatalogBuilderTests, AnotherVeyraCatalogModelIsAnOrdinaryCatalogRow) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec other = cloudModel("veyra-vision-mini", "Veyra Vision Mini", 7);
  other.providerId = "Veyra";
  document.models = {other};
  const auto rows = build(document);
  const auto* r = row(rows, "veyra-vision-mini");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->isVeyraManaged);
  EXPECT_FALSE(r->isManagedAutoRouter);
  // Hosted catalog models start at 100 and add their sort order: 100 + 7.
  EXPECT_EQ(r->sortPriority, 107);
  // The family goes in front of the spec's own tags.
  EXPECT_EQ(r->tags, (std::vector<std::string>{"family-veyra-vision-mini", "chat"}));
  EXPECT_EQ(r->summaryText, "Summary of veyra-vision-mini");
  // Index 3 is the first row after the three managed ones.
  EXPECT_EQ(build(document, {}, TarnLanguage::tr)[3].summaryText, "Özet veyra-vision-mini");
}

TEST_F(TarnUnifiedCatalogBuilderTests, AMatchedDiscoveredModelMarksItsCatalogRowInstalled) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec llama = localModel("llama-3.2-3b", "Llama 3.2 3B", 4);
  // This differs from the discovered name, "llama3.2:latest", so only the explicit catalog match
  // can connect the two.
  llama.apiModelId = "llama3.2:3b";
  document.models = {llama};
  auto found = discovered("ollama", "llama3.2:latest", 2000000000);
  found.catalogMatch = llama;
  const auto rows = build(document, {found});
  ASSERT_EQ(rows.size(), 4u);
  const auto& r = rows[3];
  EXPECT_EQ(r.id, "llama-3.2-3b");
  EXPECT_TRUE(r.isInstalledLocally);
  EXPECT_TRUE(r.isLocal);
  EXPECT_EQ(r.localSizeBytes, 2000000000);
  // Installed catalog models start at 20 and add their sort order: 20 + 4.
  EXPECT_EQ(r.sortPriority, 24);
  // The discovered model has been folded into its catalog row and must not get a second one.
  EXPECT_EQ(row(rows, "ollama/llama3.2:latest"), nullptr);
}

// The key is the provider plus the API model id, compared without regard to case, so both
// discovered models and the catalog entry share one key.
TEST_F(TarnUnifiedCatalogBuilderTests, DuplicateLocalKeysGiveOneRowAndDropTheCatalogTwin) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec twin = localModel("qwen-catalog", "Qwen Catalog", 1);
  twin.apiModelId = "QWEN2.5";
  document.models = {twin};
  auto first = discovered("ollama", "qwen2.5", 111);
  auto second = discovered("Ollama", "Qwen2.5", 222);
  // A distinct id shows that duplicates are recognised by the key and not by the id.
  second.id = "ollama/second";
  const auto rows = build(document, {first, second});
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"veyra/veyra-auto", "veyra/veyra-agent-pro", "veyra/veyra-doc-fast",
                                                 "ollama/qwen2.5"}));
  // The first discovered model wins, so the size is 111 and not 222.
  EXPECT_EQ(rows[3].localSizeBytes, 111);
  EXPECT_EQ(rows[3].sortPriority, 10);
}

TEST_F(TarnUnifiedCatalogBuilderTests, LocalOnlyRowsNameTheirServer) {
  auto ollama = discovered("ollama", "mistral", 4000);
  auto lmstudio = discovered("lmstudio", "phi-3");
  auto capital = discovered("Ollama", "gemma");
  const auto rows = build({}, {ollama, lmstudio, capital});
  ASSERT_EQ(rows.size(), 6u);
  const auto& o = rows[3];
  EXPECT_EQ(o.id, "ollama/mistral");
  EXPECT_EQ(o.vendor, "Ollama");
  EXPECT_EQ(o.ollamaTag, "mistral");
  EXPECT_EQ(o.ramFit, TarnAIRamFit::comfortable);
  // A discovered model brings no context window, and the row shows that as 0.
  EXPECT_EQ(o.contextWindow, 0);
  EXPECT_TRUE(o.isLocal);
  EXPECT_TRUE(o.isInstalledLocally);
  EXPECT_TRUE(o.supportsTools);
  EXPECT_FALSE(o.supportsVision);
  EXPECT_FALSE(o.isVeyraManaged);
  EXPECT_EQ(o.tags, (std::vector<std::string>{"local", "installed", "ollama"}));
  EXPECT_EQ(o.summaryText, "Installed locally on this Mac (ollama). 100% offline.");
  // Local-only rows start at 10 and add their position in the discovered list, so the next one
  // gets 11.
  EXPECT_EQ(o.sortPriority, 10);
  EXPECT_EQ(rows[4].vendor, "LM Studio");
  EXPECT_EQ(rows[4].ollamaTag, std::nullopt);
  EXPECT_EQ(rows[4].sortPriority, 11);
  EXPECT_EQ(rows[5].vendor, "LM Studio");
  EXPECT_EQ(rows[5].ollamaTag, std::nullopt);

  const auto turkish = build({}, {lmstudio}, TarnLanguage::tr);
  EXPECT_EQ(turkish[3].summaryText, "Bu Mac'te yerel olarak kurulu (lmstudio). %100 çevrimdışı.");
}

// The matched model yields no row of its own but still uses up position 0. The second model
// therefore sits at position 1 and gets 10 + 1 = 11.
TEST_F(TarnUnifiedCatalogBuilderTests, PositionsCountSkippedDiscoveredModels) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec matched = localModel("m", "Matched");
  document.models = {matched};
  auto first = discovered("ollama", "m-local");
  first.catalogMatch = matched;
  const auto rows = build(document, {first, discovered("ollama", "second")});
  const auto* second = row(rows, "ollama/second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->sortPriority, 11);
}

TEST_F(TarnUnifiedCatalogBuilderTests, AnInstalledCopyIsFoundByKeyOrByOllamaTag) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec byKey = localModel("by-key", "By Key", 1);
  byKey.apiModelId = "phi4";
  TarnAIModelSpec byTag = localModel("by-tag", "By Tag", 2);
  byTag.providerId = "lmstudio";
  byTag.apiModelId = "deepseek-r1-distill";
  // Provider and API model id both differ from the discovered model, so the tag is the only link
  // left, and it has to match despite the different case.
  byTag.localSpecs->ollamaTag = "DeepSeek-R1:8B";
  document.models = {byKey, byTag};
  // Both discovered models carry a match elsewhere, so they give no local-only rows but stay indexed.
  TarnAIModelSpec elsewhere = cloudModel("elsewhere", "Elsewhere");
  auto phi = discovered("ollama", "phi4", 10);
  phi.catalogMatch = elsewhere;
  auto deepseek = discovered("ollama", "deepseek-r1:8b", 20);
  deepseek.catalogMatch = elsewhere;
  const auto rows = build(document, {phi, deepseek});
  const auto* k = row(rows, "by-key");
  const auto* t = row(rows, "by-tag");
  ASSERT_NE(k, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(k->isInstalledLocally);
  EXPECT_EQ(k->localSizeBytes, 10);
  // The sort order of 1 lands in the installed group, 20 + 1, although no discovered model names
  // this spec as its match.
  EXPECT_EQ(k->sortPriority, 21);
  EXPECT_TRUE(t->isInstalledLocally);
  EXPECT_EQ(t->localSizeBytes, 20);
  // The row keeps the catalog's spelling of the tag and not the discovered one.
  EXPECT_EQ(t->ollamaTag, "DeepSeek-R1:8B");
}

TEST_F(TarnUnifiedCatalogBuilderTests, RamFitOfALocalModelWithoutFigures) {
  TarnAIModelCatalogDocument document;
  document.models = {localModel("plain", "Plain")};
  const struct {
    double ram;
    // With no figures in the spec, 12 GB is the lowest value here that is comfortable, while 11.99
    // is already tight. 8 GB is still tight and 4 GB is too little.
    TarnAIRamFit fit;
  } cases[] = {{16, TarnAIRamFit::comfortable}, {12, TarnAIRamFit::comfortable}, {8, TarnAIRamFit::tight},
               {11.99, TarnAIRamFit::tight},    {4, TarnAIRamFit::exceeds},      {0, TarnAIRamFit::exceeds}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ram);
    const auto rows = build(document, {}, TarnLanguage::en, c.ram);
    EXPECT_EQ(rows[3].ramFit, c.fit);
    // Local models that are not installed start at 200, so a sort order of 0 gives exactly 200
    // whatever the memory size.
    EXPECT_EQ(rows[3].sortPriority, 200);
    // The limits used for the verdict are not passed off as the model's own requirement.
    EXPECT_EQ(rows[3].minRamGb, std::nullopt);
  }
  TarnAIModelCatalogDocument hosted;
  hosted.models = {cloudModel("gpt", "GPT")};
  // A hosted model ignores the machine's memory, even at 1 GB.
  EXPECT_EQ(build(hosted, {}, TarnLanguage::en, 1)[3].ramFit, TarnAIRamFit::cloud);
}

TEST_F(TarnUnifiedCatalogBuilderTests, GroupsFollowThePriorities) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec installed = localModel("installed", "Installed", 5);
  TarnAIModelSpec notInstalled = localModel("not-installed", "Not Installed", 0);
  TarnAIModelSpec hosted = cloudModel("hosted", "Hosted", 79);
  TarnAIModelSpec early = cloudModel("early", "Early", -101);
  // The document order differs from the expected order, so the result can only come from sorting.
  document.models = {notInstalled, hosted, installed, early};
  auto found = discovered("ollama", "installed");
  found.catalogMatch = installed;
  std::vector<TarnAIDiscoveredLocalModel> discoveredModels = {found};
  // The matched model holds position 0, so m1 to m10 take positions 1 to 10 and priorities 11 to
  // 20.
  for (int i = 1; i <= 10; ++i) discoveredModels.push_back(discovered("lmstudio", "m" + std::to_string(i)));
  const auto rows = build(document, discoveredModels);
  const auto got = ids(rows);
  // -101 + 100 = -1 comes ahead of the router; the eleventh discovered model (priority 20) joins the
  // installed catalog models.
  std::vector<std::string> expected = {"early", "veyra/veyra-auto", "veyra/veyra-agent-pro", "veyra/veyra-doc-fast"};
  for (int i = 1; i <= 9; ++i) expected.push_back("lmstudio/m" + std::to_string(i));
  expected.push_back("lmstudio/m10");
  expected.push_back("installed");
  // Hosted gets 100 + 79 = 179 and so stays just ahead of the local model that is not installed,
  // at 200 + 0.
  expected.push_back("hosted");
  expected.push_back("not-installed");
  EXPECT_EQ(got, expected);
  EXPECT_EQ(row(rows, "lmstudio/m10")->sortPriority, 20);
  EXPECT_EQ(row(rows, "installed")->sortPriority, 25);
}

TEST_F(TarnUnifiedCatalogBuilderTests, EqualPrioritiesSortByNameIgnoringCaseThenKeepTheirOrder) {
  TarnAIModelCatalogDocument document;
  // These six share priority 100, so the name alone decides. "Alpha" and "ALPHA" tie once case is
  // ignored and keep their document order, a before a2. "Éclair" sorts among the e names; by raw
  // bytes it would come after "zeta".
  document.models = {cloudModel("c", "zeta"),   cloudModel("a", "Alpha"),  cloudModel("b", "beta"),
                     cloudModel("a2", "ALPHA"), cloudModel("e", "Éclair"), cloudModel("d", "delta")};
  const auto all = ids(build(document));
  // Skips the three managed rows at the front.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.end()),
            (std::vector<std::string>{"a", "a2", "b", "d", "e", "c"}));
}

TEST_F(TarnUnifiedCatalogBuilderTests, HugeSortOrdersSaturateWithoutReorderingOthers) {
  TarnAIModelCatalogDocument document;
  document.models = {cloudModel("max", "Max", std::numeric_limits<int64_t>::max()),
                     cloudModel("min", "Min", std::numeric_limits<int64_t>::min()), cloudModel("mid", "Mid", 1)};
  const auto rows = build(document);
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"min", "veyra/veyra-auto", "veyra/veyra-agent-pro",
                                                 "veyra/veyra-doc-fast", "mid", "max"}));
  // Adding 100 would overflow, so the sum stops at the maximum. A wrapped value would be hugely
  // negative and move this row to the top.
  EXPECT_EQ(row(rows, "max")->sortPriority, std::numeric_limits<int64_t>::max());
  // Here the addition fits, so the result is exact and the row simply sorts first.
  EXPECT_EQ(row(rows, "min")->sortPriority, std::numeric_limits<int64_t>::min() + 100);
}

TEST_F(TarnUnifiedCatalogBuilderTests, CategoriesGateRows) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec installed = localModel("inst", "Inst");
  TarnAIModelSpec local = localModel("loc", "Loc");
  local.capabilities.vision = true;
  TarnAIModelSpec hosted = cloudModel("host", "Host");
  hosted.capabilities.reasoning = true;
  document.models = {installed, local, hosted};
  auto found = discovered("ollama", "inst");
  found.catalogMatch = installed;
  // Besides the managed rows this gives one of each kind: solo is discovered only (11), inst is an
  // installed catalog model (20), host is hosted (100) and loc is local but not installed (200).
  // The expected lists follow that order.
  const auto rows = build(document, {found, discovered("lmstudio", "solo")});
  const auto passing = [&](Category category) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
      if (r.matches(category, "")) out.push_back(r.id);
    }
    return out;
  };
  const std::vector<std::string> managed = {"veyra/veyra-auto", "veyra/veyra-agent-pro", "veyra/veyra-doc-fast"};
  EXPECT_EQ(passing(Category::all).size(), rows.size());
  EXPECT_EQ(passing(Category::veyra), managed);
  // The managed rows count as cloud models too, next to the ordinary hosted one.
  EXPECT_EQ(passing(Category::cloud), (std::vector<std::string>{managed[0], managed[1], managed[2], "host"}));
  // Local takes in models that are not installed; the installed category below leaves loc out.
  EXPECT_EQ(passing(Category::local), (std::vector<std::string>{"lmstudio/solo", "inst", "loc"}));
  EXPECT_EQ(passing(Category::installed), (std::vector<std::string>{"lmstudio/solo", "inst"}));
  // The third managed row is missing because it does not support reasoning.
  EXPECT_EQ(passing(Category::reasoning), (std::vector<std::string>{managed[0], managed[1], "host"}));
  EXPECT_EQ(passing(Category::vision), (std::vector<std::string>{managed[0], managed[1], managed[2], "loc"}));
}

TEST_F(TarnUnifiedCatalogBuilderTests, QueriesSearchNamesVendorsSummariesAndTags) {
  TarnAIModelCatalogDocument document;
  TarnAIModelSpec tagged = cloudModel("tagged", "Tagged");
  // Only the tag says vision; the capability flag is left alone, so a match on this row comes from
  // its text.
  tagged.tags = {"vision"};
  document.models = {tagged};
  const auto rows = build(document);
  const auto matching = [&](Category category, const std::string& query) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
      if (r.matches(category, query)) out.push_back(r.id);
    }
    return out;
  };
  // The query is trimmed and its case ignored. All three managed rows support vision, yet just one
  // is found, so the search reads texts and not capability flags.
  EXPECT_EQ(matching(Category::all, "  VISION \n"), (std::vector<std::string>{"veyra/veyra-agent-pro", "tagged"}));
  // Category and query must both pass, which removes the hosted row.
  EXPECT_EQ(matching(Category::veyra, "  VISION \n"), (std::vector<std::string>{"veyra/veyra-agent-pro"}));
  // A query of nothing but spaces counts as no query and lets every row through.
  EXPECT_EQ(matching(Category::all, "   ").size(), rows.size());
  EXPECT_EQ(matching(Category::all, "openai"), (std::vector<std::string>{"tagged"}));                  // vendor
  EXPECT_EQ(matching(Category::all, "Summary of T"), (std::vector<std::string>{"tagged"}));            // summary
  EXPECT_EQ(matching(Category::all, "doc-fast"), (std::vector<std::string>{"veyra/veyra-doc-fast"}));  // api id
  EXPECT_EQ(matching(Category::all, "smart cost"), (std::vector<std::string>{"veyra/veyra-auto"}));    // name
  EXPECT_TRUE(matching(Category::all, "eclair").empty());  // no diacritic folding
  // The query is searched as one phrase. The agent row matches "vision" and has "Pro" in its name,
  // but the words do not stand together anywhere.
  EXPECT_TRUE(matching(Category::all, "vision pro").empty());
}

TEST_F(TarnUnifiedCatalogBuilderTests, FilterCategoriesRawValuesAndTitles) {
  const struct {
    Category category;
    const char* raw;
    const char* english;
    const char* turkish;
  } cases[] = {
      {Category::all, "all", "All", "Tümü"},
      {Category::veyra, "veyra", "Veyra", "Veyra"},
      {Category::cloud, "cloud", "Cloud", "Bulut"},
      {Category::local, "local", "Local", "Yerel"},
      {Category::installed, "installed", "Installed", "Yüklü"},
      {Category::reasoning, "reasoning", "Reasoning", "Akıl Yürütme"},
      {Category::vision, "vision", "Vision", "Görsel"},
  };
  // The loop indexes the table and allCases together, so it must not start if their lengths
  // differ.
  ASSERT_EQ(Category::allCases.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.raw);
    // Also fixes the order of the categories, since each position is compared with the table.
    EXPECT_EQ(Category(Category::allCases[i]), c.category);
    EXPECT_EQ(c.category.rawValue(), c.raw);
    EXPECT_EQ(c.category.id(), c.raw);
    EXPECT_EQ(Category::fromRawValue(c.raw), c.category);
    EXPECT_EQ(c.category.title(TarnLanguage::en), c.english);
    EXPECT_EQ(c.category.title(TarnLanguage::tr), c.turkish);
  }
  // Raw values must match exactly: a capital letter, an empty string or a trailing space gives no
  // category.
  EXPECT_EQ(Category::fromRawValue("All"), std::nullopt);
  EXPECT_EQ(Category::fromRawValue(""), std::nullopt);
  EXPECT_EQ(Category::fromRawValue("vision "), std::nullopt);
  EXPECT_EQ(Category(Category::veyra).title(TarnLanguage::de), "Veyra");
}

TEST_F(TarnUnifiedCatalogBuilderTests, TheShortFormReadsTheHostsMemory) {
  EXPECT_GT(TarnUnifiedCatalogBuilder::hostRamGB(), 0.0);
  TarnAIModelCatalogDocument document;
  document.models = {localModel("plain", "Plain")};
  const auto rows = TarnUnifiedCatalogBuilder::buildRows(document, {}, TarnLanguage::en);
  ASSERT_EQ(rows.size(), 4u);
  // The fit depends on the machine, so the short form is compared with the full form given the
  // same memory figure and not with a fixed result.
  EXPECT_EQ(rows[3], build(document, {}, TarnLanguage::en, TarnUnifiedCatalogBuilder::hostRamGB())[3]);
}

}  // namespace
}  // namespace tarn
