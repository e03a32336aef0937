#pragma once
// The collapsible editor of the running application's daily and monthly caps (in credits): opening it fills
// the fields from the stored caps; saving validates both fields and sends them through the store; clearing
// deletes the application's budget. Failed saves and clears leave the editor as it was: the store's
// lastError tells the user, and the parent shows it.
//
// A state object (make() gives it shared; its save and clear tasks hold it weakly and change nothing once it
// is gone) and a body built from the store's snapshot on every call. Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "Platform/UI/View.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/UI/TarnBudgetEditorUIState.h"
#include "TarnKit/UI/TarnCreditsAccountPort.h"

namespace tarn {

class TarnAppBudgetEditorBlock : public std::enable_shared_from_this<TarnAppBudgetEditorBlock> {
 public:
  static std::shared_ptr<TarnAppBudgetEditorBlock> make(std::shared_ptr<TarnCreditsAccountPort> store,
                                                        TarnLanguage language);

  const TarnBudgetEditorUIState& uiState() const { return state_; }
  TarnLanguage language() const { return language_; }
  void setLanguage(TarnLanguage language) { language_ = language; }

  // The clear button shows while a stored cap is above 0.
  bool showsClearButton() const;

  // MARK: Actions, as the controls run them.
  // Opening fills the fields from the stored caps and drops the notice; closing changes nothing else.
  void toggle();
  void setDailyLimitText(const std::string& text) { state_.dailyLimitText = text; }
  void setMonthlyLimitText(const std::string& text) { state_.monthlyLimitText = text; }
  // Sends nothing when either field is not a valid cap.
  void saveCaps();
  void clearCaps();

  platform::ui::View body() const;

 private:
  TarnAppBudgetEditorBlock(std::shared_ptr<TarnCreditsAccountPort> store, TarnLanguage language);
  std::string t(std::string_view en, std::string_view tr) const;

  std::shared_ptr<TarnCreditsAccountPort> store_;
  TarnLanguage language_;
  TarnBudgetEditorUIState state_;
};

}  // namespace tarn
