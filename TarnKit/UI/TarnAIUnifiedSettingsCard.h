#pragma once
// The AI settings card: where AI requests go (the shared credits wallet, an own OpenAI-compatible key or a
// local Ollama server) and which model answers them. Five sections, always in this order: the credits
// account and budget, the quick model picks, the browsable list of all models, the own key with the
// provider tiles, and the advanced catalog and endpoint settings. The application owns the configuration
// and the key; the card changes the configuration through its binding and hands the key to callbacks,
// which say whether they stored (or removed) it. It presents the App Store top-up sheet while the wallet
// asks for it, and each time it comes on screen it refreshes the account (unless recent) and then the
// catalog with local discovery.
//
// A state object (make() gives it shared; its callbacks and tasks hold it weakly). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnAIConfigBinding.h"
#include "TarnKit/UI/TarnAIUnifiedSettingsUIState.h"
#include "TarnKit/UI/TarnAppBudgetEditorBlock.h"
#include "TarnKit/UI/TarnCreditTopUpSheetRequest.h"
#include "TarnKit/UI/TarnCreditsAuthBlock.h"
#include "TarnKit/UI/TarnCreditsViewServices.h"
#include "TarnKit/UI/TarnModelCatalogPort.h"
#include "TarnKit/UI/TarnUnifiedModelRowItem.h"

namespace tarn {

class TarnAIUnifiedSettingsCard : public std::enable_shared_from_this<TarnAIUnifiedSettingsCard> {
 public:
  static constexpr double staleAfterSeconds = 300;

  // Everything the application hands the card; all of it is read on every build.
  struct Inputs {
    TarnAIConfigBinding config;
    bool hasSavedAPIKey = false;
    // Receives the trimmed key; returns whether it was stored.
    std::function<bool(const std::string& key)> onSaveAPIKey;
    // Removes the saved key and returns whether it did; none: no Clear button.
    std::function<bool()> onClearAPIKey;
    // None: no Connect Arventa button.
    std::function<void()> onConnectArventa;
    platform::GraphicsColor accentColor;
    // None: the current interface language, read again on every build.
    std::optional<TarnLanguage> language;
    TarnCreditsViewServices credits;
    std::shared_ptr<TarnModelCatalogPort> catalogStore;
    // Makes the App Store top-up sheet (TarnAppleCreditTopUpSheetFactory gives the real one).
    TarnCreditTopUpSheetRequest::Factory topUpSheet;
  };

  static std::shared_ptr<TarnAIUnifiedSettingsCard> make(Inputs inputs);
  ~TarnAIUnifiedSettingsCard();

  // New inputs from the application keep the card's state.
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }
  TarnAIUnifiedSettingsUIState& uiState() const { return *uiState_; }
  TarnLanguage viewLanguage() const;
  // Called after the card's state or a store changed, so that a host builds the card again.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  int64_t changeCount() const { return changes_; }
  // The merged rows for the stores' current state, in the view language.
  std::vector<TarnUnifiedModelRowItem> rows() const;
  // The embedded blocks while they are shown; none otherwise.
  const std::shared_ptr<TarnCreditsAuthBlock>& authBlock() const { return authBlock_; }
  const std::shared_ptr<TarnAppBudgetEditorBlock>& budgetEditor() const { return editor_; }
  bool isAppearanceRunning() const { return appearTask_.isValid() && !appearTask_.isFinished(); }

  // MARK: Actions, as the controls run them.
  void selectProvider(TarnAIProvider provider);
  void setAPIKeyInput(const std::string& text);
  void saveAPIKey();
  void clearAPIKey();
  void applyModelSelection(const TarnUnifiedModelRowItem& row);
  void setSearchQuery(const std::string& query);
  void selectCategory(TarnAIModelFilterCategory category);
  void toggleOwnKeySection();
  void toggleAllModels();
  void toggleAdvancedSettings();
  void toggleBudgetEditor();
  void refreshAccount();
  void topUp();
  void openSpending();
  void signOut();
  void updateModelList();
  void setEndpoint(const std::string& text);
  void setModel(const std::string& text);
  // On screen: the account refresh (unless recent), then the catalog with local discovery; going away
  // cancels it between or during its steps.
  void appear();
  void disappear();
  bool isTopUpSheetShowing() const { return static_cast<bool>(sheetBody_); }
  // Where the all-models list is scrolled to; kept across builds.
  const std::shared_ptr<platform::ui::ScrollPosition>& modelListPosition() const { return modelListPosition_; }

  platform::ui::View body() const;

 private:
  explicit TarnAIUnifiedSettingsCard(Inputs inputs);
  std::string t(std::string_view en, std::string_view tr) const;
  void changed();
  std::function<void()> catalogChanged();
  std::shared_ptr<const std::vector<TarnUnifiedModelRowItem>> sharedRows() const;
  std::function<void()> weakly(void (TarnAIUnifiedSettingsCard::*action)()) const;

  platform::ui::View disclosureCard(const std::string& title, bool isExpanded,
                                    void (TarnAIUnifiedSettingsCard::*toggle)(),
                                    const std::function<platform::ui::View()>& content,
                                    const std::string& identifier) const;
  platform::ui::View creditsAndBudgetCard(TarnLanguage language) const;
  platform::ui::View quickPicksCard(const std::vector<TarnUnifiedModelRowItem>& rows) const;
  platform::ui::View quickPickTile(const std::string& title, const std::string& badge,
                                   platform::GraphicsColor badgeTint, const std::string& badgeToken,
                                   const std::string& description, const TarnUnifiedModelRowItem& row,
                                   const std::string& identifier) const;
  platform::ui::View allModelsDisclosure(const std::shared_ptr<const std::vector<TarnUnifiedModelRowItem>>& rows,
                                         TarnLanguage language) const;
  platform::ui::View modelRow(const TarnUnifiedModelRowItem& row, TarnLanguage language) const;
  platform::ui::View chip(const std::string& text, platform::GraphicsColor tint, const std::string& token) const;
  platform::ui::View ownKeyAndProviderDisclosure() const;
  platform::ui::View providerTile(TarnAIProvider provider, const std::string& title, const std::string& subtitle,
                                  const std::string& icon) const;
  platform::ui::View keyBlock() const;
  platform::ui::View creditsHint() const;
  platform::ui::View advancedSettingsDisclosure(const std::vector<TarnUnifiedModelRowItem>& rows,
                                                TarnLanguage language) const;
  platform::ui::View topUpSheetContent() const;

  Inputs inputs_;
  std::unique_ptr<TarnAIUnifiedSettingsUIState> uiState_;
  std::function<void()> onChange_;
  int64_t changes_ = 0;
  TarnStoreObservation creditsObservation_;
  TarnStoreObservation catalogObservation_;
  platform::MainTask appearTask_;
  // Made when their part of the credits section shows, dropped when it goes.
  mutable std::shared_ptr<TarnCreditsAuthBlock> authBlock_;
  mutable std::shared_ptr<TarnAppBudgetEditorBlock> editor_;
  mutable std::function<platform::ui::View()> sheetBody_;
  std::shared_ptr<platform::ui::ScrollPosition> modelListPosition_ = std::make_shared<platform::ui::ScrollPosition>();
  // The merged rows in a language, until the catalog changes.
  mutable std::optional<std::pair<TarnLanguage, std::shared_ptr<const std::vector<TarnUnifiedModelRowItem>>>>
      rowsCache_;
};

}  // namespace tarn
