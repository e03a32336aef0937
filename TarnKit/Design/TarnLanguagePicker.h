#pragma once
// The labelled menu picker of the interface language: the system entry ("System Language (Deutsch)"), a divider,
// then every language by English name, titled with its display name. The picker shows the system entry as
// selected while the stored preference follows the system, else the owner's language. Without its title it is
// between 190 and 260 points wide; with it, it has no width limits.
//
// The owner keeps the picker for as long as it is shown (its state lives with it) and builds the body again
// whenever the state or its language changes.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnLanguagePickerState.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnLanguagePicker {
 public:
  using OnSelect = std::function<void(TarnLanguage)>;

  static constexpr double untitledMinWidth = 190;
  static constexpr double untitledMaxWidth = 260;

  // No title: "Language", or "Dil" in Turkish.
  TarnLanguagePicker(std::optional<std::string> title, TarnLanguage language, bool showTitle, OnSelect onSelect);
  // Bound to the owner's language: read once now, written with every choice.
  TarnLanguagePicker(std::optional<std::string> title, std::function<TarnLanguage()> get,
                     std::function<void(TarnLanguage)> set, bool showTitle);

  const std::string& title() const { return title_; }
  TarnLanguage language() const { return language_; }
  bool showTitle() const { return showTitle_; }
  const std::shared_ptr<TarnLanguagePickerState>& state() const { return state_; }

  TarnLanguageSelection selection() const { return state_->selection(language_); }
  // Writing the selection runs its action.
  void select(const TarnLanguageSelection& selection) const { state_->choose(selection, onSelect_); }
  std::string systemMenuLabel() const { return TarnLanguagePickerState::systemMenuLabel(language_); }

  platform::ui::View body() const;

 private:
  std::string title_;
  TarnLanguage language_;
  bool showTitle_;
  OnSelect onSelect_;
  std::shared_ptr<TarnLanguagePickerState> state_;
};

}  // namespace tarn
