#pragma once
// Where the screens come from: the platform's list (in its order) and the main screen, the one holding the
// key window. Views take a provider so that tests give them their own screens.
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Shell/Screen.h"

namespace platform::shell {

class ScreenProvider {
 public:
  virtual ~ScreenProvider() = default;
  virtual std::vector<Screen> screens() const = 0;
  virtual std::optional<Screen> mainScreen() const = 0;

  // The application's screens: none until whoever drives the shell (a display back end, a test) sets them
  // through `ScreenList::application()`.
  static std::shared_ptr<const ScreenProvider> shared();
};

}  // namespace platform::shell
