#pragma once
// The compact language chip (globe and short code, such as "EN", "PT-PT" or "ZH-TW") that opens the language list
// as a menu. The system item carries a checkmark while the preference follows the system; otherwise the owner's
// language does. Its width hugs the chip; its tooltip is "Language" ("Dil" in Turkish).
//
// The owner keeps the button for as long as it is shown (its state lives with it).
#include <functional>
#include <memory>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnLanguagePickerState.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnLanguageMenuButton {
 public:
  using OnSelect = std::function<void(TarnLanguage)>;

  TarnLanguageMenuButton(TarnLanguage language, OnSelect onSelect);
  // Bound to the owner's language: read once now, written with every choice.
  TarnLanguageMenuButton(std::function<TarnLanguage()> get, std::function<void(TarnLanguage)> set);

  TarnLanguage language() const { return language_; }
  const std::shared_ptr<TarnLanguagePickerState>& state() const { return state_; }
  std::string helpText() const;

  platform::ui::View body() const;

 private:
  TarnLanguage language_;
  OnSelect onSelect_;
  std::shared_ptr<TarnLanguagePickerState> state_;
};

}  // namespace tarn
