/*
 * Pins down the rules that turn a model row or a provider tile into a stored configuration, and
 * the texts and tints shown for a row. Most tests run a table of cases through one static function
 * of the selection type, with rows built by the small helpers below. The choosing and comparing
 * rules depend on each other: the model name written for a row has to be one that the selected
 * check recognises later. Gateway addresses are computed with the same resolver the code uses,
 * while the other expected addresses are written out.
 */
#include "TarnKit/UI/TarnAIModelSelection.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"
#include "tests/Support/LocalizedTextTest.h"

namespace tarn {
namespace {

using Row = TarnUnifiedModelRowItem;
using Selection = TarnAIModelSelection;
using Pick = Selection::QuickPick;

// An empty api id falls back to the id, and the provider is the part before the slash:
// "openai/gpt-5" gives "openai". An id without a slash becomes its own provider, because substr
// then takes the whole string.
Row row(std::string id, std::string api = {}, std::string name = {}) {
  Row r;
  r.id = id;
  r.apiModelId = api.empty() ? id : api;
  r.displayName = name.empty() ? "Name of " + id : name;
  r.providerId = id.substr(0, id.find('/'));
  r.vendor = "Vendor";
  return r;
}

// The provider is passed separately and replaces the one taken from the id, so a case can vary its
// spelling, such as "Ollama" for an "ollama/" id.
Row local(std::string id, std::string provider, bool installed, std::optional<std::string> tag = std::nullopt) {
  Row r = row(std::move(id));
  r.providerId = std::move(provider);
  r.isLocal = true;
  r.isInstalledLocally = installed;
  r.ollamaTag = std::move(tag);
  return r;
}

TarnAIProviderSpec providerSpec(std::string id, std::string format, std::string base, std::string path) {
  TarnAIProviderSpec spec;
  spec.id = std::move(id);
  spec.apiFormat = std::move(format);
  spec.defaultBaseUrl = std::move(base);
  spec.chatPath = std::move(path);
  return spec;
}

// The starting configuration of a case is the one the provider's tile would write.
TarnAIConfig current(TarnAIProvider provider) { return Selection::configForProvider(provider); }

// Resolved at run time without an override, so the expected address follows the configured
// gateway.
std::string gateway() {
  return TarnCreditsAccountManager::resolvedGatewayURL(std::nullopt) + "/v1/ai/chat/completions";
}

class TarnAIModelSelectionTests : public strevio::test::LocalizedTextTest {};

// Each pick has an ordered list of candidates and takes the first one that has a row, wherever
// that row stands. With gemini-2.5-flash listed before gpt-5-mini, the fast pick still gives
// gpt-5-mini. Ids compare without regard to case but are not trimmed, so a leading space prevents
// a match. The local pick differs: an installed row beats a candidate that is not installed, even
// when the candidate comes first.
TEST_F(TarnAIModelSelectionTests, CandidateOrderOutranksRowOrderAndMissingTilesDrop) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    Pick pick;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"auto falls to gpt-5-mini",
       {row("google/gemini-2.5-flash"), row("openai/gpt-5-mini")},
       Pick::automatic,
       "openai/gpt-5-mini"},
      {"fast takes gpt-5-mini over an earlier flash row",
       {row("google/gemini-2.5-flash"), row("openai/gpt-5-mini")},
       Pick::fast,
       "openai/gpt-5-mini"},
      {"auto by api id, ignoring case", {row("x/router", "VEYRA-AUTO")}, Pick::automatic, "x/router"},
      {"best: sonnet before gpt-5",
       {row("openai/gpt-5"), row("anthropic/claude-sonnet-4-5")},
       Pick::best,
       "anthropic/claude-sonnet-4-5"},
      {"best: nothing", {row("openai/gpt-5-mini")}, Pick::best, std::nullopt},
      {"no trimming", {row(" openai/gpt-5-mini")}, Pick::fast, std::nullopt},
      {"local: installed row first",
       {local("ollama/llama3.2", "ollama", false), local("lmstudio/q", "lmstudio", true)},
       Pick::local,
       "lmstudio/q"},
      {"local: candidate when none installed",
       {local("ollama/llama3.2", "ollama", false)},
       Pick::local,
       "ollama/llama3.2"},
      {"local: neither", {row("openai/gpt-5")}, Pick::local, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result points into the case's own rows, which outlive the check.
    const Row* found = Selection::tileRow(c.rows, c.pick);
    // Stops the case when presence differs, so the expected id is only read when there is one.
    ASSERT_EQ(found != nullptr, c.expected.has_value());
    if (found) {
      EXPECT_EQ(found->id, *c.expected);
    }
  }
}

// The model typed by the user is trimmed and lower-cased, then compared whole with the row's api
// id, id and tag. "llama3.2" matches through the tag "Llama3.2", whereas "llama3" is only a prefix
// and does not match. An empty model selects no row.
TEST_F(TarnAIModelSelectionTests, SelectionComparesTrimmedLowerCasedModelWithApiIdIdAndTag) {
  const Row r = local("ollama/llama3.2:8b", "ollama", true, "Llama3.2");
  struct Case {
    std::string model;
    bool selected;
  };
  for (const Case& c : std::vector<Case>{{"ollama/llama3.2:8b", true},
                                         {"  OLLAMA/LLAMA3.2:8B \n", true},
                                         {"llama3.2", true},
                                         {"llama3", false},
                                         {"", false}}) {
    EXPECT_EQ(Selection::isRowSelected(r, c.model), c.selected) << "'" << c.model << "'";
  }
  const std::vector<Row> rows{row("openai/gpt-5", "gpt-5", "GPT-5"), r};
  // The trimmed, lower-cased "gpt-5" meets the api id of the first row, so its display name is
  // shown.
  EXPECT_EQ(Selection::activeModelTitle(rows, " GPT-5\n"), "GPT-5");
  // A model without a row is shown exactly as typed, spaces included.
  EXPECT_EQ(Selection::activeModelTitle(rows, " custom-Model "), " custom-Model ");
  // An empty model is presented as the automatic one.
  EXPECT_EQ(Selection::activeModelTitle(rows, ""), "Veyra Auto");
}

// A managed row goes to the gateway and an Ollama row to the local Ollama address, whatever
// provider was in use. Another local row uses its provider's address if that is on this machine,
// and otherwise port 1234 here. A catalog row depends on the current provider: the gateway keeps
// the full id "openai/gpt-5", while an own key setup gets the api id "gpt-5" and the address of a
// compatible provider, or the public OpenAI address when that one cannot be used.
TEST_F(TarnAIModelSelectionTests, ChoosingARowWritesTheConfigurationByKind) {
  TarnAIModelCatalogDocument document;
  document.providers = {
      providerSpec("LMStudio", "openai-compatible", "http://127.0.0.1:5555/v1/", "/chat"),
      providerSpec("groq", "openai-compatible", "https://api.groq.com/openai/v1/", "/chat/completions"),
      providerSpec("anthropic", "anthropic", "https://api.anthropic.com", "/v1/messages"),
      providerSpec("plain", "openai-compatible", "http://models.example.com/v1", "/chat/completions"),
      providerSpec("remote-lm", "openai-compatible", "http://192.168.1.9:1234/v1", "/chat")};
  Row managed = row("veyra/veyra-auto", "veyra-auto");
  // The flag is what sends this row to the gateway even though the case starts from an own OpenAI
  // key; the model written is then the api id "veyra-auto".
  managed.isVeyraManaged = true;
  const std::string openAIDefault = "https://api.openai.com/v1/chat/completions";
  struct Case {
    const char* name;
    Row row;
    TarnAIProvider currentProvider;
    TarnAIProvider provider;
    std::string endpoint;
    std::string model;
  };
  const std::vector<Case> cases = {
      {"managed", managed, TarnAIProvider::openAI, TarnAIProvider::veyraCredits, gateway(), "veyra-auto"},
      {"ollama with tag", local("ollama/llama3.2:3b", "Ollama", true, "llama3.2"), TarnAIProvider::veyraCredits,
       TarnAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2"},
      {"ollama without tag", local("ollama/phi4", "ollama", true), TarnAIProvider::openAI, TarnAIProvider::ollamaLocal,
       "http://127.0.0.1:11434/api/chat", "ollama/phi4"},
      {"lm studio from the catalog", local("lmstudio/qwen", "lmstudio", true), TarnAIProvider::ollamaLocal,
       TarnAIProvider::openAI, "http://127.0.0.1:5555/v1/chat", "lmstudio/qwen"},
      {"local without a spec", local("jan/phi", "jan", true), TarnAIProvider::ollamaLocal, TarnAIProvider::openAI,
       "http://127.0.0.1:1234/v1/chat/completions", "jan/phi"},
      {"local spec off this machine over http", local("remote-lm/q", "remote-lm", true), TarnAIProvider::openAI,
       TarnAIProvider::openAI, "http://127.0.0.1:1234/v1/chat/completions", "remote-lm/q"},
      {"catalog row on the gateway", row("openai/gpt-5", "gpt-5"), TarnAIProvider::veyraCredits,
       TarnAIProvider::veyraCredits, gateway(), "openai/gpt-5"},
      {"catalog row, own key, no spec", row("openai/gpt-5", "gpt-5"), TarnAIProvider::openAI, TarnAIProvider::openAI,
       openAIDefault, "gpt-5"},
      {"catalog row, compatible spec", row("groq/llama", "llama-3.3"), TarnAIProvider::ollamaLocal,
       TarnAIProvider::openAI, "https://api.groq.com/openai/v1/chat/completions", "llama-3.3"},
      {"catalog row, other api format", row("anthropic/claude", "claude-x"), TarnAIProvider::openAI,
       TarnAIProvider::openAI, openAIDefault, "claude-x"},
      {"catalog row, spec over plain http elsewhere", row("plain/m", "m"), TarnAIProvider::openAI,
       TarnAIProvider::openAI, openAIDefault, "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three inputs decide the result: the row, the provider in use before the choice, and the
    // catalog's provider entries.
    const TarnAIConfig config = Selection::configForRow(c.row, current(c.currentProvider), document);
    EXPECT_EQ(config.provider, c.provider);
    EXPECT_EQ(config.endpointURL, c.endpoint);
    EXPECT_EQ(config.model, c.model);
  }
  // The written Ollama model finds its row again through the tag.
  const Row tagged = local("ollama/llama3.2:3b", "ollama", true, "llama3.2");
  EXPECT_TRUE(Selection::isRowSelected(
      tagged, Selection::configForRow(tagged, current(TarnAIProvider::openAI), document).model));
}

TEST_F(TarnAIModelSelectionTests, OwnKeysGoOnlyOverHttpsOrToThisMachine) {
  struct Case {
    const char* endpoint;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{{"https://api.openai.com/v1/chat/completions", true},
                                         {"HTTPS://Example.com/v1", true},
                                         {"http://127.0.0.1:1234/v1", true},
                                         {"http://localhost:8080/v1", true},
                                         {"http://[::1]:8080/v1", true},
                                         {"http://api.example.com/v1", false},
                                         {"http://192.168.0.2:1234/v1", false},
                                         {"ftp://example.com/v1", false},
                                         {"not a url", false},
                                         {"", false}}) {
    EXPECT_EQ(Selection::mayCarryOwnKey(c.endpoint), c.allowed) << c.endpoint;
  }
}

// A tile writes the provider's default endpoint and model and also moves the model list to a
// matching filter. Whether local models were discovered changes only the filter for Ollama, from
// local to installed; its endpoint and model stay the same.
TEST_F(TarnAIModelSelectionTests, ProviderTilesWriteDefaultsAndChooseTheFilter) {
  struct Case {
    TarnAIProvider provider;
    bool discovered;
    std::string endpoint, model;
    TarnAIModelFilterCategory category;
  };
  const std::vector<Case> cases = {
      {TarnAIProvider::veyraCredits, true, gateway(), "veyra-auto", TarnAIModelFilterCategory::veyra},
      {TarnAIProvider::openAI, true, "https://api.openai.com/v1/chat/completions", "gpt-4o-mini",
       TarnAIModelFilterCategory::cloud},
      {TarnAIProvider::ollamaLocal, false, "http://127.0.0.1:11434/api/chat", "llama3.2",
       TarnAIModelFilterCategory::local},
      {TarnAIProvider::ollamaLocal, true, "http://127.0.0.1:11434/api/chat", "llama3.2",
       TarnAIModelFilterCategory::installed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.provider.rawValue()));
    const TarnAIConfig config = Selection::configForProvider(c.provider);
    EXPECT_EQ(config.provider, c.provider);
    EXPECT_EQ(config.endpointURL, c.endpoint);
    EXPECT_EQ(config.model, c.model);
    EXPECT_EQ(Selection::categoryForProvider(c.provider, c.discovered), c.category);
  }
}

// The tier follows the input price per million tokens, and the cases sit on both sides of the
// borders: 0.35 is still very economical and 0.36 is not, 4 is standard and 4.01 is premium. Free
// needs both prices to be zero or missing, so an input of 0 with an output of 2 falls into the
// cheapest paid tier.
TEST_F(TarnAIModelSelectionTests, PriceTiers) {
  // A pricing object is attached even when both numbers are missing. That case reads as free,
  // unlike a row with no pricing object, which reads as credits or API.
  auto priced = [](std::optional<double> in, std::optional<double> out) {
    Row r = row("openai/x");
    TarnAIModelPricing pricing;
    pricing.inputPer1M = in;
    pricing.outputPer1M = out;
    r.pricing = pricing;
    return r;
  };
  Row router = row("veyra/veyra-auto");
  router.isManagedAutoRouter = true;
  // An input price of 10 would be premium; being local has to win over it.
  Row localPriced = priced(10, 10);
  localPriced.isLocal = true;
  struct Case {
    const char* name;
    Row row;
    std::string en, tr;
  };
  const std::vector<Case> cases = {
      {"0.35", priced(0.35, 1), "Very Economical", "Çok Ekonomik"},
      {"0.36", priced(0.36, 1), "Economical", "Ekonomik"},
      {"1.25", priced(1.25, 1), "Economical", "Ekonomik"},
      {"4", priced(4, 1), "Standard", "Standart"},
      {"4.01", priced(4.01, 1), "Premium", "Üst Düzey"},
      {"both 0", priced(0, 0), "Free", "Ücretsiz"},
      {"both missing", priced(std::nullopt, std::nullopt), "Free", "Ücretsiz"},
      {"input 0, output priced", priced(0, 2), "Very Economical", "Çok Ekonomik"},
      {"input missing, output priced", priced(std::nullopt, 2), "Very Economical", "Çok Ekonomik"},
      {"no pricing", row("openai/y"), "Credits / API", "Kredi / Anahtar"},
      {"router", router, "Smart · Economical", "Akıllı · Ekonomik"},
      {"local whatever its price", localPriced, "Free · Local", "Ücretsiz · Yerel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Selection::priceTier(c.row, TarnLanguage::en), c.en);
    EXPECT_EQ(Selection::priceTier(c.row, TarnLanguage::tr), c.tr);
  }
  // The tint is decided apart from the text: local rows are shown in the success colour, the
  // router in the secondary text colour.
  EXPECT_EQ(Selection::priceTierTint(localPriced).token, "success");
  EXPECT_EQ(Selection::priceTierTint(router).token, "textSecondary");
}

// The memory need comes first, then the size on disk, then no chip at all. A need of 7.5 gives "8+
// GB RAM" although a size of 100 is also known, while a need of 0 counts as unknown and lets the
// size through. The tint comes from the fit and not from the number.
TEST_F(TarnAIModelSelectionTests, MemoryOrSizeChip) {
  struct Case {
    const char* name;
    std::optional<double> minRam;
    std::optional<int64_t> size;
    TarnAIRamFit fit;
    std::optional<std::string> text;
    std::string token;
  };
  // The expected size text comes from the formatter itself, so that case checks which value is
  // chosen and not how bytes are written. The 1e300 case needs a cap before any conversion to an
  // integer, since converting a double that is out of range is undefined in C++; the text stops at
  // 1000000000000.
  const std::vector<Case> cases = {
      {"2.5 rounds up", 2.5, std::nullopt, TarnAIRamFit::comfortable, "3+ GB RAM", "success"},
      {"7.5", 7.5, 100, TarnAIRamFit::tight, "8+ GB RAM", "warning"},
      {"exceeds", 64, std::nullopt, TarnAIRamFit::exceeds, "64+ GB RAM", "danger"},
      {"cloud fit", 8, std::nullopt, TarnAIRamFit::cloud, "8+ GB RAM", "textSecondary"},
      {"0 falls to the size", 0, 4'700'000'000, TarnAIRamFit::comfortable,
       TarnCreditsUIFormatter::formatBytes(4'700'000'000), "success"},
      {"nothing", std::nullopt, std::nullopt, TarnAIRamFit::cloud, std::nullopt, ""},
      {"a zero size", std::nullopt, 0, TarnAIRamFit::cloud, std::nullopt, ""},
      {"huge stays whole", 1e300, std::nullopt, TarnAIRamFit::exceeds, "1000000000000+ GB RAM", "danger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row r = row("ollama/m");
    r.minRamGb = c.minRam;
    r.localSizeBytes = c.size;
    r.ramFit = c.fit;
    const auto chip = Selection::memoryChip(r);
    ASSERT_EQ(chip.has_value(), c.text.has_value());
    if (chip) {
      EXPECT_EQ(chip->text, *c.text);
      EXPECT_EQ(chip->tint.token, c.token);
    }
  }
}

// Vision and reasoning share one chip. Reasoning, alone or with vision, takes the accent tint,
// while vision alone stays in the secondary text colour.
TEST_F(TarnAIModelSelectionTests, CapabilityChip) {
  const auto accent = TarnGlassTokens::accentViolet;
  struct Case {
    bool vision, reasoning;
    std::optional<std::string> en, tr;
    std::string token;
  };
  const std::vector<Case> cases = {
      {true, true, "Vision & Deep Thinking", "Görsel & Derin Düşünme", "accent"},
      {true, false, "Vision", "Görsel", "textSecondary"},
      {false, true, "Deep Thinking", "Derin Düşünme", "accent"},
      {false, false, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    Row r = row("openai/m");
    r.supportsVision = c.vision;
    r.supportsReasoning = c.reasoning;
    // Set in every case so that the last one shows that tool support alone gives no chip.
    r.supportsTools = true;
    const auto en = Selection::capabilityChip(r, TarnLanguage::en, accent);
    const auto tr = Selection::capabilityChip(r, TarnLanguage::tr, accent);
    ASSERT_EQ(en.has_value(), c.en.has_value());
    // Both languages have a text for the same cases, so one presence check covers the two.
    if (en) {
      EXPECT_EQ(en->text, *c.en);
      EXPECT_EQ(tr->text, *c.tr);
      EXPECT_EQ(en->tint.token, c.token);
    }
  }
}

}  // namespace
}  // namespace tarn
