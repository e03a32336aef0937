/*
 * Stores the screens with an optional main index and shares one list, made on first use, as the
 * application's provider.
 */
#include "Platform/Shell/ScreenList.h"

namespace platform::shell {

std::optional<Screen> ScreenList::mainScreen() const {
  // The index is checked on reading because setScreens stores it unchecked: index 2 with two
  // screens gives none.
  if (!mainIndex_ || *mainIndex_ >= screens_.size()) return std::nullopt;
  return screens_[*mainIndex_];
}

void ScreenList::setScreens(std::vector<Screen> screens, std::optional<std::size_t> mainIndex) {
  screens_ = std::move(screens);
  mainIndex_ = mainIndex;
}

const std::shared_ptr<ScreenList>& ScreenList::application() {
  static const std::shared_ptr<ScreenList> list = std::make_shared<ScreenList>();
  return list;
}

std::shared_ptr<const ScreenProvider> ScreenProvider::shared() { return ScreenList::application(); }

}  // namespace platform::shell
