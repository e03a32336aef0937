/*
 * Drives a settings card through its laid-out view tree: a test fills the inherited fixture's
 * fields, builds a card, lays it out, finds nodes by identifier or text, then presses them or
 * calls the card directly. A tree is a snapshot of the card at layout time, so after a state
 * change the card is laid out again before new content is looked up. Results show up in the card's
 * UI state, in the fixture's config and counters, and in the calls recorded by the store and
 * catalog. Asynchronous steps are moved by hand: completeAll() delivers the pending answers and
 * drainMainQueue() lets the waiting task resume.
 */
#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "tests/TarnKit/UI/AISettingsCardTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using test::drainMainQueue;

// Adds tree lookups to the shared fixture. The two id collectors return identifiers in the order
// findAll yields them, so comparing with a whole vector checks order, missing entries and extra
// entries at once.
class TarnAIUnifiedSettingsCardTests : public test::AISettingsCardTest {
 protected:
  // Collects the top-level sections. The search for a second dot starts at index 5, just past
  // "card.", so "card.ownKey" is kept while "card.ownKey.header" is dropped as a part of a
  // section.
  static std::vector<std::string> sectionIds(const LayoutNode& root) {
    std::vector<std::string> ids;
    for (const LayoutNode* n : ViewQuery::findAll(root, [](const LayoutNode& node) {
           // rfind with position 0 can match at the start of the string and nowhere else, which
           // makes it a prefix test.
           return node.node->identifier.rfind("card.", 0) == 0 &&
                  node.node->identifier.find('.', 5) == std::string::npos;
         }))
      ids.push_back(n->node->identifier);
    return ids;
  }
  // Opens the own-key section and lays the card out.
  LayoutNode openOwnKey(TarnAIUnifiedSettingsCard& c) {
    // Toggling flips the flag, so an already open section would be closed without this check.
    if (!c.uiState().showOwnKeySection) c.toggleOwnKeySection();
    return layCard(c);
  }
  // Collects the provider tiles. The button test keeps out other nodes whose identifier begins
  // with the same prefix.
  static std::vector<std::string> tileIds(const LayoutNode& root) {
    std::vector<std::string> ids;
    for (const LayoutNode* n : ViewQuery::findAll(root, [](const LayoutNode& node) {
           return node.node->identifier.rfind("provider.", 0) == 0 && node.node->kind == ViewKind::button;
         }))
      ids.push_back(n->node->identifier);
    return ids;
  }
};

TEST_F(TarnAIUnifiedSettingsCardTests, TheFiveSectionsAreAlwaysPlacedInOrder) {
  const std::vector<std::string> order{"card.credits", "card.quickPicks", "card.allModels", "card.ownKey",
                                       "card.advanced"};
  // Every provider is tried both signed out and signed in, because neither may add, drop or move a
  // section.
  for (const TarnAIProvider provider : TarnAIProvider::allCases) {
    for (const bool signedInState : {false, true}) {
      SCOPED_TRACE(std::string(provider.rawValue()) + (signedInState ? " signed in" : " signed out"));
      config = TarnAIConfig::make(provider, std::nullopt, std::nullopt);
      // A default-constructed snapshot serves as the signed-out account.
      store->setSnapshot(signedInState ? signedIn() : TarnCreditsAccountSnapshot{});
      auto c = card();
      const LayoutNode root = layCard(*c);
      EXPECT_EQ(sectionIds(root), order);
      // Top to bottom, 12 points apart.
      double bottom = -1;
      for (const std::string& id : order) {
        const LayoutNode* section = byId(root, id);
        // ASSERT leaves the test on failure, which keeps the null pointer from being read below.
        ASSERT_NE(section, nullptr);
        // The start value -1 means no section has been measured yet, so the first one has no gap
        // to check. After that, a section ending at 100 must be followed by one starting at 112.
        if (bottom >= 0) {
          EXPECT_DOUBLE_EQ(section->frame.minY() - bottom, 12) << id;
        }
        bottom = section->frame.maxY();
      }
    }
  }
}

TEST_F(TarnAIUnifiedSettingsCardTests, AStateObjectStartsCollapsedAndEmptyAndSurvivesNewInputs) {
  auto c = card();
  const TarnAIUnifiedSettingsUIState& s = c->uiState();
  EXPECT_EQ(s.searchQuery, "");
  EXPECT_EQ(s.selectedCategory, TarnAIModelFilterCategory::all);
  EXPECT_TRUE(s.apiKeyInput.empty());
  EXPECT_FALSE(s.apiKeyFeedback.has_value());
  // The four flags are joined, so this fails if any one section or the budget editor starts open.
  EXPECT_FALSE(s.showBudgetEditor || s.showAllModels || s.showOwnKeySection || s.showAdvancedSettings);
  c->toggleAdvancedSettings();
  c->setSearchQuery("gpt");
  // The address is kept, not a copy: setInputs() has to leave the same state object in place, so
  // that open sections and typed text outlive a new set of inputs.
  const TarnAIUnifiedSettingsUIState* before = &c->uiState();
  // Set before inputs() is called, since the new inputs are expected to carry the flag.
  hasSavedKey = true;
  c->setInputs(inputs());
  EXPECT_EQ(&c->uiState(), before);
  EXPECT_TRUE(c->uiState().showAdvancedSettings);
  EXPECT_EQ(c->uiState().searchQuery, "gpt");
  EXPECT_TRUE(c->inputs().hasSavedAPIKey);
  // A card placed anew starts again.
  auto fresh = card();
  // UI state belongs to one card, so opening the advanced section in the first card does not show
  // in this one.
  EXPECT_FALSE(fresh->uiState().showAdvancedSettings);
}

TEST_F(TarnAIUnifiedSettingsCardTests, DisclosureCardsCollapsedShowOnlyTheirHeader) {
  auto c = card();
  LayoutNode root = layCard(*c);
  for (const char* id : {"card.allModels", "card.ownKey", "card.advanced"}) {
    SCOPED_TRACE(id);
    const LayoutNode* section = byId(root, id);
    ASSERT_NE(section, nullptr);
    EXPECT_NE(ViewQuery::findSymbol(*section, "chevron.right"), nullptr);
    EXPECT_EQ(ViewQuery::findSymbol(*section, "chevron.down"), nullptr);
    EXPECT_EQ(ViewQuery::findSymbol(*section, "chevron.right")->node->colorToken, "textSecondary");
    // One button, the header; its title in the secondary colour.
    const auto buttons =
        ViewQuery::findAll(*section, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; });
    // A collapsed section leaves its content out of the tree altogether, so the header is the
    // single button to be found. The size is asserted first because buttons[0] is read next.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->node->identifier, std::string(id) + ".header");
    const auto secondaryTexts = ViewQuery::findAll(*buttons[0], [](const LayoutNode& n) {
      return n.node->kind == ViewKind::text && n.node->colorToken == "textSecondary";
    });
    EXPECT_EQ(secondaryTexts.size(), 1u);
  }
  EXPECT_NE(ViewQuery::findText(root, "Use my own API key / provider (Optional)"), nullptr);
  EXPECT_NE(ViewQuery::findText(root, "Advanced settings (Catalog sync & manual endpoint)"), nullptr);

  // The press changes the card's state, while this tree still shows the section closed. The layout
  // below produces the open version, and nodes must be looked up again in it because the old tree
  // is replaced.
  press(root, byId(root, "card.ownKey.header"));
  EXPECT_TRUE(c->uiState().showOwnKeySection);
  root = layCard(*c);
  const LayoutNode* ownKey = byId(root, "card.ownKey");
  EXPECT_NE(ViewQuery::findSymbol(*ownKey, "chevron.down"), nullptr);
  EXPECT_NE(byId(*ownKey, "key.tiles"), nullptr);
  const LayoutNode* title = ViewQuery::findText(*ownKey, "Use my own API key / provider (Optional)");
  EXPECT_EQ(title->node->colorToken, "textPrimary");
  press(root, byId(root, "card.ownKey.header"));
  EXPECT_FALSE(c->uiState().showOwnKeySection);
  // The tree here is a temporary that ends with the statement, so the returned pointer is compared
  // with null and never followed.
  EXPECT_EQ(byId(layCard(*c), "key.tiles"), nullptr);
}

TEST_F(TarnAIUnifiedSettingsCardTests, ProviderTilesInOrderWithTitlesSubtitlesAndIcons) {
  struct Case {
    TarnDistributionChannel channel;
    std::string creditsSubtitle;
  };
  // The credits subtitle is the one tile text that depends on the distribution channel: a fixed
  // phrase for the App Store, the portal host for the other two. The host is taken from the
  // account manager, so the test follows it if it changes.
  for (const Case& channelCase :
       std::vector<Case>{{TarnDistributionChannel::appStore, "Shared Cloud Wallet"},
                         {TarnDistributionChannel::directWeb, TarnCreditsAccountManager::defaultPortalHost()},
                         {TarnDistributionChannel::googlePlay, TarnCreditsAccountManager::defaultPortalHost()}}) {
    store->update([&](auto& s) { s.distributionChannel = channelCase.channel; });
    auto c = card();
    const LayoutNode root = openOwnKey(*c);
    // Comparing the full list also fails on a fourth tile or a changed order, which the lookups by
    // id below would miss.
    EXPECT_EQ(tileIds(root),
              (std::vector<std::string>{"provider.veyraCredits", "provider.openAI", "provider.ollamaLocal"}));
    struct Tile {
      const char* id;
      std::string title, subtitle, icon;
    };
    for (const Tile& tile :
         std::vector<Tile>{{"provider.veyraCredits", "Veyra Credits", channelCase.creditsSubtitle, "sparkles"},
                           {"provider.openAI", "Own API Key", "OpenAI / Compatible", "key.fill"},
                           {"provider.ollamaLocal", "Local Ollama", "Free · Offline", "desktopcomputer"}}) {
      SCOPED_TRACE(tile.id);
      const LayoutNode* node = byId(root, tile.id);
      ASSERT_NE(node, nullptr);
      EXPECT_NE(ViewQuery::findText(*node, tile.title), nullptr);
      EXPECT_NE(ViewQuery::findText(*node, tile.subtitle), nullptr);
      EXPECT_NE(ViewQuery::findSymbol(*node, tile.icon), nullptr);
    }
  }
  // The Turkish credits subtitle off the App Store is the same host name.
  store->update([](auto& s) { s.distributionChannel = TarnDistributionChannel::directWeb; });
  // The language is passed to the card itself. Titles are translated, while the host name stays as
  // it is.
  auto turkish = card(TarnLanguage::tr);
  const LayoutNode tr = openOwnKey(*turkish);
  EXPECT_NE(ViewQuery::findText(*byId(tr, "provider.veyraCredits"), TarnCreditsAccountManager::defaultPortalHost()),
            nullptr);
  EXPECT_NE(ViewQuery::findText(tr, "Veyra Kredisi"), nullptr);
  EXPECT_NE(ViewQuery::findText(tr, "Yerel Ollama"), nullptr);
}

TEST_F(TarnAIUnifiedSettingsCardTests, TheSelectedTileIsMarkedAndTheTilesShareTheRowEqually) {
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  auto c = card();
  const LayoutNode root = openOwnKey(*c);
  const LayoutNode* selected = byId(root, "provider.openAI");
  const LayoutNode* other = byId(root, "provider.ollamaLocal");
  ASSERT_NE(selected, nullptr);
  ASSERT_NE(other, nullptr);
  // Selection shows in two ways, an accent-coloured icon and an added check mark. The unselected
  // tile must have neither.
  EXPECT_EQ(ViewQuery::findSymbol(*selected, "key.fill")->node->colorToken, "accent");
  EXPECT_NE(ViewQuery::findSymbol(*selected, "checkmark.circle.fill"), nullptr);
  EXPECT_EQ(ViewQuery::findSymbol(*other, "desktopcomputer")->node->colorToken, "textSecondary");
  EXPECT_EQ(ViewQuery::findSymbol(*other, "checkmark.circle.fill"), nullptr);
  const LayoutNode* first = byId(root, "provider.veyraCredits");
  // Half a point of tolerance allows for widths that do not divide evenly by three: 384 points
  // give 128 each, 385 give 128.33.
  EXPECT_NEAR(first->frame.width(), selected->frame.width(), 0.5);
  EXPECT_NEAR(selected->frame.width(), other->frame.width(), 0.5);
  EXPECT_NEAR(selected->frame.minX() - first->frame.maxX(), 8, 0.5);
}

TEST_F(TarnAIUnifiedSettingsCardTests, TilesAndDisclosureHeadersTakeClicksAcrossTheirWholeShape) {
  auto c = card();
  LayoutNode root = layCard(*c);
  // The far end of the header row, well past the title, still toggles the section.
  const LayoutNode* header = byId(root, "card.ownKey.header");
  ASSERT_NE(header, nullptr);
  // tap() takes a point instead of a node, so this checks which area reacts to a click. The point
  // lies 4 points inside the right edge at half height.
  EXPECT_TRUE(ViewInteraction(root).tap({header->frame.maxX() - 4, header->frame.midY()}));
  EXPECT_TRUE(c->uiState().showOwnKeySection);
  // The tiles exist in the tree only once the section is open, so the card is laid out again
  // before one is looked up.
  root = layCard(*c);
  // A tile's empty corner selects its provider.
  const LayoutNode* tile = byId(root, "provider.ollamaLocal");
  ASSERT_NE(tile, nullptr);
  // Six points in from the top right corner, away from the tile's centre.
  EXPECT_TRUE(ViewInteraction(root).tap({tile->frame.maxX() - 6, tile->frame.minY() + 6}));
  EXPECT_EQ(config.provider, TarnAIProvider::ollamaLocal);
}

TEST_F(TarnAIUnifiedSettingsCardTests, ATileWritesItsProviderDefaultsEvenWhenAlreadySelected) {
  auto c = card();
  // The provider is already the one to be pressed, but endpoint and model differ from its
  // defaults. That makes the write visible even though the provider does not change.
  config = {TarnAIProvider::ollamaLocal, "http://127.0.0.1:9999/custom", "mistral"};
  // Feedback is put straight into the state, without a save, to see that choosing a tile removes
  // it.
  c->uiState().apiKeyFeedback = TarnAIUnifiedSettingsUIState::KeyFeedback{"API key saved."};
  c->setSearchQuery("qwen");
  c->toggleAllModels();
  LayoutNode root = openOwnKey(*c);
  press(root, byId(root, "provider.ollamaLocal"));
  EXPECT_EQ(config.provider, TarnAIProvider::ollamaLocal);
  EXPECT_EQ(config.endpointURL, "http://127.0.0.1:11434/api/chat");
  EXPECT_EQ(config.model, "llama3.2");
  // Provider, endpoint and model arrive in a single write, so no half-changed configuration is
  // passed on between them.
  EXPECT_EQ(configWrites, 1);
  EXPECT_FALSE(c->uiState().apiKeyFeedback.has_value());
  // No local models have been discovered at this point, so the filter falls to the local category.
  // With one discovered model, the same press selects the installed category instead.
  EXPECT_EQ(c->uiState().selectedCategory, TarnAIModelFilterCategory::local);
  // Search, input and open sections keep their values.
  EXPECT_EQ(c->uiState().searchQuery, "qwen");
  EXPECT_TRUE(c->uiState().showAllModels);
  EXPECT_TRUE(c->uiState().showOwnKeySection);

  catalog->update([&](auto& s) { s.discoveredLocalModels = {discovered("ollama", "qwen3:8b")}; });
  root = layCard(*c);
  // Pressing the tile again, with the provider unchanged, must still work out the category anew
  // from the current catalog.
  press(root, byId(root, "provider.ollamaLocal"));
  EXPECT_EQ(c->uiState().selectedCategory, TarnAIModelFilterCategory::installed);

  root = layCard(*c);
  press(root, byId(root, "provider.veyraCredits"));
  EXPECT_EQ(config.provider, TarnAIProvider::veyraCredits);
  EXPECT_EQ(config.endpointURL, TarnAIProvider(TarnAIProvider::veyraCredits).defaultEndpoint());
  EXPECT_EQ(config.model, "veyra-auto");
  EXPECT_EQ(c->uiState().selectedCategory, TarnAIModelFilterCategory::veyra);
  root = layCard(*c);
  press(root, byId(root, "provider.openAI"));
  EXPECT_EQ(config.model, "gpt-4o-mini");
  EXPECT_EQ(c->uiState().selectedCategory, TarnAIModelFilterCategory::cloud);
}

TEST_F(TarnAIUnifiedSettingsCardTests, WhatShowsBelowTheTilesFollowsTheProvider) {
  // One row per situation. The three hint fields are filled together or left empty together, which
  // the checks below rely on. The key block and the credits hint exclude each other, and local
  // Ollama shows neither.
  struct Case {
    TarnAIProvider provider;
    bool signedInState;
    bool keyBlock;
    std::optional<std::string> hintSymbol, hintToken, hintText;
  };
  const std::vector<Case> cases = {
      {TarnAIProvider::openAI, false, true, std::nullopt, std::nullopt, std::nullopt},
      {TarnAIProvider::ollamaLocal, true, false, std::nullopt, std::nullopt, std::nullopt},
      {TarnAIProvider::veyraCredits, true, false, "checkmark.seal.fill", "success",
       "Connected automatically with your Veyra account."},
      {TarnAIProvider::veyraCredits, false, false, "info.circle", "accent",
       "Sign in to Veyra above — no separate API key needed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.provider.rawValue()));
    config = TarnAIConfig::make(c.provider, std::nullopt, std::nullopt);
    store->setSnapshot(c.signedInState ? signedIn() : TarnCreditsAccountSnapshot{});
    auto view = card();
    const LayoutNode root = openOwnKey(*view);
    const LayoutNode* ownKey = byId(root, "card.ownKey");
    EXPECT_EQ(byId(*ownKey, "key.block") != nullptr, c.keyBlock);
    EXPECT_EQ(byId(*ownKey, "key.field") != nullptr, c.keyBlock);
    // The divider comes with the key block: one when the block shows, none in the rest of the
    // section otherwise.
    EXPECT_EQ(ViewQuery::findAll(*ownKey, [](const LayoutNode& n) { return n.node->kind == ViewKind::divider; }).size(),
              c.keyBlock ? 1u : 0u);
    const LayoutNode* hint = byId(*ownKey, "key.creditsHint");
    // Presence must match the table exactly. Past this line a non-null hint means the row has its
    // hint values, so reading the optionals is valid.
    ASSERT_EQ(hint != nullptr, c.hintSymbol.has_value());
    if (hint) {
      const LayoutNode* symbol = ViewQuery::findSymbol(*hint, *c.hintSymbol);
      ASSERT_NE(symbol, nullptr);
      EXPECT_EQ(symbol->node->colorToken, *c.hintToken);
      EXPECT_NE(ViewQuery::findText(*hint, *c.hintText), nullptr);
    }
  }
}

TEST_F(TarnAIUnifiedSettingsCardTests, TheConnectButtonShowsOnlyWithItsCallback) {
  auto without = card();
  LayoutNode root = openOwnKey(*without);
  EXPECT_EQ(byId(root, "key.connectArventa"), nullptr);
  // The explanatory text does not depend on the callback and shows without the button.
  EXPECT_NE(ViewQuery::findText(root, "Choose whether to use Veyra Credits, your own API key, or local Ollama."),
            nullptr);
  // Has to be set before card() is called, because the callback is part of what the new card
  // receives.
  withArventa = true;
  auto with = card();
  root = openOwnKey(*with);
  const LayoutNode* connect = byId(root, "key.connectArventa");
  ASSERT_NE(connect, nullptr);
  EXPECT_NE(ViewQuery::findSymbol(*connect, "bolt.fill"), nullptr);
  EXPECT_NE(ViewQuery::findText(*connect, "Connect Arventa"), nullptr);
  press(root, connect);
  EXPECT_EQ(arventaConnects, 1);
}

TEST_F(TarnAIUnifiedSettingsCardTests, TheKeyFieldIsSecureAndItsTextNeverReachesTheTreeOrADump) {
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  auto c = card();
  const std::string typed = "sk-fixture-0123456789abcdef";
  // Typed before the layout, so the tree is built while the state really holds the text that must
  // not appear in it.
  c->setAPIKeyInput(typed);
  const LayoutNode root = openOwnKey(*c);
  const LayoutNode* field = ViewQuery::find(*byId(root, "key.field"),
                                            [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->node->secure);
  EXPECT_TRUE(field->node->plainField);
  EXPECT_EQ(field->node->placeholder, "sk-…");
  // The field reads the input through its binding only.
  EXPECT_TRUE(field->node->binding.value() == typed);
  const std::string dump = ViewQuery::dump(root);
  EXPECT_TRUE(dump.find(typed) == std::string::npos);
  // Proves that the dump did reach the field, so the missing text above means it was withheld and
  // not that the field was skipped.
  EXPECT_TRUE(dump.find("SecureField") != std::string::npos);
  const auto texts = ViewQuery::texts(root);
  // Looks for a fragment of the typed key, so a partly masked text containing it fails too.
  EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find("fixture-0123") != std::string::npos; }));
  // Typing goes through the binding into the state.
  field->node->binding.set("sk-other");
  // The binding writes to the live card state, so the change is visible without another layout.
  EXPECT_TRUE(c->uiState().apiKeyInput == "sk-other");
}

TEST_F(TarnAIUnifiedSettingsCardTests, SavingTheKeyPassesItTrimmedEmptiesTheFieldAndSaysSo) {
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  auto c = card();
  LayoutNode root = openOwnKey(*c);
  EXPECT_FALSE(isEnabled(byId(root, "key.save")));
  // Not empty, but nothing is left after trimming, so the button must stay disabled.
  c->setAPIKeyInput("   \n\t ");
  root = layCard(*c);
  EXPECT_FALSE(isEnabled(byId(root, "key.save")));
  // Calls the method directly, past the disabled button. It has to refuse blank input by itself:
  // no key is passed on and no feedback appears.
  c->saveAPIKey();
  EXPECT_TRUE(savedKeys.empty());
  EXPECT_FALSE(c->uiState().apiKeyFeedback.has_value());

  c->setAPIKeyInput("  sk-fixture-key \n");
  root = layCard(*c);
  EXPECT_TRUE(isEnabled(byId(root, "key.save")));
  press(root, byId(root, "key.save"));
  // The callback receives "sk-fixture-key" from the typed "  sk-fixture-key \n": the outer spaces
  // and the line break are gone. The count is asserted before the first entry is read.
  ASSERT_EQ(savedKeys.size(), 1u);
  EXPECT_TRUE(savedKeys[0] == "sk-fixture-key");
  // A successful save empties the input, so the key does not stay in the UI state.
  EXPECT_TRUE(c->uiState().apiKeyInput.empty());
  root = layCard(*c);
  const LayoutNode* feedback = byId(root, "key.feedback");
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->node->text, "API key saved.");
  EXPECT_EQ(feedback->node->colorToken, "success");
  // Typing does not remove the line.
  c->setAPIKeyInput("s");
  EXPECT_NE(byId(layCard(*c), "key.feedback"), nullptr);
}

TEST_F(TarnAIUnifiedSettingsCardTests, AFailedSaveKeepsTheInputAndShowsNoSavedText) {
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  saveSucceeds = false;
  auto c = card();
  c->setAPIKeyInput(" sk-fixture-key ");
  LayoutNode root = openOwnKey(*c);
  press(root, byId(root, "key.save"));
  // The callback is reached once even though it reports failure, so the failure text below comes
  // from its result and not from a refused input.
  EXPECT_EQ(savedKeys.size(), 1u);
  // The input keeps its outer spaces. Trimming applies to the value passed on, not to the field,
  // and the user can try again without typing the key anew.
  EXPECT_TRUE(c->uiState().apiKeyInput == " sk-fixture-key ");
  root = layCard(*c);
  EXPECT_EQ(ViewQuery::findText(root, "API key saved."), nullptr);
  const LayoutNode* feedback = byId(root, "key.feedback");
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->node->text, "The API key could not be saved.");
  EXPECT_EQ(feedback->node->colorToken, "danger");
  EXPECT_TRUE(isEnabled(byId(root, "key.save")));
}

TEST_F(TarnAIUnifiedSettingsCardTests, ClearingTheKeyReportsItsOutcome) {
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  // The first three flags are inputs, the rest is what must show. The clear button needs both a
  // saved key and a clear callback, so the first two rows each lack one of them and expect no
  // button.
  struct Case {
    bool hasSaved, withClearCallback, succeeds;
    bool clearShown;
    std::optional<std::string> feedback;
    std::string token;
  };
  const std::vector<Case> cases = {
      {false, true, true, false, std::nullopt, ""},
      {true, false, true, false, std::nullopt, ""},
      {true, true, true, true, "API key removed.", "success"},
      {true, true, false, true, "The API key could not be removed.", "danger"},
  };
  for (const Case& k : cases) {
    // The trace shows the three flags as digits: "110" is a saved key with a callback that fails.
    SCOPED_TRACE(std::to_string(k.hasSaved) + std::to_string(k.withClearCallback) + std::to_string(k.succeeds));
    hasSavedKey = k.hasSaved;
    withClear = k.withClearCallback;
    clearSucceeds = k.succeeds;
    // The fixture lives through the whole loop, so the counter starts again for each row.
    clears = 0;
    auto c = card();
    c->setAPIKeyInput("sk-half-typed");
    LayoutNode root = openOwnKey(*c);
    // The badge and the saved-key placeholder follow the application's flag alone.
    EXPECT_EQ(byId(root, "key.savedBadge") != nullptr, k.hasSaved);
    const LayoutNode* field = ViewQuery::find(*byId(root, "key.field"),
                                              [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
    EXPECT_EQ(field->node->placeholder,
              k.hasSaved ? "Saved in Keychain — enter a new key to replace…" : std::string("sk-…"));
    const LayoutNode* clear = byId(root, "key.clear");
    ASSERT_EQ(clear != nullptr, k.clearShown);
    // Rows without a button end here. Their expected feedback is empty, so it must not be read
    // further down.
    if (!clear) continue;
    press(root, clear);
    EXPECT_EQ(clears, 1);
    // A successful clear also discards half-typed input, while a failed one leaves it in the
    // field.
    EXPECT_EQ(c->uiState().apiKeyInput.empty(), k.succeeds);
    root = layCard(*c);
    const LayoutNode* feedback = byId(root, "key.feedback");
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->node->text, *k.feedback);
    EXPECT_EQ(feedback->node->colorToken, k.token);
  }
  hasSavedKey = true;
  auto c = card();
  const LayoutNode root = openOwnKey(*c);
  EXPECT_NE(ViewQuery::findSymbol(*byId(root, "key.savedBadge"), "checkmark.shield.fill"), nullptr);
  EXPECT_NE(ViewQuery::findText(root, "Saved securely"), nullptr);
}

TEST_F(TarnAIUnifiedSettingsCardTests, FeedbackKeepsTheLanguageItWasResolvedIn) {
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  // No language is given, so this card follows the shared current language, which the test changes
  // below.
  auto c = card(std::nullopt);
  c->setAPIKeyInput("sk-fixture-key");
  c->saveAPIKey();
  TarnLanguage::setCurrent(TarnLanguage::tr);
  // The language change reaches the card through the main queue, so it must be drained before the
  // layout.
  drainMainQueue();
  const LayoutNode root = openOwnKey(*c);
  // Feedback is stored as finished text and not translated again, so the English line stands next
  // to a save button that is already Turkish.
  EXPECT_EQ(byId(root, "key.feedback")->node->text, "API key saved.");
  EXPECT_NE(ViewQuery::findText(root, "Kaydet"), nullptr);
  // The first save emptied the input. Without typing again, the second save would do nothing and
  // the old feedback would remain.
  c->setAPIKeyInput("sk-fixture-key");
  c->saveAPIKey();
  EXPECT_EQ(c->uiState().apiKeyFeedback->text, "API anahtarı kaydedildi.");
}

TEST_F(TarnAIUnifiedSettingsCardTests, TheAppearanceTaskRefreshesTheAccountThenTheCatalog) {
  auto c = card();
  const LayoutNode root = layCard(*c);
  ASSERT_TRUE(root.node->onAppear);
  root.node->onAppear();
  // onAppear only starts the task; draining the queue runs it up to the account refresh, where it
  // waits for an answer.
  drainMainQueue();
  ASSERT_EQ(store->operations(), (std::vector<CreditsOp>{CreditsOp::refreshIfStale}));
  EXPECT_EQ(store->last(CreditsOp::refreshIfStale)->maxAgeSeconds, 300);
  // Strictly one after the other.
  EXPECT_TRUE(catalog->calls().empty());
  // Answers the account refresh. The task resumes with the next drain and only then asks the
  // catalog, without forcing a sync but with local discovery on.
  store->completeAll();
  drainMainQueue();
  ASSERT_EQ(catalog->calls().size(), 1u);
  EXPECT_FALSE(catalog->calls()[0].force);
  EXPECT_TRUE(catalog->calls()[0].discoverLocal);
  // The catalog has not answered yet, so the run still counts as active.
  EXPECT_TRUE(c->isAppearanceRunning());
  catalog->completeAll();
  drainMainQueue();
  EXPECT_FALSE(c->isAppearanceRunning());
  // Each appearance runs it again.
  root.node->onAppear();
  drainMainQueue();
  EXPECT_EQ(store->count(CreditsOp::refreshIfStale), 2u);
  // Answers the second run as well, so no task is left waiting when the test ends.
  store->completeAll();
  drainMainQueue();
  catalog->completeAll();
  drainMainQueue();
}

TEST_F(TarnAIUnifiedSettingsCardTests, LeavingTheScreenMidwayCancelsTheAppearanceTask) {
  auto c = card();
  const LayoutNode root = layCard(*c);
  root.node->onAppear();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::refreshIfStale), 1u);
  ASSERT_TRUE(root.node->onDisappear);
  root.node->onDisappear();
  // The answer arrives after the cancellation. It must not carry the task on to the catalog.
  store->completeAll();
  drainMainQueue();
  EXPECT_TRUE(catalog->calls().empty());
  EXPECT_FALSE(c->isAppearanceRunning());

  // Cancelled during the catalog step: the task ends there.
  c->appear();
  drainMainQueue();
  store->completeAll();
  drainMainQueue();
  // This is the first catalog call of the test, since the run cancelled above never got that far.
  ASSERT_EQ(catalog->calls().size(), 1u);
  c->disappear();
  drainMainQueue();
  // The run ends on cancellation without waiting for the catalog, whose answer is delivered
  // afterwards and must have no effect.
  EXPECT_FALSE(c->isAppearanceRunning());
  catalog->completeAll();
  drainMainQueue();

  // A card that goes away takes its task with it.
  c->appear();
  drainMainQueue();
  // The card is destroyed while the account refresh is still pending. The answer that follows
  // finds no task to resume, so the catalog count stays at 1.
  c.reset();
  store->completeAll();
  drainMainQueue();
  EXPECT_EQ(catalog->calls().size(), 1u);
}

TEST_F(TarnAIUnifiedSettingsCardTests, LeavingAfterTheAccountStepEndedStopsBeforeTheCatalogStep) {
  auto c = card();
  c->appear();
  drainMainQueue();
  ASSERT_EQ(store->count(CreditsOp::refreshIfStale), 1u);
  // The account step has its result, but the task has not resumed yet when the card leaves.
  store->completeAll();
  // There is deliberately no drain between the answer and this call: the result is ready, but the
  // task's continuation is still queued. Cancellation therefore has to be checked after the
  // account step resumes, not just while it waits. A drain here would let the catalog call happen
  // first.
  c->disappear();
  drainMainQueue();
  EXPECT_TRUE(catalog->calls().empty());
  EXPECT_FALSE(c->isAppearanceRunning());
}

TEST_F(TarnAIUnifiedSettingsCardTests, TheTopUpSheetShowsWhileTheStoreAsksAndClosingLowersTheFlag) {
  auto c = card(TarnLanguage::tr);
  LayoutNode root = layCard(*c);
  EXPECT_TRUE(ViewInteraction(root).presentations().empty());
  store->update([](auto& s) { s.showAppleCreditTopUpSheet = true; });
  root = layCard(*c);
  // The sheet is driven by the store's flag, so it appears in a new layout once the flag is
  // raised, with no call on the card.
  auto shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, Presentation::Kind::sheet);
  EXPECT_EQ(shown[0].content->text, "Top-up sheet tr");
  ASSERT_TRUE(lastRequest);
  EXPECT_EQ(lastRequest->creditsStore, store);
  EXPECT_EQ(lastRequest->accentColor, accent);
  EXPECT_EQ(sheetsMade, 1);
  root = layCard(*c);
  // The returned list is not needed. Asking again while the flag is still up must reuse the
  // existing sheet, which the unchanged count confirms.
  ViewInteraction(root).presentations();
  EXPECT_EQ(sheetsMade, 1);
  EXPECT_TRUE(c->isTopUpSheetShowing());

  lastRequest->onClose();
  // Closing goes through the store: the card asks it to lower the flag, and the sheet is gone from
  // the next layout.
  EXPECT_EQ(store->last(CreditsOp::setShowAppleCreditTopUpSheet)->flag, false);
  root = layCard(*c);
  EXPECT_TRUE(ViewInteraction(root).presentations().empty());
  EXPECT_FALSE(c->isTopUpSheetShowing());

  store->update([](auto& s) { s.showAppleCreditTopUpSheet = true; });
  root = layCard(*c);
  shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  // Closing dropped the first sheet, so raising the flag again makes a second one.
  EXPECT_EQ(sheetsMade, 2);
  // Dismissing from the presentation side must lower the flag just as the sheet's own close
  // callback does.
  shown[0].dismiss();
  EXPECT_EQ(store->last(CreditsOp::setShowAppleCreditTopUpSheet)->flag, false);
}

TEST_F(TarnAIUnifiedSettingsCardTests, StoreChangesAskTheHostToBuildAgain) {
  auto c = card();
  int builds = 0;
  c->setOnChange([&] { ++builds; });
  store->update([](auto& s) { s.isRefreshing = true; });
  catalog->update([](auto& s) { s.isSyncing = true; });
  c->toggleAllModels();
  // One build request each for the store change, the catalog change and the card's own toggle. The
  // callback was set before the first of them, so it agrees with changeCount().
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(c->changeCount(), 3);
  c.reset();
  // Destroying the card must remove its observers, or later store and catalog changes would call
  // into a card that no longer exists.
  EXPECT_EQ(store->observerCount(), 0u);
  EXPECT_EQ(catalog->observerCount(), 0u);
}

TEST_F(TarnAIUnifiedSettingsCardTests, TheWholeCardFollowsOneSharedLanguage) {
  // The shared language is changed and delivered before the card is built, and the card gets no
  // language of its own.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  drainMainQueue();
  store->setSnapshot(signedIn());
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  hasSavedKey = true;
  withArventa = true;
  catalog->update([&](TarnModelCatalogSnapshot& s) {
    s.document.catalogVersion = "v9";
    s.document.models = {model("openai/gpt-5-mini", "openai")};
  });
  auto c = card(std::nullopt);
  // Collapsed sections have no content in the tree, so every one is opened before the texts are
  // searched.
  c->toggleOwnKeySection();
  c->toggleAllModels();
  c->toggleAdvancedSettings();
  c->toggleBudgetEditor();
  LayoutNode root = layCard(*c);
  EXPECT_EQ(c->viewLanguage(), TarnLanguage::tr);
  for (const char* text : {"1. Veyra Hesabı (En Kolay Yol)",
                           "Kredi Yükle ↗",
                           "Harcama Özeti ↗",
                           "Çıkış",
                           "Harcama limiti ve düşük bakiye uyarısı",
                           "2. Hızlı Model Seçimi",
                           "Otomatik",
                           "Kendi API anahtarımı kullanmak istiyorum (İsteğe bağlı)",
                           "Arventa Bağla",
                           "Kendi Anahtarım",
                           "API Anahtarı (macOS Keychain)",
                           "Güvenle kayıtlı",
                           "Kaydet",
                           "Temizle",
                           "Gelişmiş ayarlar (Katalog güncelleme ve özel uç nokta)",
                           "Model Listesini Güncelle",
                           "Manuel Uç Nokta & Model Ayarı",
                           "Uç Nokta",
                           "Model Kimliği",
                           "Akıllı · Ekonomik"}) {
    EXPECT_NE(ViewQuery::findText(root, text), nullptr) << text;
  }
  // The number comes from the card's own rows, so the test does not depend on how many models the
  // list holds.
  EXPECT_NE(ViewQuery::findText(root, "Tüm modelleri gör ve ara (" + std::to_string(c->rows().size()) + " model)"),
            nullptr);
  // Turkish groups thousands with a dot, so this reads as 1250.
  EXPECT_EQ(byId(root, "credits.balance")->node->text, "1.250 kr");
  ASSERT_NE(c->budgetEditor(), nullptr);
  EXPECT_EQ(c->budgetEditor()->language(), TarnLanguage::tr);
  // The sheet opens in the same language.
  store->update([](auto& s) { s.showAppleCreditTopUpSheet = true; });
  root = layCard(*c);
  auto shown = ViewInteraction(root).presentations();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].content->text, "Top-up sheet tr");
  // Lowers the flag again, so no sheet is open when the language changes below.
  lastRequest->onClose();

  // Saved feedback stays in the language it was resolved in; everything else follows a change.
  c->setAPIKeyInput("sk-fixture-key");
  c->saveAPIKey();
  TarnLanguage::setCurrent(TarnLanguage::en);
  drainMainQueue();
  root = layCard(*c);
  EXPECT_EQ(c->viewLanguage(), TarnLanguage::en);
  EXPECT_NE(ViewQuery::findText(root, "1. Veyra Account (Easiest Way)"), nullptr);
  EXPECT_NE(ViewQuery::findText(root, "Smart · Economical"), nullptr);
  EXPECT_EQ(byId(root, "key.feedback")->node->text, "API anahtarı kaydedildi.");
  // The budget editor stayed open through the change and must switch as well, without being closed
  // and reopened.
  EXPECT_EQ(c->budgetEditor()->language(), TarnLanguage::en);
}

}  // namespace
}  // namespace tarn
