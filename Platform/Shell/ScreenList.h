#pragma once
// A provider holding a list of screens and, optionally, which of them is the main one.
#include <cstddef>
#include <memory>

#include "Platform/Shell/ScreenProvider.h"

namespace platform::shell {

class ScreenList final : public ScreenProvider {
 public:
  ScreenList() = default;
  ScreenList(std::vector<Screen> screens, std::optional<std::size_t> mainIndex)
      : screens_(std::move(screens)), mainIndex_(mainIndex) {}

  std::vector<Screen> screens() const override { return screens_; }
  // The screen at the main index, none when there is no index or it lies past the list.
  std::optional<Screen> mainScreen() const override;

  void setScreens(std::vector<Screen> screens, std::optional<std::size_t> mainIndex);

  // The list behind `ScreenProvider::shared()`.
  static const std::shared_ptr<ScreenList>& application();

 private:
  std::vector<Screen> screens_;
  std::optional<std::size_t> mainIndex_;
};

}  // namespace platform::shell
