#pragma once
// Everything the App Store top-up sheet shows, derived from the two stores' snapshots and the sheet's
// language: texts, which parts show, and which buttons are enabled or busy. Pure; rebuilt on every change.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnCreditsAccountSnapshot.h"
#include "TarnKit/UI/TarnPurchasesSnapshot.h"

namespace tarn {

struct TarnAppleCreditTopUpModel {
  struct BalanceCard {
    std::string label;
    int64_t credits = 0;
    std::string balanceText;  // "1250 credits": no grouping
    std::optional<std::string> email;
  };
  struct SignInPrompt {
    std::string message;
    std::string buttonTitle;
    bool buttonEnabled = true;
  };
  struct PendingNotice {
    std::string message;
    std::string retryTitle;
    bool isRetrying = false;  // the retry button shows a progress indicator and is disabled
  };
  enum class BannerIndicator { progress, success, warning };
  struct Banner {
    BannerIndicator indicator = BannerIndicator::warning;
    std::string headline;
    std::optional<std::string> detail;  // present only when not empty
  };
  struct PackRow {
    TarnAppleCreditPack pack;
    std::string creditsText;  // "5,000 Credits": grouped by the user's formatting locale
    std::string title;
    std::optional<std::string> badge;  // present exactly when the pack is highlighted
    std::string priceText;
    bool isPurchasing = false;
    bool buttonEnabled = true;
    bool isHighlighted() const { return badge.has_value(); }
  };

  std::string title;
  std::string subtitle;
  // Exactly one of the two.
  std::optional<BalanceCard> balance;
  std::optional<SignInPrompt> signIn;
  std::optional<PendingNotice> pending;
  std::optional<Banner> banner;
  std::vector<PackRow> packs;
  std::string restoreTitle;
  bool isRestoring = false;
  bool restoreEnabled = true;  // false, like every price button, when the system has no app store
  std::string privacyTitle;
  std::string termsTitle;

  // packLocale: the formatting locale of the pack credits (the user's, not the sheet's language).
  static TarnAppleCreditTopUpModel make(const TarnPurchasesSnapshot& purchases,
                                        const TarnCreditsAccountSnapshot& account, TarnLanguage language,
                                        const std::string& packLocale);
  static BannerIndicator indicatorFor(const TarnBillingActionStatus& status);
};

}  // namespace tarn
