#pragma once
// What a language picker or menu button owns for as long as it is shown: whether the stored preference follows
// the system. It is read from the defaults when the control is made and each time it appears, and set by the
// selection actions, which store the choice through the kit's language services and then tell the owner.
//
// The list is the same in both controls: the system entry, a divider, then every language by English name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/MenuItem.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Localization/TarnLanguageSelection.h"

namespace tarn {

class TarnLanguagePickerState : public std::enable_shared_from_this<TarnLanguagePickerState> {
 public:
  using OnSelect = std::function<void(TarnLanguage)>;
  // How the list marks the chosen entry: the platform's check state, or a checkmark symbol beside the title.
  enum class Mark { checked, checkmarkSymbol };

  static std::shared_ptr<TarnLanguagePickerState> make();

  bool isFollowingSystem() const { return isFollowingSystem_; }
  // Every assignment is published to the observer, as the owner re-renders on it.
  void setFollowingSystem(bool following);
  void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

  // Reads the stored preference afresh and assigns it only when it differs, so an unchanged value is not
  // published.
  void syncFromDefaults();

  // Follow the system: stores "system", posts the change and, while storing explicit languages is suppressed,
  // tells the owner the system's language (so an owner that sets it keeps "system" stored).
  void chooseSystem(const OnSelect& onSelect);
  // Stores the language and posts the change, then tells the owner.
  void choose(TarnLanguage language, const OnSelect& onSelect);
  void choose(const TarnLanguageSelection& selection, const OnSelect& onSelect);

  // The selection the controls show: system while following, else the owner's language.
  TarnLanguageSelection selection(TarnLanguage language) const;
  // "System Language (Deutsch)": the pair in the control's language and the system language's native name.
  static std::string systemMenuLabel(TarnLanguage language);
  // The list's entries; choosing one runs its selection action on this state (while it lives).
  std::vector<platform::ui::MenuItem> menuItems(TarnLanguage language, const OnSelect& onSelect, Mark mark);

 private:
  TarnLanguagePickerState();

  bool isFollowingSystem_;
  std::function<void()> observer_;
};

}  // namespace tarn
