#pragma once
// The wallet at a glance: a capsule with the health dot, the available balance (or "Credits" without one)
// and a warning sign when something needs attention; a click opens the wallet popover below it. Each time
// it comes on screen it asks the store for a refresh unless the last one is recent.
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
#include "TarnKit/UI/TarnCreditTopUpSheetRequest.h"
#include "TarnKit/UI/TarnCreditsHeaderPillUIState.h"
#include "TarnKit/UI/TarnCreditsViewServices.h"
#include "TarnKit/UI/TarnCreditsWalletPopover.h"

namespace tarn {

class TarnCreditsHeaderPill : public std::enable_shared_from_this<TarnCreditsHeaderPill> {
 public:
  static constexpr double staleAfterSeconds = 300;

  // No language: the current interface language, read again on every build.
  static std::shared_ptr<TarnCreditsHeaderPill> make(TarnCreditsViewServices services,
                                                     platform::GraphicsColor accentColor,
                                                     std::optional<TarnLanguage> language,
                                                     TarnCreditTopUpSheetRequest::Factory topUpSheet = {});
  ~TarnCreditsHeaderPill();

  const TarnCreditsHeaderPillUIState& uiState() const { return *uiState_; }
  TarnLanguage viewLanguage() const;
  int64_t storeChangeCount() const { return storeChanges_; }
  // The open popover's panel; none while it is closed.
  const std::shared_ptr<TarnCreditsWalletPopover>& popover() const { return popover_; }

  std::string pillLabel(const TarnCreditsAccountSnapshot& snapshot) const;
  std::string tooltipText(const TarnCreditsAccountSnapshot& snapshot) const;
  static bool showsWarning(const TarnCreditsAccountSnapshot& snapshot);
  // The capsule's border: borderSubtle, warning at 0.55 or danger at 0.65.
  static platform::GraphicsColor borderColor(TarnCreditsHealthStatus health);

  // MARK: Actions.
  void togglePopover();
  void setPopoverPresented(bool presented);
  void appear();
  void disappear();

  platform::ui::View body() const;

 private:
  TarnCreditsHeaderPill(TarnCreditsViewServices services, platform::GraphicsColor accentColor,
                        std::optional<TarnLanguage> language, TarnCreditTopUpSheetRequest::Factory topUpSheet);
  std::string t(std::string_view en, std::string_view tr) const;

  TarnCreditsViewServices services_;
  platform::GraphicsColor accentColor_;
  std::optional<TarnLanguage> languageOverride_;
  TarnCreditTopUpSheetRequest::Factory topUpSheet_;
  std::unique_ptr<TarnCreditsHeaderPillUIState> uiState_;
  TarnStoreObservation observation_;
  int64_t storeChanges_ = 0;
  platform::MainTask appearTask_;
  std::shared_ptr<TarnCreditsWalletPopover> popover_;
};

}  // namespace tarn
