#pragma once
// The sheet in which an App Store build sells credit packs for the shared wallet: the balance (or a
// sign-in prompt), receipts still waiting for the gateway, the last billing banner, one row per pack
// with its price button, restore, and the privacy and terms links. It keeps no data: everything comes
// from the billing and wallet ports, and every button calls one of their operations; outcomes come back
// only through the stores' published state.
//
// Main thread only. Make it with create(): the tasks it starts hold the ports, never the sheet.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnAppleCreditTopUpModel.h"
#include "TarnKit/UI/TarnCreditsAccountPort.h"
#include "TarnKit/UI/TarnPurchasesPort.h"
#include "TarnKit/UI/TarnStoreObservation.h"
#include "TarnKit/UI/TarnURLOpener.h"

namespace tarn {

class TarnAppleCreditTopUpSheet : public std::enable_shared_from_this<TarnAppleCreditTopUpSheet> {
 public:
  static constexpr double width = 460;
  // The sheet's own ground, whatever the host's appearance.
  static constexpr platform::GraphicsColor background = platform::GraphicsColor::rgb(0.08, 0.08, 0.13);

  struct Options {
    // The maker's pages behind the footer links.
    std::string privacyPolicyURL = "https://veyra.app/privacy";
    std::string termsOfUseURL = "https://veyra.app/terms";
    // Groups the pack credits; the user's formatting locale when empty.
    std::string packLocale;
    // Opens the links; the desktop's browser when absent.
    std::shared_ptr<TarnURLOpener> urlOpener;
  };

  static std::shared_ptr<TarnAppleCreditTopUpSheet> create(std::shared_ptr<TarnPurchasesPort> billingStore,
                                                           std::shared_ptr<TarnCreditsAccountPort> creditsStore,
                                                           platform::GraphicsColor accentColor, TarnLanguage language,
                                                           std::function<void()> onClose, Options options);
  static std::shared_ptr<TarnAppleCreditTopUpSheet> create(std::shared_ptr<TarnPurchasesPort> billingStore,
                                                           std::shared_ptr<TarnCreditsAccountPort> creditsStore,
                                                           platform::GraphicsColor accentColor, TarnLanguage language,
                                                           std::function<void()> onClose);
  TarnAppleCreditTopUpSheet(std::shared_ptr<TarnPurchasesPort> billingStore,
                            std::shared_ptr<TarnCreditsAccountPort> creditsStore, platform::GraphicsColor accentColor,
                            TarnLanguage language, std::function<void()> onClose, Options options);
  ~TarnAppleCreditTopUpSheet();
  TarnAppleCreditTopUpSheet(const TarnAppleCreditTopUpSheet&) = delete;
  TarnAppleCreditTopUpSheet& operator=(const TarnAppleCreditTopUpSheet&) = delete;

  // MARK: Model.
  TarnAppleCreditTopUpModel model() const;
  TarnLanguage language() const { return language_; }
  // The parent passes a new language; the next body shows it.
  void setLanguage(TarnLanguage language);
  // Called after either store changed (and after a new language), so the host builds the body again.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // Raised on every such change.
  uint64_t revision() const { return revision_; }

  // MARK: Presentation.
  platform::ui::View body() const;

  // MARK: Actions.
  // On screen: a task asks the billing store to start (always) and to load its products. Cancelled by
  // disappear(); runs again on every appearance.
  void appear();
  void disappear();
  void close();
  void signIn();
  void retryDelivery();
  void purchase(const TarnAppleCreditPack& pack);
  void restorePurchases();
  // The sheet stays open.
  void openPrivacyPolicy();
  void openTermsOfUse();

 private:
  void changed();
  platform::ui::View header(const TarnAppleCreditTopUpModel& model) const;
  platform::ui::View account(const TarnAppleCreditTopUpModel& model) const;
  platform::ui::View pendingNotice(const TarnAppleCreditTopUpModel::PendingNotice& notice) const;
  platform::ui::View banner(const TarnAppleCreditTopUpModel::Banner& banner) const;
  platform::ui::View packRow(const TarnAppleCreditTopUpModel::PackRow& row) const;
  platform::ui::View footer(const TarnAppleCreditTopUpModel& model) const;
  // Runs the action on the sheet if it still exists when the view's button fires.
  std::function<void()> weakly(void (TarnAppleCreditTopUpSheet::*action)()) const;

  std::shared_ptr<TarnPurchasesPort> billing_;
  std::shared_ptr<TarnCreditsAccountPort> credits_;
  platform::GraphicsColor accent_;
  TarnLanguage language_;
  std::function<void()> onClose_;
  Options options_;
  std::function<void()> onChange_;
  uint64_t revision_ = 0;
  TarnStoreObservation billingObservation_;
  TarnStoreObservation creditsObservation_;
  platform::MainTask appearance_;
};

}  // namespace tarn
