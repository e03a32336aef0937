// The credits, model-picking and advanced sections of the AI settings card.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/UI/TarnAIUnifiedSettingsCard.h"
#include "tests/TarnKit/UI/AISettingsCardTesting.h"

namespace tarn {
namespace {

using namespace platform::ui;
using test::CreditsOp;
using test::drainMainQueue;

// Each test puts state into the store, the catalog or the configuration, lays the card out and
// looks nodes up by identifier. A layout is a picture of one moment: it does not follow later
// changes, so tests lay out again after each one. Assigning a new layout to root also replaces the
// old tree, and node pointers taken from it must be looked up again.
class TarnAISettingsCardSectionsTests : public test::AISettingsCardTest {
 protected:
  // Reports a missing section under its identifier, which the line of the failure alone would not
  // tell.
  const LayoutNode* section(const LayoutNode& root, std::string_view id) {
    const LayoutNode* node = byId(root, id);
    EXPECT_NE(node, nullptr) << id;
    return node;
  }
  // Collects only nodes that are buttons, so "credits." finds credits.refresh but not the label
  // credits.balance. The order of the search is kept, and tests compare it with the order expected
  // on screen. rfind with position 0 tests for a prefix without searching the rest of the string.
  static std::vector<std::string> buttonIds(const LayoutNode& root, std::string_view prefix) {
    std::vector<std::string> ids;
    for (const LayoutNode* n : ViewQuery::findAll(root, [&](const LayoutNode& node) {
           return node.node->kind == ViewKind::button && node.node->identifier.rfind(prefix, 0) == 0;
         }))
      ids.push_back(n->node->identifier);
    return ids;
  }
  void useCatalog(std::vector<TarnAIModelSpec> models, std::vector<TarnAIDiscoveredLocalModel> found = {},
                  std::string version = "2026.12") {
    // Replaces the version, the models and the discovered local models, but leaves the provider
    // entries as they are. The arguments are moved out inside the callback, so it can fill only
    // one snapshot.
    catalog->update([&](TarnModelCatalogSnapshot& s) {
      s.document.catalogVersion = std::move(version);
      s.document.models = std::move(models);
      s.discoveredLocalModels = std::move(found);
    });
  }
};

// MARK: - Credits section

TEST_F(TarnAISettingsCardSectionsTests, SignedInWithoutAProfileShowsRefreshAndTheSignInBranch) {
  // Signed in and having a profile are separate conditions. Without a profile the refresh button
  // is there and the "not connected" pill is not, but the body still shows the sign-in block,
  // because there is no balance to show.
  store->setSnapshot(signedIn(std::nullopt));
  auto c = card();
  const LayoutNode root = layCard(*c);
  const LayoutNode* credits = section(root, "card.credits");
  EXPECT_NE(ViewQuery::findText(*credits, "1. Veyra Account (Easiest Way)"), nullptr);
  EXPECT_NE(byId(*credits, "credits.refresh"), nullptr);
  EXPECT_EQ(byId(*credits, "credits.notConnected"), nullptr);
  EXPECT_NE(byId(*credits, "credits.introduction"), nullptr);
  EXPECT_EQ(byId(*credits, "credits.balance"), nullptr);
  ASSERT_NE(c->authBlock(), nullptr);
  EXPECT_EQ(c->authBlock()->language(), TarnLanguage::en);
}

// An error is shown even when nobody is signed in, and an empty error text counts as no error.
TEST_F(TarnAISettingsCardSectionsTests, SignedOutShowsThePillAndStillTheError) {
  struct Case {
    std::optional<std::string> error;
    bool shown;
  };
  for (const Case& k : std::vector<Case>{{"Gateway unreachable", true}, {"", false}, {std::nullopt, false}}) {
    TarnCreditsAccountSnapshot s;
    // The rest of the snapshot keeps its defaults, which mean signed out.
    s.lastError = k.error;
    store->setSnapshot(s);
    auto c = card();
    const LayoutNode root = layCard(*c);
    const LayoutNode* credits = section(root, "card.credits");
    EXPECT_EQ(byId(*credits, "credits.refresh"), nullptr);
    const LayoutNode* pill = byId(*credits, "credits.notConnected");
    ASSERT_NE(pill, nullptr);
    EXPECT_NE(ViewQuery::findText(*pill, "Not connected"), nullptr);
    EXPECT_EQ(byId(*credits, "credits.dot")->node->colorToken, "textMuted");
    const LayoutNode* error = byId(*credits, "credits.error");
    ASSERT_EQ(error != nullptr, k.shown);
    if (error) {
      EXPECT_NE(ViewQuery::findText(*error, *k.error), nullptr);
      EXPECT_EQ(ViewQuery::findSymbol(*error, "exclamationmark.triangle.fill")->node->colorToken, "warning");
      // Below the sign-in block.
      EXPECT_GT(error->frame.minY(), byId(*credits, "credits.introduction")->frame.maxY());
    }
  }
}

// Credits are the available micros divided by the unit, and dollars are the micros divided by one
// million: 12,340,000 at a unit of 1,000 gives 12,340 credits and $12.34. A unit of 0 is handled
// like 1, so 1,500 micros give 1,500 credits in both cases, and their $0.0015 rounds to $0.00. A
// negative balance is shown as zero in both places.
TEST_F(TarnAISettingsCardSectionsTests, TheConnectedBranchShowsBalanceDollarsAndButtons) {
  struct Case {
    int64_t available, unit;
    std::string balance, dollars;
  };
  const std::vector<Case> cases = {{12'340'000, 1000, "12,340 cr", "≈ $12.34"},
                                   {1500, 0, "1,500 cr", "≈ $0.00"},
                                   {1500, 1, "1,500 cr", "≈ $0.00"},
                                   {-5'000'000, 1000, "0 cr", "≈ $0.00"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.balance);
    store->setSnapshot(signedIn(profile(k.available, k.unit)));
    auto c = card();
    const LayoutNode root = layCard(*c);
    EXPECT_EQ(byId(root, "credits.balance")->node->text, k.balance);
    EXPECT_EQ(byId(root, "credits.dollars")->node->text, k.dollars);
    EXPECT_EQ(byId(root, "credits.email")->node->text, "ada@example.com");
    EXPECT_EQ(byId(root, "credits.dot")->node->colorToken, "success");
    // With a profile there is no sign-in block, and the card does not keep one either.
    EXPECT_EQ(c->authBlock(), nullptr);
  }
  // Uses the last snapshot of the loop, so the buttons are checked with an empty balance: none of
  // them depends on having credits.
  auto kept = card();
  const LayoutNode root = layCard(*kept);
  EXPECT_EQ(buttonIds(root, "credits."),
            (std::vector<std::string>{"credits.refresh", "credits.topUp", "credits.spending", "credits.signOut",
                                      "credits.editorToggle"}));
  press(root, byId(root, "credits.topUp"));
  press(root, byId(root, "credits.spending"));
  press(root, byId(root, "credits.refresh"));
  press(root, byId(root, "credits.signOut"));
  // The presses queue their work; draining lets the calls reach the port, which records them in
  // the order of the presses.
  drainMainQueue();
  EXPECT_EQ(store->operations(), (std::vector<CreditsOp>{CreditsOp::openTopUpPage, CreditsOp::openBudgetsPage,
                                                         CreditsOp::refresh, CreditsOp::signOut}));
  EXPECT_EQ(store->calls()[0].language, TarnLanguage::en);
  EXPECT_NE(ViewQuery::findText(root, "Top Up ↗"), nullptr);
  // Answers the calls that are still open and runs the replies while the card exists.
  store->completeAll();
  drainMainQueue();
}

// The distribution channel decides the wallet buttons: this one keeps top up, under another label,
// and sign out, and drops the spending button. The Turkish text also shows the other grouping,
// 1.250 for the default profile's 1,250 credits.
TEST_F(TarnAISettingsCardSectionsTests, TheAppStoreBuildHasAddCreditsAndNoSpendingButton) {
  auto s = signedIn();
  s.distributionChannel = TarnDistributionChannel::appStore;
  store->setSnapshot(s);
  auto c = card(TarnLanguage::tr);
  const LayoutNode root = layCard(*c);
  // Searched inside the wallet row only, because refresh and the editor toggle share the
  // "credits." prefix.
  EXPECT_EQ(buttonIds(*byId(root, "credits.walletButtons"), "credits."),
            (std::vector<std::string>{"credits.topUp", "credits.signOut"}));
  EXPECT_NE(ViewQuery::findText(*byId(root, "credits.topUp"), "Kredi Yükle"), nullptr);
  EXPECT_EQ(byId(root, "credits.balance")->node->text, "1.250 kr");
}

// Refreshing disables only the refresh button and puts a spinner into it; sign out stays usable.
// The label and arrow come back on the next layout after the flag is cleared.
TEST_F(TarnAISettingsCardSectionsTests, WhileRefreshingTheButtonSpinsAndWaits) {
  auto s = signedIn();
  s.isRefreshing = true;
  store->setSnapshot(s);
  auto c = card();
  LayoutNode root = layCard(*c);
  const LayoutNode* refresh = byId(root, "credits.refresh");
  EXPECT_FALSE(isEnabled(refresh));
  EXPECT_NE(byId(*refresh, "busy.mini"), nullptr);
  EXPECT_TRUE(isEnabled(byId(root, "credits.signOut")));
  store->update([](auto& snap) { snap.isRefreshing = false; });
  root = layCard(*c);
  // The old pointer went away with the previous tree.
  refresh = byId(root, "credits.refresh");
  EXPECT_TRUE(isEnabled(refresh));
  EXPECT_NE(ViewQuery::findSymbol(*refresh, "arrow.clockwise"), nullptr);
  EXPECT_NE(ViewQuery::findText(*refresh, "Refresh"), nullptr);
}

// A warning or a budget for the current app is enough on its own; with neither, the divider is
// left out too, so no empty block remains.
TEST_F(TarnAISettingsCardSectionsTests, TheBudgetSummaryShowsWithWarningsOrABudget) {
  TarnAppBudgetStatus budget;
  budget.app = "Strevio";
  budget.dailyLimitCredits = 50;
  struct Case {
    bool warnings, budget, shown;
  };
  for (const Case& k : std::vector<Case>{{false, false, false}, {true, false, true}, {false, true, true}}) {
    auto s = signedIn();
    if (k.warnings) s.budgetWarnings = {{"budget", "warning", std::nullopt, "Close to the cap."}};
    if (k.budget) s.currentAppBudget = budget;
    store->setSnapshot(s);
    // The card is a temporary that is gone after this line, and the check below reads only the
    // laid out tree.
    const LayoutNode root = layCard(*card());
    EXPECT_EQ(byId(root, "credits.budgetDivider") != nullptr, k.shown);
  }
}

// The card holds an editor only while the section is open. Laying out creates it, further layouts
// keep the same one so that entered values are not lost, and a layout after closing drops it.
// Opening again therefore starts with a new editor.
TEST_F(TarnAISettingsCardSectionsTests, TheEditorToggleShowsAFreshEditorEachTime) {
  store->setSnapshot(signedIn());
  auto c = card();
  LayoutNode root = layCard(*c);
  EXPECT_NE(ViewQuery::findSymbol(*byId(root, "credits.editorToggle"), "chevron.right"), nullptr);
  EXPECT_NE(ViewQuery::findText(root, "Spending limits & low-balance alerts"), nullptr);
  EXPECT_EQ(c->budgetEditor(), nullptr);
  press(root, byId(root, "credits.editorToggle"));
  root = layCard(*c);
  EXPECT_NE(ViewQuery::findSymbol(*byId(root, "credits.editorToggle"), "chevron.down"), nullptr);
  const auto first = c->budgetEditor();
  ASSERT_NE(first, nullptr);
  // A second layout without any change, to show that drawing again does not replace the editor.
  layCard(*c);
  EXPECT_EQ(c->budgetEditor(), first);
  press(root, byId(root, "credits.editorToggle"));
  // The toggle only changes the flag; the test lays out before it expects the editor to be gone.
  layCard(*c);
  EXPECT_EQ(c->budgetEditor(), nullptr);
  c->toggleBudgetEditor();
  layCard(*c);
  ASSERT_NE(c->budgetEditor(), nullptr);
  EXPECT_NE(c->budgetEditor(), first);

  // The flag survives a sign-out; the editor's state does not.
  const auto beforeSignOut = c->budgetEditor();
  store->setSnapshot(TarnCreditsAccountSnapshot{});
  layCard(*c);
  EXPECT_EQ(c->budgetEditor(), nullptr);
  EXPECT_TRUE(c->uiState().showBudgetEditor);
  // Signing in again brings the section back without a press, because the flag stayed set, but
  // with a new editor.
  store->setSnapshot(signedIn());
  layCard(*c);
  ASSERT_NE(c->budgetEditor(), nullptr);
  EXPECT_NE(c->budgetEditor(), beforeSignOut);
}

// MARK: - Quick picks

TEST_F(TarnAISettingsCardSectionsTests, QuickPickTilesPillAndSelectedBadges) {
  // The managed rows give the auto tile; gpt-5-mini gives the fast tile.
  useCatalog({model("openai/gpt-5-mini", "openai"), model("google/gemini-2.5-pro", "google")});
  // Spaces, a line break and capitals in the stored model must not stop the auto tile from being
  // marked, as the comparison trims and lower-cases.
  config = {TarnAIProvider::veyraCredits, TarnAIProvider(TarnAIProvider::veyraCredits).defaultEndpoint(),
            " VEYRA-AUTO\n"};
  auto c = card();
  LayoutNode root = layCard(*c);
  // There is no local tile, since the catalog has no local candidate and nothing was discovered.
  EXPECT_EQ(buttonIds(root, "quickPick."),
            (std::vector<std::string>{"quickPick.auto", "quickPick.fast", "quickPick.best"}));
  const LayoutNode* pill = byId(root, "quickPicks.active");
  ASSERT_NE(pill, nullptr);
  EXPECT_NE(ViewQuery::findText(*pill, "Active: Veyra Auto (Smart Cost Router)"), nullptr);
  EXPECT_EQ(byId(root, "quickPick.auto.badge")->node->children.empty(), false);
  EXPECT_NE(ViewQuery::findText(*byId(root, "quickPick.auto"), "✓ Selected"), nullptr);
  EXPECT_NE(ViewQuery::findText(*byId(root, "quickPick.fast"), "Everyday"), nullptr);
  EXPECT_NE(ViewQuery::findText(*byId(root, "quickPick.best"), "Detailed"), nullptr);
  // Neither a Sonnet row nor gpt-5 is in the catalog, so the best pick goes on to a later
  // candidate, gemini-2.5-pro.
  EXPECT_EQ(byId(root, "quickPick.best.model")->node->text, "Model google/gemini-2.5-pro");
  // Tiles stand in two equal columns, at least 84 high.
  const LayoutNode* a = byId(root, "quickPick.auto");
  const LayoutNode* f = byId(root, "quickPick.fast");
  const LayoutNode* b = byId(root, "quickPick.best");
  EXPECT_NEAR(a->frame.width(), f->frame.width(), 0.5);
  EXPECT_NEAR(f->frame.minX() - a->frame.maxX(), 8, 0.5);
  // The third tile starts a second row under the first and keeps the width of one column instead
  // of filling the row.
  EXPECT_NEAR(b->frame.minX(), a->frame.minX(), 0.5);
  EXPECT_NEAR(b->frame.width(), a->frame.width(), 0.5);
  EXPECT_GE(a->frame.height(), 84);

  // Choosing the fast tile while the gateway is in use routes the catalog id through it.
  press(root, f);
  // The provider stays on the gateway and the model is the full catalog id, because the gateway
  // needs the provider part to find the model.
  EXPECT_EQ(config.provider, TarnAIProvider::veyraCredits);
  EXPECT_EQ(config.model, "openai/gpt-5-mini");
  root = layCard(*c);
  EXPECT_NE(ViewQuery::findText(*byId(root, "quickPick.fast"), "✓ Selected"), nullptr);
  EXPECT_NE(ViewQuery::findText(*byId(root, "quickPicks.active"), "Active: Model openai/gpt-5-mini"), nullptr);

  // Changed from outside the card: the next layout has to read the configuration again and show a
  // model without a row as it was typed.
  config.model = "my-custom";
  root = layCard(*c);
  EXPECT_NE(ViewQuery::findText(root, "Active: my-custom"), nullptr);
  config.model = "";
  root = layCard(*c);
  // With an empty model the pill falls back to the plain name and not to the managed row's longer
  // title seen above.
  EXPECT_NE(ViewQuery::findText(root, "Active: Veyra Auto"), nullptr);
}

// The tile depends on what can be run: an installed model makes it ready, a catalog candidate that
// is not installed shows it as offline, and with neither the tile is left out.
TEST_F(TarnAISettingsCardSectionsTests, TheLocalTileFollowsInstalledModels) {
  struct Case {
    std::vector<TarnAIModelSpec> models;
    std::vector<TarnAIDiscoveredLocalModel> found;
    std::optional<std::string> badge;
  };
  const std::vector<Case> cases = {
      {{}, {discovered("ollama", "phi4")}, "Ready on Mac"},
      {{model("ollama/llama3.2", "ollama", "local")}, {}, "Offline"},
      {{}, {}, std::nullopt},
  };
  for (const Case& k : cases) {
    useCatalog(k.models, k.found);
    const LayoutNode root = layCard(*card());
    const LayoutNode* tile = byId(root, "quickPick.local");
    ASSERT_EQ(tile != nullptr, k.badge.has_value());
    if (tile) {
      EXPECT_NE(ViewQuery::findText(*tile, *k.badge), nullptr);
    }
  }
}

// Missing tiles leave no gap. With fast and best gone, local moves up beside auto, at the same top
// edge and with the usual spacing of 8.
TEST_F(TarnAISettingsCardSectionsTests, WithoutFastAndBestRowsAutoAndLocalShareARow) {
  useCatalog({}, {discovered("ollama", "phi4")});
  config.model = "phi4";
  auto c = card();
  const LayoutNode root = layCard(*c);
  EXPECT_EQ(buttonIds(root, "quickPick."), (std::vector<std::string>{"quickPick.auto", "quickPick.local"}));
  const LayoutNode* a = byId(root, "quickPick.auto");
  const LayoutNode* l = byId(root, "quickPick.local");
  EXPECT_NEAR(a->frame.minY(), l->frame.minY(), 0.5);
  EXPECT_NEAR(l->frame.minX() - a->frame.maxX(), 8, 0.5);
  // The configured local model marks its tile and names itself in the pill.
  EXPECT_NE(ViewQuery::findText(*l, "✓ Selected"), nullptr);
  EXPECT_NE(ViewQuery::findText(*a, "Recommended"), nullptr);
  EXPECT_NE(ViewQuery::findText(root, "Active: phi4"), nullptr);
}

// MARK: - All models

TEST_F(TarnAISettingsCardSectionsTests, AllModelsSearchFilterAndChips) {
  // Both capabilities and an input price of 1.25 are set, so the row carries the combined chip and
  // the "Economical" tier, whose upper border is 1.25.
  auto vision = model("openai/gpt-5", "openai");
  vision.capabilities.vision = true;
  vision.capabilities.reasoning = true;
  TarnAIModelPricing pricing;
  pricing.inputPer1M = 1.25;
  pricing.outputPer1M = 10;
  vision.pricing = pricing;
  useCatalog({vision, model("google/gemini-2.5-flash", "google")});
  auto c = card();
  // Taken from the card, because its list also holds managed rows that are not in the two models
  // given here.
  const std::size_t total = c->rows().size();
  LayoutNode root = layCard(*c);
  const std::string title = "Browse & search all models (" + std::to_string(total) + " models)";
  EXPECT_NE(ViewQuery::findText(root, title), nullptr);
  c->toggleAllModels();
  root = layCard(*c);
  EXPECT_EQ(buttonIds(root, "filter."),
            (std::vector<std::string>{"filter.all", "filter.veyra", "filter.cloud", "filter.local", "filter.installed",
                                      "filter.reasoning", "filter.vision"}));
  EXPECT_EQ(buttonIds(root, "model.").size(), total);
  const LayoutNode* row = byId(root, "model.openai/gpt-5");
  ASSERT_NE(row, nullptr);
  EXPECT_NE(ViewQuery::findText(*row, "Economical"), nullptr);
  EXPECT_NE(ViewQuery::findText(*row, "Vision & Deep Thinking"), nullptr);
  EXPECT_NE(ViewQuery::findText(*row, "About openai/gpt-5"), nullptr);
  // The clear button exists only while there is something to clear.
  EXPECT_EQ(byId(root, "allModels.clearSearch"), nullptr);

  c->setSearchQuery("flash");
  root = layCard(*c);
  EXPECT_EQ(buttonIds(root, "model."), (std::vector<std::string>{"model.google/gemini-2.5-flash"}));
  c->setSearchQuery("nothing-like-this");
  root = layCard(*c);
  EXPECT_TRUE(buttonIds(root, "model.").empty());
  EXPECT_NE(ViewQuery::findText(root, "No models match this filter."), nullptr);
  // The title still names the total although no row is left.
  EXPECT_NE(ViewQuery::findText(root, title), nullptr);
  press(root, byId(root, "allModels.clearSearch"));
  EXPECT_EQ(c->uiState().searchQuery, "");

  root = layCard(*c);
  press(root, byId(root, "filter.vision"));
  EXPECT_EQ(c->uiState().selectedCategory, TarnAIModelFilterCategory::vision);
  root = layCard(*c);
  // The chosen filter draws its label in black; the others keep the normal text colour, which the
  // next check shows for filter.all.
  EXPECT_EQ(ViewQuery::findText(*byId(root, "filter.vision"),
                                TarnAIModelFilterCategory(TarnAIModelFilterCategory::vision).title(TarnLanguage::en))
                ->node->colorToken,
            "black");
  EXPECT_EQ(ViewQuery::findText(*byId(root, "filter.all"),
                                TarnAIModelFilterCategory(TarnAIModelFilterCategory::all).title(TarnLanguage::en))
                ->node->colorToken,
            "textPrimary");
  // Only the first model was given vision, so the flash row is filtered out.
  EXPECT_EQ(byId(root, "model.google/gemini-2.5-flash"), nullptr);
  EXPECT_NE(byId(root, "model.openai/gpt-5"), nullptr);

  // Choosing a row with an own key provider writes the public OpenAI address (no catalog provider).
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  // The configuration was replaced after this tree was laid out; the press must work from the new
  // one. With an own key the model written is the api id "gpt-5", not the full id.
  press(root, byId(root, "model.openai/gpt-5"));
  EXPECT_EQ(config.provider, TarnAIProvider::openAI);
  EXPECT_EQ(config.model, "gpt-5");
  EXPECT_EQ(config.endpointURL, TarnAIProvider(TarnAIProvider::openAI).defaultEndpoint());
  root = layCard(*c);
  // The row counts as selected through its api id, although the stored model lacks the "openai/"
  // part.
  EXPECT_NE(ViewQuery::findSymbol(*byId(root, "model.openai/gpt-5"), "checkmark.circle.fill"), nullptr);
}

// Only rows near the visible part are laid out, while the full height is kept so that scrolling
// covers every row. The test checks this at the top and in the middle, then presses a row there to
// show that drawing and hit testing agree on the position.
TEST_F(TarnAISettingsCardSectionsTests, ALongModelListLaysOutTheRowsInViewAndScrolls) {
  std::vector<TarnAIModelSpec> models;
  // Numbers from 10000 to 11999 all have five digits, so sorting by text gives the same order as
  // sorting by number.
  for (int i = 0; i < 2000; ++i) models.push_back(model("vendor/model-" + std::to_string(10000 + i), "vendor"));
  useCatalog(models);
  auto c = card();
  c->toggleAllModels();
  // Kept as the reference order: the id of a laid out row is later turned into its index with it.
  const auto rows = c->rows();
  const std::size_t total = rows.size();
  LayoutNode root = layCard(*c);
  EXPECT_NE(ViewQuery::findText(root, "Browse & search all models (" + std::to_string(total) + " models)"), nullptr);
  std::vector<std::string> shown = buttonIds(root, "model.");
  ASSERT_FALSE(shown.empty());
  // The list is at most 260 high, so well under 40 rows can be visible; the limit leaves room for
  // rows laid out just outside.
  EXPECT_LT(shown.size(), 40u);
  EXPECT_EQ(shown.front(), "model." + rows.front().id);
  // The list keeps its bounds and its extent counts every row.
  const LayoutNode* list = byId(root, "allModels.list");
  ASSERT_NE(list, nullptr);
  EXPECT_LE(list->frame.height(), 260);
  const LayoutNode* content =
      ViewQuery::find(*list, [](const LayoutNode& n) { return n.node->kind == ViewKind::lazyVStack; });
  ASSERT_NE(content, nullptr);
  const double firstHeight = byId(root, shown.front())->frame.height();
  // Strictly greater, because the space between rows adds to the height of the rows themselves.
  EXPECT_GT(content->frame.height(), static_cast<double>(total) * firstHeight);

  // Scrolled to the middle, the rows there are laid out inside the list and can be pressed.
  c->modelListPosition()->offset = content->frame.height() / 2;
  // The offset lives with the card and takes effect in the next layout; the list pointer is
  // renewed along with the tree.
  root = layCard(*c);
  list = byId(root, "allModels.list");
  shown = buttonIds(root, "model.");
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), 40u);
  const LayoutNode* inView = nullptr;
  for (const std::string& id : shown) {
    const LayoutNode* row = byId(root, id);
    // Only a row wholly inside the list will do. Rows can be laid out partly or fully outside its
    // edges, and the centre of such a row may be clipped, where a press would not reach it.
    if (row->frame.minY() >= list->frame.minY() && row->frame.maxY() <= list->frame.maxY()) {
      inView = row;
      break;
    }
  }
  ASSERT_NE(inView, nullptr);
  // Drops the six characters of "model." and leaves the catalog id.
  const std::string id = inView->node->identifier.substr(6);
  const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == id; });
  ASSERT_NE(at, rows.end());
  // Half of the height should lead to about half of the rows; the margin of 40 allows for rows
  // laid out around the view and for managed rows of another height.
  EXPECT_NEAR(static_cast<double>(at - rows.begin()), static_cast<double>(total) / 2, 40);
  press(root, inView);
  EXPECT_EQ(config.model, id);  // a catalog row while the gateway is in use
}

// Turkish labels are longer than the English ones, so they are tried in a narrow window, where
// clipping or wrapping would show first.
TEST_F(TarnAISettingsCardSectionsTests, TurkishLabelsAndTheActiveModelShowWhole) {
  useCatalog({model("openai/gpt-5-mini", "openai")});
  config = {TarnAIProvider::veyraCredits, TarnAIProvider(TarnAIProvider::veyraCredits).defaultEndpoint(), "veyra-auto"};
  auto c = card(TarnLanguage::tr);
  c->toggleAdvancedSettings();
  const LayoutNode root = layCard(*c, 520);  // a narrow settings window
  // Both checks are needed: text that wraps onto a second line is not truncated, and truncated
  // text can still be on one line.
  const auto shownWhole = [&](std::string_view text) {
    const LayoutNode* laid = ViewQuery::findText(root, text);
    ASSERT_NE(laid, nullptr) << text;
    EXPECT_FALSE(ViewQuery::isTruncated(*laid)) << text;
    EXPECT_EQ(laid->lines.size(), 1u) << text;  // on its one line
  };
  shownWhole("Aktif: Veyra Auto (Akıllı Maliyet Yönlendirici)");
  shownWhole("Model Kimliği");
  shownWhole("Uç Nokta");
  // The label column keeps its width of 72.
  const LayoutNode* label = ViewQuery::findText(root, "Model Kimliği");
  // Finds the frame that asks for a width of 72 and holds the label. The width it was really given
  // is checked afterwards, since a tight row could have squeezed it.
  const LayoutNode* column = ViewQuery::find(root, [&](const LayoutNode& n) {
    return n.node->kind == ViewKind::frame && n.node->frame.width == 72 && ViewQuery::findText(n, "Model Kimliği");
  });
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->frame.width(), 72);
  EXPECT_LE(label->frame.width(), 72);
}

// The provider's format is compatible, but its address is plain http to another machine, so the
// own key setup falls back to the public OpenAI address. The model name still comes from the
// chosen row.
TEST_F(TarnAISettingsCardSectionsTests, AnUnsafeCatalogAddressNeverReceivesTheOwnKey) {
  TarnAIProviderSpec unsafe;
  unsafe.id = "mirror";
  unsafe.apiFormat = "openai-compatible";
  unsafe.defaultBaseUrl = "http://mirror.example.net/v1";
  unsafe.chatPath = "/chat/completions";
  // Sets the provider entry and its model in one update, because useCatalog does not touch
  // providers.
  catalog->update([&](TarnModelCatalogSnapshot& s) {
    s.document.providers = {unsafe};
    s.document.models = {model("mirror/fast", "mirror")};
  });
  config = TarnAIConfig::make(TarnAIProvider::openAI, std::nullopt, std::nullopt);
  auto c = card();
  c->toggleAllModels();
  const LayoutNode root = layCard(*c);
  press(root, byId(root, "model.mirror/fast"));
  EXPECT_EQ(config.endpointURL, "https://api.openai.com/v1/chat/completions");
  EXPECT_EQ(config.model, "fast");
}

// MARK: - Advanced

TEST_F(TarnAISettingsCardSectionsTests, TheCatalogSummaryAndTheUpdateButton) {
  // Both discovered models count as installed, and they also join the total, which is why that
  // number is read from the card.
  useCatalog({model("openai/gpt-5", "openai")}, {discovered("ollama", "phi4"), discovered("lmstudio", "qwen")});
  auto c = card();
  c->toggleAdvancedSettings();
  const std::size_t total = c->rows().size();
  LayoutNode root = layCard(*c);
  EXPECT_EQ(byId(root, "advanced.summary")->node->text,
            "2026.12 · " + std::to_string(total) + " models · 2 local installed");
  const LayoutNode* update = byId(root, "advanced.update");
  EXPECT_TRUE(isEnabled(update));
  EXPECT_NE(ViewQuery::findSymbol(*update, "arrow.triangle.2.circlepath"), nullptr);
  // The button asks for a forced update that also looks for local models; the request is seen by
  // the port once the queue has been drained.
  press(root, update);
  drainMainQueue();
  ASSERT_EQ(catalog->calls().size(), 1u);
  EXPECT_TRUE(catalog->calls()[0].force);
  EXPECT_TRUE(catalog->calls()[0].discoverLocal);
  // The test sets the syncing flag itself while the recorded request is still open, so the
  // disabled button and its spinner can be checked.
  catalog->update([](auto& s) { s.isSyncing = true; });
  root = layCard(*c);
  EXPECT_FALSE(isEnabled(byId(root, "advanced.update")));
  EXPECT_NE(byId(*byId(root, "advanced.update"), "busy.mini"), nullptr);
  catalog->completeAll();
  drainMainQueue();

  // An empty version leaves the line starting with the separator; Turkish keeps one word for any count.
  useCatalog({}, {}, "");
  auto tr = card(TarnLanguage::tr);
  tr->toggleAdvancedSettings();
  root = layCard(*tr);
  EXPECT_EQ(byId(root, "advanced.summary")->node->text,
            " · " + std::to_string(tr->rows().size()) + " model · 0 yerel yüklü");
}

// The fields are bound straight to the configuration. Text is stored as typed, without trimming
// and without putting a default back for an empty value; only the comparison with rows cleans it
// up.
TEST_F(TarnAISettingsCardSectionsTests, TheOverrideFieldsWriteExactlyWhatIsTyped) {
  config = TarnAIConfig::make(TarnAIProvider::ollamaLocal, std::nullopt, std::nullopt);
  auto c = card();
  c->toggleAdvancedSettings();
  LayoutNode root = layCard(*c);
  // Takes root by reference, so after a new layout the same lambda searches the new tree. The
  // identifier names the row around the field, hence the second search for the text field itself.
  auto field = [&](std::string_view id) {
    return ViewQuery::find(*byId(root, id), [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
  };
  EXPECT_EQ(field("advanced.endpoint")->node->placeholder, "http://127.0.0.1:11434/api/chat");
  EXPECT_EQ(field("advanced.model")->node->placeholder, "llama3.2");
  EXPECT_EQ(field("advanced.endpoint")->node->binding.value(), "http://127.0.0.1:11434/api/chat");
  // The empty value has to stay empty and must not disturb the model beside it.
  field("advanced.endpoint")->node->binding.set("");
  EXPECT_EQ(config.endpointURL, "");
  EXPECT_EQ(config.model, "llama3.2");
  field("advanced.model")->node->binding.set("  phi4 ");
  EXPECT_EQ(config.model, "  phi4 ");
  EXPECT_EQ(config.provider, TarnAIProvider::ollamaLocal);

  // Switching the provider changes both placeholders.
  c->selectProvider(TarnAIProvider::openAI);
  // Placeholders are the provider's defaults and appear with the next layout.
  root = layCard(*c);
  EXPECT_EQ(field("advanced.endpoint")->node->placeholder, "https://api.openai.com/v1/chat/completions");
  EXPECT_EQ(field("advanced.model")->node->placeholder, "gpt-4o-mini");
  EXPECT_NE(ViewQuery::findText(root, "Manual Endpoint & Model Override"), nullptr);
  // The default address uses https, so the notice is absent.
  EXPECT_EQ(byId(root, "advanced.insecureEndpoint"), nullptr);
}

TEST_F(TarnAISettingsCardSectionsTests, AnOwnKeyAddressThatCouldExposeTheKeyIsFlagged) {
  struct Case {
    TarnAIProvider provider;
    std::string endpoint;
    bool flagged;
  };
  const std::vector<Case> cases = {{TarnAIProvider::openAI, "http://api.example.com/v1/chat/completions", true},
                                   {TarnAIProvider::openAI, "https://api.example.com/v1/chat/completions", false},
                                   {TarnAIProvider::openAI, "http://localhost:1234/v1/chat/completions", false},
                                   {TarnAIProvider::ollamaLocal, "http://192.168.1.2:11434/api/chat", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.endpoint);
    config = {k.provider, k.endpoint, "m"};
    auto c = card();
    c->toggleAdvancedSettings();
    // The tree is a temporary, so the node is only compared with null before the statement ends
    // and the pointer is not kept.
    EXPECT_EQ(byId(layCard(*c), "advanced.insecureEndpoint") != nullptr, k.flagged);
  }
}

}  // namespace
}  // namespace tarn
