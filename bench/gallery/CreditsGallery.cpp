// The "credits" sheet: the sign-in block, the budget summary and editor, the header pill and the wallet popover
// in their states (signed out and in, busy, errors), in English, Turkish and Arabic (right to left). Writes
// credits-blocks.png, credits-pills.png and credits-popover.png.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/LayoutDirection.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/UI/TarnAppBudgetEditorBlock.h"
#include "TarnKit/UI/TarnAppBudgetSummaryBlock.h"
#include "TarnKit/UI/TarnCreditsAuthBlock.h"
#include "TarnKit/UI/TarnCreditsHeaderPill.h"
#include "TarnKit/UI/TarnCreditsWalletPopover.h"
#include "TarnKit/UI/TarnRecordingClipboard.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using gallery::GalleryCell;
using gallery::Keep;
using namespace platform::ui;
using tarn::TarnLanguage;

// Builds a new account store, URL opener and clipboard on every call, so a block that changes its
// account state cannot alter another cell. The snapshot is taken by value and moved into the
// store, which leaves a caller's named snapshot as it was.
tarn::TarnCreditsViewServices services(Keep& keep, tarn::TarnCreditsAccountSnapshot snapshot) {
  auto store = keep(std::make_shared<tarn::TarnRecordingCreditsAccountPort>(std::move(snapshot)));
  return {store, keep(std::make_shared<tarn::TarnRecordingURLOpener>()),
          keep(std::make_shared<tarn::TarnRecordingClipboard>())};
}

// The amounts are in micros and agree with each other: 1,262,500 balance less 12,000 held gives
// 1,250,500 available. At 1000 micros to a credit that is 1250.5 credits, so the number formatting
// has both thousands and a fraction to deal with in each language.
tarn::TarnCreditAccountProfile profile() {
  tarn::TarnCreditAccountProfile p;
  p.email = "ada.lovelace@example.com";
  p.availableMicros = 1'250'500;
  p.balanceMicros = 1'262'500;
  p.heldMicros = 12'000;
  p.creditUnitMicros = 1000;
  return p;
}

// The daily figures give 41 / 50 = 82%, the share quoted in the warning text of signedIn().
// nearLimit is set by hand and not worked out from them, so change the numbers, the flag and that
// sentence together.
tarn::TarnAppBudgetStatus budget() {
  tarn::TarnAppBudgetStatus b;
  b.app = "Strevio";
  b.dailyLimitCredits = 50;
  b.spentTodayCredits = 41;
  b.monthlyLimitCredits = 0;
  b.spentMonthCredits = 380;
  b.nearLimit = true;
  return b;
}

// The common starting point for the signed-in cells of all three sheets. It returns a fresh value,
// so callers edit their own copy, but a change made here shows in the blocks, the pills and the
// popovers alike. It starts in the warning state, which a cell that wants another state has to
// override.
tarn::TarnCreditsAccountSnapshot signedIn() {
  tarn::TarnCreditsAccountSnapshot s;
  s.isSignedIn = true;
  s.profile = profile();
  s.currentAppName = "Strevio";
  s.currentAppBudget = budget();
  s.healthStatus = tarn::TarnCreditsHealthStatus::warning;
  // The message is plain data and is not translated, so it stays English in the Turkish and Arabic
  // cells too.
  s.budgetWarnings = {{"budget", "warning", std::nullopt, "Strevio has used 82% of today's cap."}};
  return s;
}

// The complete URI repeats the user code in its query, so the two must be changed together.
tarn::TarnDeviceSignInStart device() {
  tarn::TarnDeviceSignInStart d;
  d.userCode = "WDJB-MJHT";
  d.verificationURI = "https://portal.example.com/device";
  d.verificationURIComplete = "https://portal.example.com/device?code=WDJB-MJHT";
  return d;
}

// Sets the direction in both cases, so a left-to-right cell does not depend on what surrounds it.
View directed(const View& view, TarnLanguage language) {
  return view.layoutDirection(language.isRTL() ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight);
}

// A block on the popover's dark ground, as it is embedded.
View panel(const View& view, TarnLanguage language) {
  // The padding comes before the frame, so the 14 points lie inside the fixed width and leave 352
  // - 28 = 324 for the block. The height is left open and follows the content. The direction goes
  // on last, around the frame and the background.
  return directed(
      view.padding(14)
          .frame(FrameSpec{.width = 352,
                           .height = std::nullopt,
                           .minWidth = std::nullopt,
                           .idealWidth = std::nullopt,
                           .maxWidth = std::nullopt,
                           .minHeight = std::nullopt,
                           .idealHeight = std::nullopt,
                           .maxHeight = std::nullopt,
                           .alignment = Alignment::topLeading()})
          .background(RoundedRectangle(12, platform::GraphicsColor::rgb(18 / 255.0, 21 / 255.0, 40 / 255.0, 0.97))),
      language);
}

// Adds eight cells for each language, 24 in all, in the same order each time. Each scope builds
// its own block, brings it into the wanted state and only then takes body(), so the view is made
// from the finished state.
std::vector<GalleryCell> blockCells(Keep& keep) {
  std::vector<GalleryCell> cells;
  const auto accent = tarn::TarnGlassTokens::accentCyan;
  const std::vector<TarnLanguage> languages = {TarnLanguage::en, TarnLanguage::tr, TarnLanguage::ar};
  for (TarnLanguage language : languages) {
    const std::string code(language.rawValue());
    {
      // An empty snapshot is the signed-out account. The two toggles and the input go through the
      // block's own methods, because these are states of the block and not of the account.
      auto block = keep(tarn::TarnCreditsAuthBlock::make(services(keep, {}), accent, language, true));
      block->toggleOtherOptions();
      block->toggleManualToken();
      block->setManualTokenInput("veyra_secret");
      cells.push_back({"sign-in, signed out, code entry (" + code + ")", panel(block->body(), language)});
    }
    {
      tarn::TarnCreditsAccountSnapshot s;
      s.isSigningIn = true;
      // A pending connect URL marks the browser way of signing in. The device cell below has the
      // same busy flag but a pending device code instead, so the two cells differ in what the
      // account is waiting for.
      s.pendingConnectURL = platform::Url::parse("https://portal.example.com/baglan");
      auto block = keep(tarn::TarnCreditsAuthBlock::make(services(keep, s), accent, language, true));
      cells.push_back({"sign-in, browser busy (" + code + ")", panel(block->body(), language)});
    }
    {
      tarn::TarnCreditsAccountSnapshot s;
      s.isSigningIn = true;
      s.pendingDeviceSignIn = device();
      auto block = keep(tarn::TarnCreditsAuthBlock::make(services(keep, s), accent, language, true));
      block->toggleOtherOptions();
      cells.push_back({"sign-in, device code (" + code + ")", panel(block->body(), language)});
    }
    {
      auto block = keep(tarn::TarnCreditsAuthBlock::make(services(keep, signedIn()), accent, language, true));
      cells.push_back({"sign-in, signed in (" + code + ")", panel(block->body(), language)});
    }
    {
      // The summary block takes plain values and no services, so this snapshot serves only to
      // supply warnings: the one from signedIn() and the critical one added here, which puts two
      // severities in one cell.
      auto s = signedIn();
      s.budgetWarnings.push_back({"budget", "critical", std::nullopt,
                                  "Monthly spending is over the cap; requests from Strevio are paused until the 1st."});
      auto b = budget();
      b.dailyRatio = 1.04;
      b.exceeded = true;
      cells.push_back(
          {"budget summary, cap reached, warnings (" + code + ")",
           panel(tarn::TarnAppBudgetSummaryBlock("Strevio", b, s.budgetWarnings, language).body(), language)});
    }
    // A missing budget is a different input from a budget whose limits are zero, hence nullopt and
    // not a default status.
    cells.push_back({"budget summary, no budget (" + code + ")",
                     panel(tarn::TarnAppBudgetSummaryBlock("Strevio", std::nullopt, {}, language).body(), language)});
    {
      auto s = signedIn();
      auto editor = keep(tarn::TarnAppBudgetEditorBlock::make(services(keep, s).store, language));
      editor->toggle();
      // Text that is not a number reaches the editor as if typed, and the save attempt that
      // follows is what brings up the invalid state.
      editor->setMonthlyLimitText("abc");
      editor->saveCaps();
      cells.push_back({"budget editor, invalid cap (" + code + ")", panel(editor->body(), language)});
    }
    {
      auto s = signedIn();
      // The busy state comes from the snapshot and not from a call to saveCaps(), so it is already
      // there when the editor is made and no save has to be under way.
      s.isSavingBudget = true;
      auto editor = keep(tarn::TarnAppBudgetEditorBlock::make(services(keep, s).store, language));
      editor->toggle();
      cells.push_back({"budget editor, saving (" + code + ")", panel(editor->body(), language)});
    }
  }
  return cells;
}

std::vector<GalleryCell> pillCells(Keep& keep) {
  std::vector<GalleryCell> cells;
  const auto accent = tarn::TarnGlassTokens::accentCyan;
  for (TarnLanguage language : {TarnLanguage::en, TarnLanguage::tr, TarnLanguage::ar}) {
    const std::string code(language.rawValue());
    // signedIn() carries a warning status and a warning message, so a healthy account needs both
    // removed.
    auto healthy = signedIn();
    healthy.healthStatus = tarn::TarnCreditsHealthStatus::healthy;
    healthy.budgetWarnings.clear();
    auto critical = signedIn();
    critical.healthStatus = tarn::TarnCreditsHealthStatus::critical;
    // This relies on signedIn() having filled the profile. Only the available amount drops to
    // zero; the balance, the held amount and the budget warning stay.
    critical.profile->availableMicros = 0;
    // The empty snapshot stands for signed out. The order here is the order of the cells within
    // each language.
    const std::vector<std::pair<std::string, tarn::TarnCreditsAccountSnapshot>> states = {
        {"signed out", {}}, {"healthy", healthy}, {"warning", signedIn()}, {"critical", critical}};
    for (const auto& [name, snapshot] : states) {
      auto pill = keep(tarn::TarnCreditsHeaderPill::make(services(keep, snapshot), accent, language));
      cells.push_back({"pill, " + name + " (" + code + ")", directed(pill->body(), language)});
    }
  }
  return cells;
}

std::vector<GalleryCell> popoverCells(Keep& keep) {
  std::vector<GalleryCell> cells;
  const auto accent = tarn::TarnGlassTokens::accentCyan;
  for (TarnLanguage language : {TarnLanguage::en, TarnLanguage::tr, TarnLanguage::ar}) {
    const std::string code(language.rawValue());
    auto in = signedIn();
    auto p = keep(tarn::TarnCreditsWalletPopover::make(services(keep, in), accent, language));
    cells.push_back({"popover, signed in (" + code + ")", directed(p->body(), language)});

    // Signed out with a long error that contains bold tags, to show how the popover lays out such
    // a message. The text is the same English in every language.
    tarn::TarnCreditsAccountSnapshot out;
    out.lastError =
        "The gateway rejected the connection code <b>veyra_…</b>: it has expired. Copy a new one from the "
        "portal.";
    auto o = keep(tarn::TarnCreditsWalletPopover::make(services(keep, out), accent, language));
    cells.push_back({"popover, signed out, error (" + code + ")", directed(o->body(), language)});

    // One cell covers two independent conditions, a refresh in progress and the App Store channel.
    // Only the status is made healthy; the budget warning from signedIn() remains.
    auto busy = signedIn();
    busy.isRefreshing = true;
    busy.distributionChannel = tarn::TarnDistributionChannel::appStore;
    busy.healthStatus = tarn::TarnCreditsHealthStatus::healthy;
    auto b = keep(tarn::TarnCreditsWalletPopover::make(services(keep, busy), accent, language));
    cells.push_back({"popover, App Store, refreshing (" + code + ")", directed(b->body(), language)});
  }
  return cells;
}

// Constructing this object at namespace scope is what registers the sheet, so nothing else in the
// file calls the lambda.
const gallery::GallerySheetRegistration registration("credits", [](const std::string& folder) {
  // The cells hold views, while the blocks, stores and other services behind them are handed to
  // keep. It is declared outside the three calls so that it outlives the drawing of every sheet.
  Keep keep;
  bool ok = gallery::writeViewSheet(folder + "/credits-blocks.png", blockCells(keep), {380, 330}, 4);
  // The call stands before ok on purpose: with ok first, && would skip the remaining sheets after
  // one failure. This way all three are attempted and the result is still false if one failed.
  ok = gallery::writeViewSheet(folder + "/credits-pills.png", pillCells(keep), {200, 40}, 4) && ok;
  ok = gallery::writeViewSheet(folder + "/credits-popover.png", popoverCells(keep), {360, 780}, 3) && ok;
  return ok;
});

}  // namespace
