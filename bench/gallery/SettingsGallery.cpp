// The "settings" sheet: the App Store credit top-up sheet in its states (signed out, buying, failures,
// restoring, pending receipts), each in English, Turkish and Arabic (right to left), driven by test ports.
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnProductPalette.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnAppleCreditTopUpSheet.h"
#include "TarnKit/UI/TarnRecordingCreditsAccountPort.h"
#include "TarnKit/UI/TarnRecordingPurchasesPort.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using namespace platform::ui;
using tarn::TarnLanguage;

// Describes one column of the sheet. The states below name their fields in designated
// initialisers, which C++ requires in declaration order, so moving a field here breaks those
// lists.
struct TopUpState {
  bool signedIn = false;
  // Only matters while signedIn is true; topUp() ignores it otherwise.
  bool profile = true;
  int pending = 0;
  bool retrying = false;
  bool restoring = false;
  // An index into the snapshot's credit packs, not a product id; empty means no purchase is under
  // way.
  std::optional<int> purchasing{};
  std::optional<tarn::TarnBillingActionStatus> banner{};
};

// The two flags are independent: the buying state sets both, the failed and cancelled states
// neither. Leaving out the detail gives a banner with a headline alone.
tarn::TarnBillingActionStatus banner(bool running, bool success, std::string headline,
                                     std::optional<std::string> detail = std::nullopt) {
  tarn::TarnBillingActionStatus status;
  status.isRunning = running;
  status.isSuccess = success;
  status.headline = std::move(headline);
  status.detail = std::move(detail);
  return status;
}

// Builds fresh ports for each cell, so no state leaks from one cell to the next. Both snapshots
// are filled before the sheet is created and its body taken, so the body is built from the
// finished state.
View topUp(const TopUpState& state, TarnLanguage language) {
  auto billing = std::make_shared<tarn::TarnRecordingPurchasesPort>();
  auto wallet = std::make_shared<tarn::TarnRecordingCreditsAccountPort>();
  billing->update([&](tarn::TarnPurchasesSnapshot& s) {
    // Gives each receipt its own id: a count of 2 yields "pending-0" and "pending-1".
    for (int i = 0; i < state.pending; ++i) {
      tarn::TarnPendingAppleCreditReceipt receipt;
      receipt.transactionId = "pending-";
      receipt.transactionId += std::to_string(i);
      s.pendingReceipts.push_back(receipt);
    }
    s.isReconcilingPending = state.retrying;
    s.isRestoring = state.restoring;
    // The index is not checked against the list, so the packs the snapshot starts with must
    // include it. The value 1 used below means the second pack.
    if (state.purchasing) s.purchasingProductId = s.creditPacks[static_cast<std::size_t>(*state.purchasing)].productId;
    s.statusBanner = state.banner;
  });
  wallet->update([&](tarn::TarnCreditsAccountSnapshot& s) {
    s.isSignedIn = state.signedIn;
    // Signed in without a profile is a state of its own: the profile then stays unset while
    // isSignedIn is true.
    if (state.signedIn && state.profile) {
      tarn::TarnCreditAccountProfile profile;
      // 12345000000 is 12345 times the credit unit of 1000000 set on the next line.
      profile.availableMicros = 12345000000;
      profile.creditUnitMicros = 1000000;
      profile.email = "ada@example.com";
      s.profile = profile;
    }
  });
  tarn::TarnAppleCreditTopUpSheet::Options options;
  // Arabic falls into the second branch and shares the English pack locale.
  options.packLocale = language == TarnLanguage::tr ? "tr-TR" : "en-US";
  options.urlOpener = std::make_shared<tarn::TarnRecordingURLOpener>();
  const auto accent = tarn::TarnProductPalette(tarn::TarnProductPalette::deepViolet).accentColor();
  auto sheet = tarn::TarnAppleCreditTopUpSheet::create(
      billing, wallet, accent, language, [] {}, options);
  View body = sheet->body();
  if (language.isRTL()) body = body.layoutDirection(LayoutDirection::rightToLeft);
  return body;
}

const gallery::GallerySheetRegistration registration("settings", [](const std::string& folder) {
  // Every state in every language: one row per language, one column per state.
  std::vector<gallery::GalleryCell> cells;
  // Languages form the outer loop and states the inner one, which is the order writeViewSheet()
  // needs to put each language on a row.
  for (const TarnLanguage language : {TarnLanguage::en, TarnLanguage::tr, TarnLanguage::ar}) {
    std::string tag(language.rawValue());
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto t = [language](const char* en, const char* tr) { return tarn::tarnText(en, tr, language); };
    // Rebuilt for each language because the banners hold text already translated by t. The state
    // names are used only in captions and stay in English.
    const std::vector<std::pair<std::string, TopUpState>> states{
        {"signed out, 2 pending receipts", {.signedIn = false, .pending = 2}},
        {"signed in, profile not yet loaded", {.signedIn = true, .profile = false}},
        {"buying the Popular pack",
         {.signedIn = true,
          .purchasing = 1,
          .banner = banner(
              true, true,
              t("Contacting App Store for 5000 credits…", "5000 kredi için App Store ile iletişim kuruluyor…"))}},
        {"failure with detail, restoring",
         {.signedIn = true,
          .restoring = true,
          .banner = banner(false, false, t("Credit purchase failed.", "Kredi satın alma başarısız oldu."),
                           t("The App Store could not complete the request because the network connection was lost "
                             "while the payment sheet was open. Try again.",
                             "Ödeme penceresi açıkken ağ bağlantısı koptuğu için App Store isteği tamamlayamadı. "
                             "Tekrar deneyin."))}},
        {"credited, retry running",
         {.signedIn = true,
          .pending = 3,
          .retrying = true,
          .banner =
              banner(false, true,
                     t("✓ Added +5000 credits to your Veyra wallet!", "✓ Veyra cüzdanınıza +5000 kredi eklendi!"))}},
        {"cancelled, pending receipt",
         {.signedIn = true,
          .pending = 1,
          .banner = banner(false, false, t("Purchase cancelled.", "Satın alma iptal edildi."))}},
    };
    for (const auto& [name, state] : states) cells.push_back({tag + " · " + name, topUp(state, language)});
  }
  // The 6 columns must match the number of states, or languages would spill across rows. Now 3 * 6
  // = 18 cells give 3 rows, a sheet of 20 + 6 * 480 = 2900 by 20 + 3 * 698 = 2114 points.
  return gallery::writeViewSheet(folder + "/settings.png", cells, {460, 660}, 6);
});

}  // namespace
