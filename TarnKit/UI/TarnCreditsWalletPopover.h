#pragma once
// The detailed wallet panel: a header with the health dot and a refresh control, then either the signed-in
// wallet (balance card, the application's budget summary and editor, top-up, portal, refresh and sign-out,
// and the compact sign-in block) or the signed-out invitation (explanation, sign-in block, portal links),
// and below everything the store's last error. It presents the App Store top-up sheet while the store asks
// for it, through the factory it is given. Every build reads the store; it keeps only its blocks' state.
//
// A state object (make() gives it shared; its callbacks hold it weakly). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnAppBudgetEditorBlock.h"
#include "TarnKit/UI/TarnCreditTopUpSheetRequest.h"
#include "TarnKit/UI/TarnCreditsAuthBlock.h"
#include "TarnKit/UI/TarnCreditsViewServices.h"
#include "TarnKit/UI/TarnCreditsWalletPopoverUIState.h"

namespace tarn {

class TarnCreditsWalletPopover : public std::enable_shared_from_this<TarnCreditsWalletPopover> {
 public:
  static constexpr double width = 352;
  static constexpr double staleAfterSeconds = 300;

  // No language: the current interface language, read again on every build.
  static std::shared_ptr<TarnCreditsWalletPopover> make(TarnCreditsViewServices services,
                                                        platform::GraphicsColor accentColor,
                                                        std::optional<TarnLanguage> language,
                                                        TarnCreditTopUpSheetRequest::Factory topUpSheet = {});
  ~TarnCreditsWalletPopover();

  const TarnCreditsWalletPopoverUIState& uiState() const { return *uiState_; }
  TarnLanguage viewLanguage() const;
  const TarnCreditsAuthBlock& authBlock() const { return *authBlock_; }
  const TarnAppBudgetEditorBlock& budgetEditor() const { return *editor_; }
  // Calls after each published change of the store, so that a host builds the panel again.
  int64_t storeChangeCount() const { return storeChanges_; }

  // "1,250 cr"; "≈ $1.25"; "· Held: 12" (none below one micro).
  std::string balanceText(const TarnCreditAccountProfile& profile) const;
  static std::string dollarText(const TarnCreditAccountProfile& profile);
  std::optional<std::string> heldText(const TarnCreditAccountProfile& profile) const;

  // MARK: Actions, as the controls run them.
  void refresh();
  void topUp();
  void openPortal();
  void signOut();
  // Coming on screen asks for a refresh unless the last one is recent; going away ends that request.
  void appear();
  void disappear();
  bool isTopUpSheetShowing() const { return static_cast<bool>(sheetBody_); }

  platform::ui::View body() const;

 private:
  TarnCreditsWalletPopover(TarnCreditsViewServices services, platform::GraphicsColor accentColor,
                           std::optional<TarnLanguage> language, TarnCreditTopUpSheetRequest::Factory topUpSheet);
  std::string t(std::string_view en, std::string_view tr) const;
  platform::ui::View signedIn(const TarnCreditsAccountSnapshot& snapshot) const;
  platform::ui::View signedOut(const TarnCreditsAccountSnapshot& snapshot) const;
  platform::ui::View topUpSheetContent() const;

  TarnCreditsViewServices services_;
  platform::GraphicsColor accentColor_;
  std::optional<TarnLanguage> languageOverride_;
  TarnCreditTopUpSheetRequest::Factory topUpSheet_;
  std::unique_ptr<TarnCreditsWalletPopoverUIState> uiState_;
  std::shared_ptr<TarnCreditsAuthBlock> authBlock_;
  std::shared_ptr<TarnAppBudgetEditorBlock> editor_;
  TarnStoreObservation observation_;
  int64_t storeChanges_ = 0;
  platform::MainTask appearTask_;
  // The open sheet's body; made when the store raises its flag, dropped when it lowers it.
  mutable std::function<platform::ui::View()> sheetBody_;
};

}  // namespace tarn
