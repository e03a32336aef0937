/*
 * Checks the AI configuration value, its provider type and the client error texts against literal
 * expectations. Two settings steer much of the wording: the language stored under
 * TarnLanguage::defaultsKey and the static distribution channel override, which the fixture's
 * use() sets together. The tests run from provider raw values and defaults, through display names,
 * to building a configuration, its JSON form and the error texts. Portal and gateway addresses are
 * read from TarnCreditsAccountManager at run time, so the expectations follow that class instead
 * of repeating a host.
 */
#include "TarnKit/Cloud/TarnAIConfig.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

// The channel override is static and outlives a fixture object, so this class has to put it back
// itself. The defaults_ store comes from the base class, which is why the base is set up first and
// torn down last.
class TarnAIConfigTests : public strevio::test::LocalizedTextTest {
 protected:
  // The variable is removed from the process environment, so a value exported by the calling shell
  // does not reach the code under test.
  void SetUp() override {
    LocalizedTextTest::SetUp();
    ::unsetenv("VEYRA_API_URL");
  }
  void TearDown() override {
    // An empty override ends the one set by use() or by the error text loop. Without it the last
    // channel of one test would still be in force when the next test of the same process starts.
    TarnDistributionChannel::setRuntimeOverride(std::nullopt);
    LocalizedTextTest::TearDown();
  }
  // Both settings are looked up when a text is asked for, not when a provider is built: the
  // display name rows hold providers made before this runs. Call it before asking for the text.
  void use(const char* language, TarnDistributionChannel channel) {
    defaults_->set(TarnLanguage::defaultsKey, language);
    TarnDistributionChannel::setRuntimeOverride(channel);
  }
};

// The raw values are also what the JSON form stores under "provider", so renaming one makes JSON
// written earlier undecodable. The index checks fix the order of allCases as well.
TEST_F(TarnAIConfigTests, ProvidersHaveTheirRawValuesDefaultsAndOrder) {
  // Stops the test on a wrong count, before allCases[2] is indexed.
  ASSERT_EQ(TarnAIProvider::allCases.size(), 3u);
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::allCases[0]).rawValue(), "ollamaLocal");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::allCases[1]).rawValue(), "openAI");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::allCases[2]).rawValue(), "veyraCredits");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::openAI).id(), "openAI");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::ollamaLocal).defaultModel(), "llama3.2");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::openAI).defaultModel(), "gpt-4o-mini");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::veyraCredits).defaultModel(), "veyra-auto");
  // The credits provider has no fixed endpoint here, because its address is derived from the
  // gateway URL; the test on missing endpoints covers it.
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::ollamaLocal).defaultEndpoint(), "http://127.0.0.1:11434/api/chat");
  EXPECT_EQ(TarnAIProvider(TarnAIProvider::openAI).defaultEndpoint(), "https://api.openai.com/v1/chat/completions");
  EXPECT_EQ(TarnAIProvider::fromRawValue("openAI"), TarnAIProvider(TarnAIProvider::openAI));
  // Raw values match exactly. Different case, a leading blank, a mere prefix and the empty text
  // all yield no provider rather than a fallback.
  for (const char* text : {"OpenAI", "openai", "", " openAI", "veyra"}) EXPECT_FALSE(TarnAIProvider::fromRawValue(text)) << text;
  // Needs std::hash and equality to agree on the type: if two providers compared equal, the set
  // would shrink to two.
  std::unordered_set<TarnAIProvider> set(TarnAIProvider::allCases.begin(), TarnAIProvider::allCases.end());
  EXPECT_EQ(set.size(), 3u);
}

// The credits name carries the portal host in parentheses on directWeb and googlePlay and leaves
// it out on appStore, in both languages.
TEST_F(TarnAIConfigTests, DisplayNamesFollowLanguageAndChannel) {
  const std::string portal = TarnCreditsAccountManager::defaultPortalHost();
  const struct {
    const char* language;
    TarnDistributionChannel channel;
    TarnAIProvider provider;
    std::string expected;
  } rows[] = {
      {"en", TarnDistributionChannel::directWeb, TarnAIProvider::ollamaLocal, "Local Ollama (100% Offline)"},
      {"tr", TarnDistributionChannel::directWeb, TarnAIProvider::ollamaLocal, "Yerel Ollama (%100 Çevrimdışı)"},
      {"en", TarnDistributionChannel::appStore, TarnAIProvider::openAI, "OpenAI-Compatible (BYO Key)"},
      {"tr", TarnDistributionChannel::appStore, TarnAIProvider::openAI, "OpenAI Uyumlu (Kendi Anahtarın)"},
      {"en", TarnDistributionChannel::appStore, TarnAIProvider::veyraCredits, "Veyra Credits"},
      {"tr", TarnDistributionChannel::appStore, TarnAIProvider::veyraCredits, "Veyra Kredisi"},
      {"en", TarnDistributionChannel::directWeb, TarnAIProvider::veyraCredits, "Veyra Credits (" + portal + ")"},
      {"en", TarnDistributionChannel::googlePlay, TarnAIProvider::veyraCredits, "Veyra Credits (" + portal + ")"},
      {"tr", TarnDistributionChannel::googlePlay, TarnAIProvider::veyraCredits, "Veyra Kredisi (" + portal + ")"},
  };
  for (const auto& row : rows) {
    // Both settings persist from the previous row, so each row sets the pair anew.
    use(row.language, row.channel);
    EXPECT_EQ(row.provider.displayName(), row.expected) << row.language << " " << row.provider.rawValue();
  }
}

// An absent argument and an empty one are different: nullopt asks for the provider's default,
// while an empty string is a given value and is kept.
TEST_F(TarnAIConfigTests, MissingEndpointAndModelTakeTheDefaultsGivenOnesStayVerbatim) {
  const TarnAIConfig credits = TarnAIConfig::make(TarnAIProvider::veyraCredits, std::nullopt, std::nullopt);
  EXPECT_EQ(credits.endpointURL, TarnCreditsAccountManager::defaultGatewayURL() + "/v1/ai/chat/completions");
  EXPECT_EQ(credits.model, "veyra-auto");
  // The stored gateway loses its surrounding blanks and its trailing slash before the path is
  // appended, so the result has no "//v1". The lookup happens during make(), hence the new value
  // shows in the next call.
  defaults_->set(TarnCreditsAccountManager::gatewayURLDefaultsKey, "  https://gw.example.test/  ");
  EXPECT_EQ(TarnAIConfig::make(TarnAIProvider::veyraCredits, std::nullopt, std::nullopt).endpointURL,
            "https://gw.example.test/v1/ai/chat/completions");
  const TarnAIConfig empty = TarnAIConfig::make(TarnAIProvider::openAI, std::string(), std::string());
  EXPECT_EQ(empty.endpointURL, "");
  EXPECT_EQ(empty.model, "");
  // Unlike the stored gateway URL, an endpoint or model passed in is not trimmed, and its trailing
  // slash stays.
  const TarnAIConfig blanks = TarnAIConfig::make(TarnAIProvider::ollamaLocal, std::string(" http://h/ "), std::string(" m "));
  EXPECT_EQ(blanks.endpointURL, " http://h/ ");
  EXPECT_EQ(blanks.model, " m ");
  EXPECT_NE(blanks, empty);
  // Equality goes by content: two configurations built separately from the same three values are
  // equal.
  EXPECT_EQ(blanks, TarnAIConfig::make(TarnAIProvider::ollamaLocal, std::string(" http://h/ "), std::string(" m ")));
}

TEST_F(TarnAIConfigTests, JsonIsStrictAboutEveryKey) {
  const TarnAIConfig config = TarnAIConfig::make(TarnAIProvider::openAI, std::string("https://a.test/v1"), std::string("m"));
  const nlohmann::json json = config.toJson();
  // Compares parsed values, not text, so the order of the keys does not matter.
  EXPECT_EQ(json, nlohmann::json::parse(R"({"provider":"openAI","endpointURL":"https://a.test/v1","model":"m"})"));
  EXPECT_EQ(TarnAIConfig::fromJson(json), config);
  // Each text breaks one rule: a missing model, a provider in the wrong case, a missing provider,
  // a number as endpoint, a null model, a number as provider, and an array at the top. The
  // defaults that make() supplies for nullopt are not used to fill gaps here.
  const char* failing[] = {
      R"({"provider":"openAI","endpointURL":"https://a.test/v1"})",
      R"({"provider":"OpenAI","endpointURL":"https://a.test/v1","model":"m"})",
      R"({"endpointURL":"https://a.test/v1","model":"m"})",
      R"({"provider":"openAI","endpointURL":5,"model":"m"})",
      R"({"provider":"openAI","endpointURL":"x","model":null})",
      R"({"provider":1,"endpointURL":"x","model":"m"})",
      R"(["openAI"])",
  };
  // The texts are well-formed JSON, so parse() succeeds and the expected exception has to come
  // from fromJson().
  for (const char* text : failing)
    EXPECT_THROW(TarnAIConfig::fromJson(nlohmann::json::parse(text)), platform::JsonDecodingError) << text;
  // Unknown keys are ignored. Empty strings are of the right type and so decode as they stand,
  // without turning into the local provider's defaults.
  EXPECT_EQ(TarnAIConfig::fromJson(nlohmann::json::parse(
                R"({"provider":"ollamaLocal","endpointURL":"","model":"","extra":true})")),
            TarnAIConfig::make(TarnAIProvider::ollamaLocal, std::string(), std::string()));
}

// The language is an argument of localizedDescription(), whereas the channel comes from the static
// override; the loop therefore sets just the channel for each row.
TEST_F(TarnAIConfigTests, ErrorTextsByChannelAndLanguage) {
  // Turkish texts link to other portal paths than English ones: /kredi instead of /en/credits, and
  // /kullanim instead of /en/usage. The appStore rows name no portal address.
  const std::string portal = TarnCreditsAccountManager::defaultPortalHost();
  const auto web = TarnDistributionChannel::directWeb;
  const auto store = TarnDistributionChannel::appStore;
  const auto play = TarnDistributionChannel::googlePlay;
  using E = TarnAIClientError;
  // An HTTP body is inserted untouched, so " slow down " gives two blanks after the colon and an
  // empty body leaves one at the end. The other details are trimmed and put in parentheses: "  low
  // " ends the text with " (low)", while " \n " adds nothing. An app name is trimmed too, and a
  // blank or absent one becomes "This app".
  const struct {
    E error;
    TarnDistributionChannel channel;
    std::string english;
    std::string turkish;
  } rows[] = {
      {E::invalidEndpoint(), web, "Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi."},
      {E::missingAPIKey(), store, "API key or Veyra credit token is required for this provider.",
       "Bu sağlayıcı için API anahtarı veya Veyra kredi jetonu gereklidir."},
      {E::emptyResponse(), web, "Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü."},
      {E::httpError(503, ""), web, "HTTP 503: ", "HTTP 503: "},
      {E::httpError(429, " slow down "), store, "HTTP 429:  slow down ", "HTTP 429:  slow down "},
      {E::insufficientCredits(std::string(" \n ")), store,
       "Insufficient Veyra Credits. Add credits in-app via the App Store, or switch to your own API key / local Ollama.",
       "Veyra Krediniz yetersiz. Uygulama içinden App Store ile kredi yükleyebilir veya kendi API anahtarınıza / yerel "
       "Ollama'ya geçebilirsiniz."},
      {E::insufficientCredits(std::string("  low  ")), web,
       "Insufficient Veyra Credits. Top up at " + portal + "/en/credits or switch to your own API key / local Ollama. (low)",
       "Veyra Krediniz yetersiz. " + portal +
           "/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz. (low)"},
      {E::insufficientCredits(std::nullopt), play,
       "Insufficient Veyra Credits. Top up at " + portal + "/en/credits or switch to your own API key / local Ollama.",
       "Veyra Krediniz yetersiz. " + portal +
           "/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz."},
      {E::appBudgetExceeded(std::string(" Lumen "), std::string("cap hit")), web,
       "Lumen reached its Veyra credit spending limit. Increase or remove the limit from the Credits menu or " + portal +
           "/en/usage, or switch to your own API key / local Ollama. (cap hit)",
       "Lumen için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden veya " + portal +
           "/kullanim sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz. "
           "(cap hit)"},
      {E::appBudgetExceeded(std::string("Lumen"), std::nullopt), store,
       "Lumen reached its Veyra credit spending limit. Increase or remove the limit from the Credits menu, or switch to "
       "your own API key / local Ollama.",
       "Lumen için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden limiti "
       "artırabilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz."},
      {E::appBudgetExceeded(std::string("   "), std::nullopt), store,
       "This app reached its Veyra credit spending limit. Increase or remove the limit from the Credits menu, or switch "
       "to your own API key / local Ollama.",
       "Bu uygulama için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden limiti "
       "artırabilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz."},
      {E::appBudgetExceeded(std::nullopt, std::string("d")), play,
       "This app reached its Veyra credit spending limit. Increase or remove the limit from the Credits menu or " +
           portal + "/en/usage, or switch to your own API key / local Ollama. (d)",
       "Bu uygulama için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden veya " +
           portal + "/kullanim sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya "
           "geçebilirsiniz. (d)"},
  };
  for (const auto& row : rows) {
    TarnDistributionChannel::setRuntimeOverride(row.channel);
    EXPECT_EQ(row.error.localizedDescription(TarnLanguage::en), row.english);
    EXPECT_EQ(row.error.localizedDescription(TarnLanguage::tr), row.turkish);
    // A language without a pack shows the English text.
    EXPECT_EQ(row.error.localizedDescription(TarnLanguage::de), row.english);
  }
  // errorDescription() takes no language and uses the stored one, so this check needs use() where
  // the loop did not.
  use("tr", store);
  EXPECT_EQ(E::emptyResponse().errorDescription(), "Sağlayıcı boş yanıt döndürdü.");
}

TEST_F(TarnAIConfigTests, ErrorsAreEqualByCaseAndPayload) {
  using E = TarnAIClientError;
  EXPECT_EQ(E::appBudgetExceeded(std::nullopt, std::nullopt), E::appBudgetExceeded(std::nullopt, std::nullopt));
  // An absent name and an empty one are unequal payloads, even though the rows above show the same
  // wording for an absent name and a blank one.
  EXPECT_FALSE(E::appBudgetExceeded(std::nullopt, std::nullopt) == E::appBudgetExceeded(std::string(), std::nullopt));
  EXPECT_FALSE(E::insufficientCredits(std::string("a")) == E::insufficientCredits(std::string("b")));
  EXPECT_FALSE(E::httpError(500, "x") == E::httpError(501, "x"));
  // Neither of these has a payload, so the case alone has to tell them apart.
  EXPECT_FALSE(E::missingAPIKey() == E::emptyResponse());
  EXPECT_EQ(E::httpError(404, ""), E::httpError(404, ""));
}

}  // namespace
}  // namespace tarn
