/*
 * Keeps a flag for following the system in step with the stored preference and builds menu entries
 * that change both. An entry's action goes through choose, which updates preference and flag and
 * may call the owner; each flag assignment also runs the observer.
 */
#include "TarnKit/Design/TarnLanguagePickerState.h"

#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using platform::ui::MenuItem;

TarnLanguagePickerState::TarnLanguagePickerState() : isFollowingSystem_(TarnLanguage::isFollowingSystem()) {}

std::shared_ptr<TarnLanguagePickerState> TarnLanguagePickerState::make() {
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required
  // because menuItems takes a weak reference to this object.
  return std::shared_ptr<TarnLanguagePickerState>(new TarnLanguagePickerState());
}

void TarnLanguagePickerState::setFollowingSystem(bool following) {
  isFollowingSystem_ = following;
  if (observer_) observer_();
}

void TarnLanguagePickerState::syncFromDefaults() {
  const bool following = TarnLanguage::isFollowingSystem();
  if (following != isFollowingSystem_) setFollowingSystem(following);
}

void TarnLanguagePickerState::chooseSystem(const OnSelect& onSelect) {
  // The flag is set first, so an owner called from the lambda already sees the system being
  // followed. The lambda borrows onSelect by reference and must not outlive this call.
  setFollowingSystem(true);
  TarnLanguage::applyFollowSystem([&] {
    if (onSelect) onSelect(TarnLanguage::systemResolved());
  });
}

void TarnLanguagePickerState::choose(TarnLanguage language, const OnSelect& onSelect) {
  // The language is stored before the flag changes, so an observer that reads the preference finds
  // the new choice.
  TarnLanguage::setCurrent(language);
  setFollowingSystem(false);
  if (onSelect) onSelect(language);
}

void TarnLanguagePickerState::choose(const TarnLanguageSelection& selection, const OnSelect& onSelect) {
  // Only an explicit selection has a value to dereference, so the system case is handled first.
  if (selection.isSystem())
    chooseSystem(onSelect);
  else
    choose(*selection.explicitValue(), onSelect);
}

TarnLanguageSelection TarnLanguagePickerState::selection(TarnLanguage language) const {
  return isFollowingSystem_ ? TarnLanguageSelection::system() : TarnLanguageSelection::explicitLanguage(language);
}

std::string TarnLanguagePickerState::systemMenuLabel(TarnLanguage language) {
  return tarnText("System Language", "Sistem Dili", language) + " (" +
         std::string(TarnLanguage::systemResolved().nativeName()) + ")";
}

std::vector<MenuItem> TarnLanguagePickerState::menuItems(TarnLanguage language, const OnSelect& onSelect, Mark mark) {
  // Marks are settled now; a list built earlier does not follow later choices.
  const TarnLanguageSelection chosen = selection(language);
  // The items may outlive the control: they hold the state weakly.
  const std::weak_ptr<TarnLanguagePickerState> weak = weak_from_this();
  const auto entry = [&](std::string title, const TarnLanguageSelection& tag) {
    MenuItem item;
    item.title = std::move(title);
    const bool marked = tag == chosen;
    if (mark == Mark::checked)
      item.checked = marked;
    else if (marked)
      item.symbolName = "checkmark";
    // The tag and callback are copied because the action outlives this call. Once the state is
    // gone, choosing does nothing and the callback is not run.
    item.action = [weak, tag, onSelect] {
      if (const auto state = weak.lock()) state->choose(tag, onSelect);
    };
    return item;
  };
  std::vector<MenuItem> items;
  // The two extra places are for the system entry and the divider.
  items.reserve(TarnLanguage::caseCount + 2);
  items.push_back(entry(systemMenuLabel(language), TarnLanguageSelection::system()));
  MenuItem divider;
  divider.isDivider = true;
  items.push_back(std::move(divider));
  for (TarnLanguage each : TarnLanguage::sortedCases())
    items.push_back(entry(each.displayName(), TarnLanguageSelection::explicitLanguage(each)));
  return items;
}

}  // namespace tarn
