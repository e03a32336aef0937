/*
 * Tests the App Store credit top-up sheet against recording billing and wallet ports. A test
 * changes a port's snapshot, and the sheet derives a model from both snapshots and a body from
 * that model, so the checks read either the model or a fresh layout of the body. Presses go the
 * other way: billing work starts as a task on the main queue and shows up in the port after a
 * drain, while closing, signing in and opening links take effect at once. The fixture owns the
 * sheet and drops it before the ports' pending calls are completed.
 */
#include "TarnKit/UI/TarnAppleCreditTopUpSheet.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingPurchasesPort.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/TarnKit/UI/MainQueueDraining.h"
#include "tests/Support/ViewPressing.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::GraphicsColor;
using test::drainMainQueue;
using Billing = TarnRecordingPurchasesPort::Operation;
using Wallet = TarnRecordingCreditsAccountPort::Operation;
using Indicator = TarnAppleCreditTopUpModel::BannerIndicator;

constexpr GraphicsColor kAccent = GraphicsColor::rgb(0.2, 0.6, 1.0);

// The balance is availableMicros divided by unit, so 1250000000 with a unit of 1000000 shows 1250
// credits.
TarnCreditAccountProfile profile(int64_t availableMicros, int64_t unit, std::optional<std::string> email) {
  TarnCreditAccountProfile p;
  p.availableMicros = availableMicros;
  p.creditUnitMicros = unit;
  p.email = std::move(email);
  return p;
}

// Running and success are separate flags, so a test can set both and see which one the banner
// follows.
TarnBillingActionStatus status(bool running, bool success, std::string headline,
                               std::optional<std::string> detail = std::nullopt) {
  TarnBillingActionStatus s;
  s.isRunning = running;
  s.isSuccess = success;
  s.headline = std::move(headline);
  s.detail = std::move(detail);
  return s;
}

// The count must not be negative, since it is cast to an unsigned size. Each receipt gets its own
// id, t0, t1 and so on.
std::vector<TarnPendingAppleCreditReceipt> receipts(int count) {
  std::vector<TarnPendingAppleCreditReceipt> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)].transactionId = "t" + std::to_string(i);
  return out;
}

class TarnAppleCreditTopUpSheetTests : public strevio::test::LocalizedTextTest {
 protected:
  // Draining here runs whatever is already queued, so that it cannot add to what the test counts.
  void SetUp() override {
    LocalizedTextTest::SetUp();
    drainMainQueue();
  }
  // The order matters: the sheet goes first, then the calls still waiting are completed, and the
  // drain lets their tasks end before the base class tears down.
  void TearDown() override {
    sheet_.reset();
    billing_->completeAll();
    wallet_->completeAll();
    drainMainQueue();
    LocalizedTextTest::TearDown();
  }

  // Replaces the sheet held by the fixture, so a second call in one test drops the first sheet.
  // TearDown releases the sheet while the fixture that the close callback captures is still alive.
  std::shared_ptr<TarnAppleCreditTopUpSheet> sheet(TarnLanguage language = TarnLanguage::en,
                                                   std::string packLocale = "en-US") {
    TarnAppleCreditTopUpSheet::Options options;
    options.packLocale = std::move(packLocale);
    options.urlOpener = opener_;
    sheet_ = TarnAppleCreditTopUpSheet::create(
        billing_, wallet_, kAccent, language, [this] { ++closes_; }, std::move(options));
    return sheet_;
  }
  // Sets the signed-in flag and the profile in a single update, so an observing sheet sees one
  // change and not two.
  void signIn(TarnCreditAccountProfile p = profile(1250000000, 1000000, std::string("ada@example.com"))) {
    wallet_->update([&](TarnCreditsAccountSnapshot& s) {
      s.isSignedIn = true;
      s.profile = p;
    });
  }
  // Builds the tree from the sheet's present state; it does not follow later changes, so tests lay
  // out again after an update they want to check. The fixed measurer makes text sizes repeatable.
  LayoutNode lay() { return ViewLayout(measurer_).layout(sheet_->body(), {TarnAppleCreditTopUpSheet::width, 1200}); }
  // Throws instead of returning null, so a missing node fails the test with its id rather than
  // crashing on a null pointer. The reference points into root and must not outlive it.
  static const LayoutNode& byId(const LayoutNode& root, const std::string& id) {
    const LayoutNode* node = ViewQuery::findIdentifier(root, id);
    if (!node) throw std::runtime_error("no node " + id);
    return *node;
  }
  static bool has(const LayoutNode& root, const std::string& id) {
    return ViewQuery::findIdentifier(root, id) != nullptr;
  }
  // The index counts packs in catalog order, so buyId(1) is the button that buys
  // defaultCatalog()[1].
  static std::string buyId(int index) {
    return "topup.pack.buy." + TarnAppleCreditPack::defaultCatalog()[static_cast<std::size_t>(index)].productId;
  }

  std::shared_ptr<TarnRecordingPurchasesPort> billing_ = std::make_shared<TarnRecordingPurchasesPort>();
  std::shared_ptr<TarnRecordingCreditsAccountPort> wallet_ = std::make_shared<TarnRecordingCreditsAccountPort>();
  std::shared_ptr<TarnRecordingURLOpener> opener_ = std::make_shared<TarnRecordingURLOpener>();
  std::shared_ptr<TarnAppleCreditTopUpSheet> sheet_;
  FixedTextMeasurer measurer_;
  int closes_ = 0;
};

// Being signed out blocks the buy buttons, while restoring, retrying and signing in have to stay
// available.
TEST_F(TarnAppleCreditTopUpSheetTests, SignedOutShowsThePromptAndLocksEveryPurchase) {
  // The retry button comes with the pending-receipt notice, so one receipt is added to have it on
  // screen.
  billing_->update([](TarnPurchasesSnapshot& s) { s.pendingReceipts = receipts(1); });
  sheet();
  const LayoutNode root = lay();
  EXPECT_TRUE(has(root, "topup.signInPrompt"));
  EXPECT_FALSE(has(root, "topup.balance"));
  EXPECT_NE(ViewQuery::findText(root,
                                "Sign in to your Veyra account so purchased credits are synced to your shared "
                                "balance."),
            nullptr);
  EXPECT_EQ(ViewQuery::findSymbol(root, "person.crop.circle.badge.exclamationmark")->node->colorToken, "warning");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(byId(root, buyId(i)).node->enabled) << i;
  EXPECT_TRUE(byId(root, "topup.restore").node->enabled);
  EXPECT_TRUE(byId(root, "topup.retry").node->enabled);
  EXPECT_TRUE(byId(root, "topup.signIn").node->enabled);

  // The second child is the shape drawn behind the card, so this index depends on how the view is
  // nested.
  const auto& prompt = *byId(root, "topup.signInPrompt").node->children[1];
  EXPECT_EQ(prompt.shape.fill, TarnGlassTokens::warning.withAlpha(0.14));
  EXPECT_EQ(prompt.shape.stroke, TarnGlassTokens::warning.withAlpha(0.35));
  EXPECT_EQ(prompt.shape.cornerRadius, 10);
}

TEST_F(TarnAppleCreditTopUpSheetTests, SignInIsDisabledWhileASignInRuns) {
  wallet_->update([](TarnCreditsAccountSnapshot& s) { s.isSigningIn = true; });
  sheet();
  EXPECT_FALSE(byId(lay(), "topup.signIn").node->enabled);
}

// Two conditions are kept apart: buying needs only the signed-in flag, while the balance card
// needs the profile. Until the profile arrives the prompt therefore stays, though the buy buttons
// already work.
TEST_F(TarnAppleCreditTopUpSheetTests, SignedInWithoutAProfileKeepsThePromptButAllowsBuying) {
  wallet_->update([](TarnCreditsAccountSnapshot& s) { s.isSignedIn = true; });
  sheet();
  LayoutNode root = lay();
  EXPECT_TRUE(has(root, "topup.signInPrompt"));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(byId(root, buyId(i)).node->enabled) << i;

  int changes = 0;
  sheet_->setOnChange([&] { ++changes; });
  const uint64_t before = sheet_->revision();
  signIn();
  EXPECT_EQ(changes, 1);
  // One store update must give one notification and one new revision, even though signIn writes
  // two fields.
  EXPECT_EQ(sheet_->revision(), before + 1);
  root = lay();
  EXPECT_FALSE(has(root, "topup.signInPrompt"));
  EXPECT_TRUE(has(root, "topup.balance"));
}

TEST_F(TarnAppleCreditTopUpSheetTests, TheBalanceIsWholeCreditsWithoutGrouping) {
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while 1.499999 gives 1. A unit
  // of zero cannot divide and is taken as 1, which leaves 1250 as it is. The number is not grouped
  // in either language, and the English word has no singular, hence 1 credits.
  const struct {
    int64_t micros;
    int64_t unit;
    TarnLanguage language;
    const char* text;
  } cases[] = {
      {2500000, 1000000, TarnLanguage::en, "3 credits"},
      {12345000000, 1000000, TarnLanguage::en, "12345 credits"},
      {12345000000, 1000000, TarnLanguage::tr, "12345 kredi"},
      {1250, 0, TarnLanguage::en, "1250 credits"},
      {1499999, 1000000, TarnLanguage::en, "1 credits"},
      {-2500000, 1000000, TarnLanguage::en, "-3 credits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    signIn(profile(c.micros, c.unit, std::nullopt));
    const auto model = TarnAppleCreditTopUpModel::make(billing_->snapshot(), wallet_->snapshot(), c.language, "en-US");
    ASSERT_TRUE(model.balance.has_value());
    EXPECT_FALSE(model.signIn.has_value());
    EXPECT_EQ(model.balance->balanceText, c.text);
  }
}

TEST_F(TarnAppleCreditTopUpSheetTests, TheBalanceCardShowsTheEmailOnlyWhenThereIsOne) {
  signIn(profile(1250000000, 1000000, std::string("ada@example.com")));
  sheet();
  LayoutNode root = lay();
  const auto& card = byId(root, "topup.balance");
  EXPECT_EQ(ViewQuery::texts(card),
            (std::vector<std::string>{"Current Shared Balance", "1250 credits", "ada@example.com"}));
  EXPECT_EQ(card.node->children[1]->shape.fill, TarnGlassTokens::surface1);
  EXPECT_EQ(card.node->children[1]->shape.stroke, TarnGlassTokens::borderSubtle);
  const LayoutNode* amount = ViewQuery::findText(card, "1250 credits");
  EXPECT_EQ(amount->font.size, 18);
  EXPECT_EQ(amount->font.weight, 700);
  EXPECT_EQ(amount->font.design, ViewFont::Design::rounded);
  EXPECT_TRUE(amount->font.monospacedDigits);

  // An empty email counts as no email, so its line is left out instead of taking up a blank row.
  signIn(profile(1250000000, 1000000, std::string("")));
  root = lay();
  EXPECT_EQ(ViewQuery::texts(byId(root, "topup.balance")),
            (std::vector<std::string>{"Current Shared Balance", "1250 credits"}));
}

TEST_F(TarnAppleCreditTopUpSheetTests, PendingReceiptsInTurkishAndTheRetryInFlight) {
  billing_->update([](TarnPurchasesSnapshot& s) { s.pendingReceipts = receipts(3); });
  sheet(TarnLanguage::tr);
  LayoutNode root = lay();
  EXPECT_NE(ViewQuery::findText(root, "Hesabınıza işlenmeyi bekleyen 3 Apple makbuzu var."), nullptr);
  const auto& retry = byId(root, "topup.retry");
  EXPECT_TRUE(retry.node->enabled);
  EXPECT_NE(ViewQuery::findText(retry, "Tekrar İşle"), nullptr);
  EXPECT_EQ(ViewQuery::findSymbol(root, "arrow.triangle.2.circlepath.circle.fill")->node->colorToken, "accent");
  EXPECT_EQ(byId(root, "topup.pending").node->children[1]->shape.fill, kAccent.withAlpha(0.14));
  // Unlike the sign-in prompt, this notice has a fill but no outline.
  EXPECT_EQ(byId(root, "topup.pending").node->children[1]->shape.stroke, std::nullopt);

  ASSERT_TRUE(strevio::test::pressAt(root, &retry));
  drainMainQueue();
  ASSERT_EQ(billing_->count(Billing::reconcilePendingCreditReceipts), 1u);
  EXPECT_EQ(billing_->last(Billing::reconcilePendingCreditReceipts)->language, TarnLanguage::tr);

  billing_->update([](TarnPurchasesSnapshot& s) { s.isReconcilingPending = true; });
  root = lay();
  const auto& busy = byId(root, "topup.retry");
  EXPECT_FALSE(busy.node->enabled);
  // The spinner takes the place of the title here, whereas the restore button keeps its title
  // beside the spinner.
  EXPECT_TRUE(has(busy, "topup.retry.progress"));
  EXPECT_EQ(ViewQuery::findText(busy, "Tekrar İşle"), nullptr);

  // The same snapshots give the English wording, since the language is an argument of make and not
  // part of the stored state.
  const auto english =
      TarnAppleCreditTopUpModel::make(billing_->snapshot(), wallet_->snapshot(), TarnLanguage::en, "en-US");
  EXPECT_EQ(english.pending->message, "3 paid Apple receipt(s) waiting to be credited.");
  EXPECT_EQ(english.pending->retryTitle, "Retry Delivery");
}

// A fresh port holds neither receipts nor a status, and both sections must then be left out, not
// laid out empty.
TEST_F(TarnAppleCreditTopUpSheetTests, NoPendingReceiptsNoNoticeAndNoBannerUntilTheStoreWritesOne) {
  sheet();
  const LayoutNode root = lay();
  EXPECT_FALSE(has(root, "topup.pending"));
  EXPECT_FALSE(has(root, "topup.banner"));
}

TEST_F(TarnAppleCreditTopUpSheetTests, TheBannerIndicatorFollowsTheStatusFlags) {
  // Running outranks success: a status with both flags set shows the spinner, and success counts
  // only once the work has stopped. With neither flag the banner warns.
  const struct {
    bool running, success;
    Indicator indicator;
  } cases[] = {{true, true, Indicator::progress},
               {true, false, Indicator::progress},
               {false, true, Indicator::success},
               {false, false, Indicator::warning}};
  for (const auto& c : cases) {
    EXPECT_EQ(TarnAppleCreditTopUpModel::indicatorFor(status(c.running, c.success, "x")), c.indicator);
  }

  sheet();
  // Both flags are set here, so the layout has to follow the same precedence as indicatorFor.
  billing_->update(
      [](TarnPurchasesSnapshot& s) { s.statusBanner = status(true, true, "Restoring App Store purchases…"); });
  LayoutNode root = lay();
  EXPECT_TRUE(has(byId(root, "topup.banner"), "topup.banner.progress"));
  EXPECT_EQ(byId(root, "topup.banner.progress").node->colorToken, "accent");

  billing_->update([](TarnPurchasesSnapshot& s) { s.statusBanner = status(false, true, "✓ Added +5000 credits"); });
  root = lay();
  EXPECT_EQ(ViewQuery::findSymbol(root, "checkmark.seal.fill")->node->colorToken, "success");

  billing_->update([](TarnPurchasesSnapshot& s) {
    s.statusBanner = status(false, false, "Credit purchase failed.", std::string("card declined"));
  });
  root = lay();
  EXPECT_EQ(ViewQuery::findSymbol(root, "exclamationmark.triangle.fill")->node->colorToken, "warning");
  EXPECT_EQ(ViewQuery::texts(byId(root, "topup.banner")),
            (std::vector<std::string>{"Credit purchase failed.", "card declined"}));
  EXPECT_EQ(ViewQuery::findText(root, "card declined")->node->lineLimit, 2);
  EXPECT_EQ(byId(root, "topup.banner").node->children[1]->shape.fill, TarnGlassTokens::surface2);
}

TEST_F(TarnAppleCreditTopUpSheetTests, AnEmptyDetailShowsTheHeadlineAloneAndALongOneIsCutAtTwoLines) {
  sheet();
  // The detail is present but empty, and the banner must treat that like no detail.
  billing_->update([](TarnPurchasesSnapshot& s) { s.statusBanner = status(false, false, "Purchase cancelled.", ""); });
  LayoutNode root = lay();
  EXPECT_EQ(ViewQuery::texts(byId(root, "topup.banner")), (std::vector<std::string>{"Purchase cancelled."}));

  std::string longDetail;
  for (int i = 0; i < 40; ++i) longDetail += "the App Store answered with an error ";
  billing_->update([&](TarnPurchasesSnapshot& s) { s.statusBanner = status(false, false, "Failed.", longDetail); });
  root = lay();
  // The node still holds the whole text, which is why it can be found by it; only the laid-out
  // lines are cut.
  EXPECT_EQ(ViewQuery::findText(root, longDetail)->lines.size(), 2u);
}

TEST_F(TarnAppleCreditTopUpSheetTests, PackRowsShowCreditsTitlesBadgesAndPrices) {
  signIn();
  sheet();
  const auto model = sheet_->model();
  ASSERT_EQ(model.packs.size(), 4u);
  const char* credits[] = {"2,000 Credits", "5,000 Credits", "10,000 Credits", "25,000 Credits"};
  const char* titles[] = {"Starter Pack", "Popular Pack", "Pro Pack", "Power Pack"};
  const char* prices[] = {"$2.99", "$5.99", "$11.99", "$27.99"};
  const std::optional<std::string> badges[] = {std::nullopt, "Popular", std::nullopt, "Best Value"};
  // Badges are compared as optionals, so a pack without one must have no value, not an empty text.
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model.packs[i].creditsText, credits[i]);
    EXPECT_EQ(model.packs[i].title, titles[i]);
    EXPECT_EQ(model.packs[i].priceText, prices[i]);
    EXPECT_EQ(model.packs[i].badge, badges[i]);
    EXPECT_TRUE(model.packs[i].buttonEnabled);
    EXPECT_FALSE(model.packs[i].isPurchasing);
  }

  const LayoutNode root = lay();
  const auto& popular = byId(root, "topup.pack." + model.packs[1].pack.productId);
  // A pack with a badge gets an accent outline; one without keeps the subtle border checked below.
  EXPECT_EQ(popular.node->children[1]->shape.stroke, kAccent.withAlpha(0.45));
  EXPECT_EQ(popular.node->children[1]->shape.cornerRadius, 11);
  EXPECT_EQ(ViewQuery::texts(popular), (std::vector<std::string>{"5,000 Credits", "Popular", "Popular Pack", "$5.99"}));
  const auto& starter = byId(root, "topup.pack." + model.packs[0].pack.productId);
  EXPECT_EQ(starter.node->children[1]->shape.stroke, TarnGlassTokens::borderSubtle);
  // The price button is at least 74 points wide.
  EXPECT_GE(byId(root, buyId(0)).frame.size.width, 74);

  // Wording and digit grouping come from different arguments: Turkish words with the en-US locale
  // keep 5,000, and English words with tr-TR give 5.000.
  const auto turkish =
      TarnAppleCreditTopUpModel::make(billing_->snapshot(), wallet_->snapshot(), TarnLanguage::tr, "en-US");
  EXPECT_EQ(turkish.packs[1].creditsText, "5,000 Kredi");  // grouping follows the user's locale, not the language
  EXPECT_EQ(turkish.packs[1].title, "Popüler Paket");
  EXPECT_EQ(turkish.packs[3].badge, "En Avantajlı");
  const auto grouped =
      TarnAppleCreditTopUpModel::make(billing_->snapshot(), wallet_->snapshot(), TarnLanguage::en, "tr-TR");
  EXPECT_EQ(grouped.packs[1].creditsText, "5.000 Credits");
}

TEST_F(TarnAppleCreditTopUpSheetTests, ABadgeInOnlyOneLanguage) {
  // The two packs cover the two directions of the fallback, which differ: Turkish borrows an
  // English badge when it has none, while English leaves a Turkish-only badge out. So the first
  // pack is not highlighted in English, and the second says New in both languages.
  TarnAppleCreditPack turkishOnly = TarnAppleCreditPack::defaultCatalog()[0];
  turkishOnly.badgeEN = std::nullopt;
  turkishOnly.badgeTR = "Yeni";
  TarnAppleCreditPack englishOnly = TarnAppleCreditPack::defaultCatalog()[2];
  englishOnly.badgeEN = "New";
  englishOnly.badgeTR = std::nullopt;
  billing_->update([&](TarnPurchasesSnapshot& s) { s.creditPacks = {turkishOnly, englishOnly}; });
  const auto en = TarnAppleCreditTopUpModel::make(billing_->snapshot(), wallet_->snapshot(), TarnLanguage::en, "en");
  const auto tr = TarnAppleCreditTopUpModel::make(billing_->snapshot(), wallet_->snapshot(), TarnLanguage::tr, "en");
  EXPECT_FALSE(en.packs[0].isHighlighted());
  EXPECT_EQ(tr.packs[0].badge, "Yeni");
  EXPECT_EQ(en.packs[1].badge, "New");
  EXPECT_EQ(tr.packs[1].badge, "New");
}

TEST_F(TarnAppleCreditTopUpSheetTests, StorePricesReplaceTheFallbackOnceLoaded) {
  sheet();
  EXPECT_EQ(sheet_->model().packs[0].priceText, "$2.99");
  // Prices are looked up by product id, so loading one leaves the other packs on their fallback
  // price.
  billing_->update(
      [](TarnPurchasesSnapshot& s) { s.displayPrices[TarnAppleCreditPack::defaultCatalog()[0].productId] = "₺99,99"; });
  EXPECT_EQ(sheet_->model().packs[0].priceText, "₺99,99");
  EXPECT_EQ(sheet_->model().packs[1].priceText, "$5.99");
}

TEST_F(TarnAppleCreditTopUpSheetTests, BuyingOnePackLocksEveryPriceButtonAndMarksOnlyItsRow) {
  signIn();
  sheet(TarnLanguage::tr);
  LayoutNode root = lay();
  ASSERT_TRUE(strevio::test::pressAt(root, &byId(root, buyId(1))));
  drainMainQueue();
  ASSERT_EQ(billing_->count(Billing::purchaseCreditPack), 1u);
  const auto* call = billing_->last(Billing::purchaseCreditPack);
  EXPECT_EQ(call->pack, TarnAppleCreditPack::defaultCatalog()[1]);
  EXPECT_EQ(call->language, TarnLanguage::tr);

  billing_->update([](TarnPurchasesSnapshot& s) {
    // A single product id marks the running purchase. Its presence locks each of the four buttons,
    // and the row whose id matches also shows the spinner.
    s.purchasingProductId = TarnAppleCreditPack::defaultCatalog()[1].productId;
    s.statusBanner = status(true, true, "5000 kredi için App Store ile iletişim kuruluyor…");
  });
  root = lay();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(byId(root, buyId(i)).node->enabled);
    EXPECT_EQ(has(byId(root, buyId(i)), "topup.pack.progress"), i == 1);
  }
  EXPECT_NE(ViewQuery::findText(root, "5000 kredi için App Store ile iletişim kuruluyor…"), nullptr);

  // The purchase outlives the sheet: the task holds the store, not the view.
  sheet_.reset();
  // With the sheet gone, completing the call still has to let the purchase task run to its end.
  billing_->completeAll();
  drainMainQueue();
}

TEST_F(TarnAppleCreditTopUpSheetTests, AnEmptyPackListStillShowsTheDividerAndFooter) {
  billing_->update([](TarnPurchasesSnapshot& s) { s.creditPacks.clear(); });
  sheet();
  const LayoutNode root = lay();
  // Either form is accepted, a container without children or one without text, so the test does
  // not fix how an empty list is built.
  EXPECT_TRUE(byId(root, "topup.packs").children.empty() || ViewQuery::texts(byId(root, "topup.packs")).empty());
  EXPECT_NE(ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::divider; }), nullptr);
  EXPECT_TRUE(has(root, "topup.restore"));
  EXPECT_TRUE(has(root, "topup.privacy"));
  EXPECT_TRUE(has(root, "topup.terms"));
}

TEST_F(TarnAppleCreditTopUpSheetTests, AppearingStartsTheStoreAndLoadsProductsEachTime) {
  sheet();
  const LayoutNode root = lay();
  ASSERT_TRUE(root.node->onAppear);
  root.node->onAppear();
  EXPECT_TRUE(billing_->calls().empty());  // the task starts on the main queue
  drainMainQueue();
  // The order is part of the check: the store is started before its products are requested.
  EXPECT_EQ(billing_->operations(), (std::vector<Billing>{Billing::startIfNeeded, Billing::loadProducts}));
  EXPECT_EQ(billing_->calls()[0].forceEnable, true);

  // Disappearing cancels the load the sheet waits for; the next appearance asks again.
  root.node->onDisappear();
  // Draining here lets the cancelled task unwind before the next appearance starts a new one.
  drainMainQueue();
  root.node->onAppear();
  drainMainQueue();
  EXPECT_EQ(billing_->operations(), (std::vector<Billing>{Billing::startIfNeeded, Billing::loadProducts,
                                                          Billing::startIfNeeded, Billing::loadProducts}));
  // Calls 1 and 3 are the two loads: the first no longer has a task waiting on it, the second
  // still does.
  EXPECT_FALSE(billing_->calls()[1].completion->isWaiting());
  EXPECT_TRUE(billing_->calls()[3].completion->isWaiting());
}

TEST_F(TarnAppleCreditTopUpSheetTests, ButtonsCallTheStoresAndTheLinksOpenTheMakersPages) {
  billing_->update([](TarnPurchasesSnapshot& s) { s.pendingReceipts = receipts(1); });
  sheet(TarnLanguage::tr);
  const LayoutNode root = lay();
  EXPECT_EQ(byId(root, "topup.close").node->accessibilityLabel, "Kapat");
  ASSERT_TRUE(strevio::test::pressAt(root, &byId(root, "topup.close")));
  EXPECT_EQ(closes_, 1);
  // The sign-in button exists here because no one has signed in. Its call is recorded without a
  // drain, unlike the restore below, which runs as a task.
  ASSERT_TRUE(strevio::test::pressAt(root, &byId(root, "topup.signIn")));
  EXPECT_EQ(wallet_->operations(), (std::vector<Wallet>{Wallet::startOneClickSignIn}));
  ASSERT_TRUE(strevio::test::pressAt(root, &byId(root, "topup.restore")));
  drainMainQueue();
  EXPECT_EQ(billing_->last(Billing::restorePurchases)->language, TarnLanguage::tr);

  ASSERT_TRUE(strevio::test::pressAt(root, &byId(root, "topup.privacy")));
  ASSERT_TRUE(strevio::test::pressAt(root, &byId(root, "topup.terms")));
  EXPECT_EQ(opener_->opened(), (std::vector<std::string>{"https://veyra.app/privacy", "https://veyra.app/terms"}));
  EXPECT_EQ(closes_, 1);  // the sheet stays open
  EXPECT_NE(ViewQuery::findText(root, "Gizlilik"), nullptr);
  EXPECT_NE(ViewQuery::findText(root, "Koşullar"), nullptr);
  EXPECT_EQ(byId(root, "topup.privacy").node->accessibilityRole, "link");
}

TEST_F(TarnAppleCreditTopUpSheetTests, RestoringShowsProgressAndDisablesOnlyRestore) {
  billing_->update([](TarnPurchasesSnapshot& s) {
    s.isRestoring = true;
    s.pendingReceipts = receipts(2);
  });
  // Signing in and adding receipts make the buy and retry buttons usable, so the check that
  // restoring leaves them alone means something.
  signIn();
  sheet();
  const LayoutNode root = lay();
  const auto& restore = byId(root, "topup.restore");
  EXPECT_FALSE(restore.node->enabled);
  EXPECT_TRUE(has(restore, "topup.restore.progress"));
  EXPECT_NE(ViewQuery::findText(restore, "Restore Purchases"), nullptr);
  EXPECT_TRUE(byId(root, "topup.retry").node->enabled);
  EXPECT_TRUE(byId(root, buyId(0)).node->enabled);
}

TEST_F(TarnAppleCreditTopUpSheetTests, WithoutAnAppStoreTheSheetSaysSoOnceAndNothingCanBeBought) {
  const struct {
    TarnLanguage language;
    const char* message;
  } rows[] = {{TarnLanguage::en, "In-app purchases are not available on this system."},
              {TarnLanguage::tr, "Bu sistemde uygulama içi satın alma kullanılamıyor."}};
  // The user is signed in, so the locked buy buttons can be put down to the missing store and not
  // to the sign-in rule.
  signIn();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    billing_->update([](TarnPurchasesSnapshot& s) {
      s.isStoreAvailable = false;
      s.pendingReceipts = receipts(1);
      // What a tap on a pack left before: it gives way to the one message.
      s.statusBanner = status(false, false, "This credit pack is not yet active in App Store Connect (x).");
    });
    sheet(row.language);
    const LayoutNode root = lay();
    const auto& banner = byId(root, "topup.banner");
    // The list holds the one message alone, so the earlier status is replaced and not merely
    // joined by it.
    EXPECT_EQ(ViewQuery::texts(banner), std::vector<std::string>{row.message});
    EXPECT_EQ(ViewQuery::findText(root, "This credit pack is not yet active in App Store Connect (x)."), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(byId(root, buyId(i)).node->enabled) << i;
    EXPECT_FALSE(byId(root, "topup.restore").node->enabled);
    EXPECT_TRUE(byId(root, "topup.retry").node->enabled);  // queued receipts still go to the gateway
  }
}

TEST_F(TarnAppleCreditTopUpSheetTests, TheSheetIs460WideWithTheColumnInside) {
  signIn();
  billing_->update([](TarnPurchasesSnapshot& s) { s.statusBanner = status(false, true, "Done"); });
  sheet();
  const LayoutNode root = lay();
  EXPECT_EQ(root.frame.size.width, 460);
  const auto& row = byId(root, "topup.pack." + TarnAppleCreditPack::defaultCatalog()[0].productId);
  // The column is 460 less a margin of 18 on either side, which leaves 424.
  EXPECT_EQ(row.frame.size.width, 424);
  EXPECT_EQ(row.frame.origin.x, 18);
  EXPECT_EQ(byId(root, "topup.balance").frame.size.width, 424);
  EXPECT_EQ(byId(root, "topup.banner").frame.size.width, 424);
  // Children in order, 14 apart.
  const double balanceTop = byId(root, "topup.balance").frame.origin.y;
  const double bannerTop = byId(root, "topup.banner").frame.origin.y;
  EXPECT_EQ(bannerTop, balanceTop + byId(root, "topup.balance").frame.size.height + 14);
  // The background is looked up by shape kind and fill colour, and must span the full 460, margins
  // included.
  const auto* ground = ViewQuery::find(root, [](const LayoutNode& n) {
    return n.node->kind == ViewKind::shape && n.node->shape.fill == TarnAppleCreditTopUpSheet::background;
  });
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->frame.size.width, 460);
}

TEST_F(TarnAppleCreditTopUpSheetTests, TheTextsReadInOrder) {
  signIn();
  sheet();
  // The user is signed in, with no receipt pending and no status, so neither the prompt, the
  // notice nor the banner adds to this list. Comparing all of it catches a text that is missing,
  // doubled or out of place.
  const auto texts = ViewQuery::texts(lay());
  EXPECT_EQ(texts, (std::vector<std::string>{"Add Veyra Credits",
                                             "Billed securely via Apple App Store · Synced across all your devices",
                                             "Current Shared Balance",
                                             "1250 credits",
                                             "ada@example.com",
                                             "2,000 Credits",
                                             "Starter Pack",
                                             "$2.99",
                                             "5,000 Credits",
                                             "Popular",
                                             "Popular Pack",
                                             "$5.99",
                                             "10,000 Credits",
                                             "Pro Pack",
                                             "$11.99",
                                             "25,000 Credits",
                                             "Best Value",
                                             "Power Pack",
                                             "$27.99",
                                             "Restore Purchases",
                                             "Privacy",
                                             "Terms"}));
}

TEST_F(TarnAppleCreditTopUpSheetTests, AFixedLanguageChangesOnlyWhenTheParentPassesOne) {
  sheet();
  EXPECT_EQ(sheet_->model().title, "Add Veyra Credits");
  // This changes the app-wide language; the sheet was created with one of its own and must not
  // follow.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  drainMainQueue();
  EXPECT_EQ(sheet_->model().title, "Add Veyra Credits");
  int changes = 0;
  sheet_->setOnChange([&] { ++changes; });
  // Passing a language to the sheet itself does switch it, and the change is reported once to the
  // onChange callback.
  sheet_->setLanguage(TarnLanguage::tr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(sheet_->model().title, "Veyra Kredisi Yükle");
  EXPECT_EQ(sheet_->model().subtitle, "Apple App Store güvencesiyle · Tüm cihazlarınızda ortak cüzdan");
  EXPECT_EQ(sheet_->model().signIn->buttonTitle, "Bağlan");
  EXPECT_EQ(sheet_->model().restoreTitle, "Satın Alımları Geri Yükle");
}

TEST_F(TarnAppleCreditTopUpSheetTests, TheSheetStopsObservingWhenItGoes) {
  sheet();
  // Each port has one observer, the sheet, so the counts must fall to zero once the fixture drops
  // its reference.
  EXPECT_EQ(billing_->observerCount(), 1u);
  EXPECT_EQ(wallet_->observerCount(), 1u);
  sheet_.reset();
  EXPECT_EQ(billing_->observerCount(), 0u);
  EXPECT_EQ(wallet_->observerCount(), 0u);
}

}  // namespace
}  // namespace tarn
