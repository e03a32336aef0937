/*
 * Maps a purchases snapshot and an account snapshot onto the finished texts and flags of the
 * top-up sheet. The result holds either a balance card or a sign-in prompt, at most one banner,
 * and one row for each credit pack. It describes a single moment and does not follow its sources,
 * so it has to be made again when a snapshot or the language changes.
 */
#include "TarnKit/UI/TarnAppleCreditTopUpModel.h"

#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCreditsUIFormatter.h"

namespace tarn {

TarnAppleCreditTopUpModel::BannerIndicator TarnAppleCreditTopUpModel::indicatorFor(
    const TarnBillingActionStatus& status) {
  // Running is tested first, so a status that is also marked successful still shows progress.
  // Failure has no flag of its own here: whatever is neither running nor successful becomes a
  // warning.
  if (status.isRunning) return BannerIndicator::progress;
  if (status.isSuccess) return BannerIndicator::success;
  return BannerIndicator::warning;
}

TarnAppleCreditTopUpModel TarnAppleCreditTopUpModel::make(const TarnPurchasesSnapshot& purchases,
                                                          const TarnCreditsAccountSnapshot& account,
                                                          TarnLanguage language, const std::string& packLocale) {
  const auto t = [language](std::string_view en, std::string_view tr) { return tarnText(en, tr, language); };
  TarnAppleCreditTopUpModel model;
  model.title = t("Add Veyra Credits", "Veyra Kredisi Yükle");
  model.subtitle = t("Billed securely via Apple App Store · Synced across all your devices",
                     "Apple App Store güvencesiyle · Tüm cihazlarınızda ortak cüzdan");

  // The card reads the profile, so being signed in is not enough; without a profile the prompt
  // branch is taken.
  if (account.isSignedIn && account.profile) {
    BalanceCard card;
    card.label = t("Current Shared Balance", "Mevcut Ortak Bakiye");
    card.credits = TarnCreditsUIFormatter::roundedWalletCredits(account.profile->availableMicros,
                                                                account.profile->creditUnitMicros);
    // Built from the rounded number stored in the card, so the text and the number cannot
    // disagree.
    card.balanceText = std::to_string(card.credits) + " " + t("credits", "kredi");
    if (account.profile->email && !account.profile->email->empty()) card.email = account.profile->email;
    model.balance = std::move(card);
  } else {
    model.signIn = SignInPrompt{
        .message = t("Sign in to your Veyra account so purchased credits are synced to your shared balance.",
                     "Satın alınan kredilerin ortak bakiyenize işlenmesi için Veyra hesabınıza bağlanın."),
        .buttonTitle = t("Sign In", "Bağlan"),
        .buttonEnabled = !account.isSigningIn,
    };
  }

  // Shown whatever the sign-in state or store availability, since these receipts are already paid.
  if (!purchases.pendingReceipts.empty()) {
    const std::string count = std::to_string(purchases.pendingReceipts.size());
    model.pending = PendingNotice{
        .message = t(count + " paid Apple receipt(s) waiting to be credited.",
                     "Hesabınıza işlenmeyi bekleyen " + count + " Apple makbuzu var."),
        .retryTitle = t("Retry Delivery", "Tekrar İşle"),
        .isRetrying = purchases.isReconcilingPending,
    };
  }

  if (!purchases.isStoreAvailable) {
    // Without a store every purchase and restore can only fail, each with a text of its own; the sheet
    // says why once instead.
    model.banner = Banner{.indicator = BannerIndicator::warning,
                          .headline = t("In-app purchases are not available on this system.",
                                        "Bu sistemde uygulama içi satın alma kullanılamıyor."),
                          .detail = std::nullopt};
  } else if (purchases.statusBanner) {
    // Reached only when a store is available; otherwise the notice above takes the single banner
    // and any status is left out.
    const TarnBillingActionStatus& status = *purchases.statusBanner;
    Banner banner{.indicator = indicatorFor(status), .headline = status.headline, .detail = std::nullopt};
    if (status.detail && !status.detail->empty()) banner.detail = status.detail;
    model.banner = std::move(banner);
  }

  // One running purchase locks every row, not just its own. While pack A is being bought, A is
  // marked as purchasing, and the buttons of both A and B are disabled.
  const bool purchaseLocked =
      purchases.purchasingProductId.has_value() || !account.isSignedIn || !purchases.isStoreAvailable;
  for (const TarnAppleCreditPack& pack : purchases.creditPacks) {
    PackRow row;
    row.pack = pack;
    // The digit grouping follows packLocale and the word after it follows language, so the two can
    // differ.
    row.creditsText = TarnCreditsUIFormatter::groupedInteger(pack.credits, packLocale) + " " + t("Credits", "Kredi");
    row.title = tarnText(pack.titleEN, pack.titleTR, language);
    const std::string badge = tarnText(pack.badgeEN.value_or(""), pack.badgeTR.value_or(""), language);
    // Left unset when the text is empty, so a badge that is present always has something to show.
    if (!badge.empty()) row.badge = badge;
    row.priceText = purchases.displayPrice(pack);
    row.isPurchasing = purchases.isPurchasing(pack);
    row.buttonEnabled = !purchaseLocked;
    model.packs.push_back(std::move(row));
  }

  model.restoreTitle = t("Restore Purchases", "Satın Alımları Geri Yükle");
  model.isRestoring = purchases.isRestoring;
  // Restoring needs a store but no sign-in, and a running purchase does not lock it.
  model.restoreEnabled = purchases.isStoreAvailable;
  model.privacyTitle = t("Privacy", "Gizlilik");
  model.termsTitle = t("Terms", "Koşullar");
  return model;
}

}  // namespace tarn
