#pragma once
// Starts a suite application: takes the shared application (making one when there is none), keeps and
// installs its delegate, builds the menu controller and installs its main and windows menus, then runs the
// event loop. It sets no activation policy and does not activate the application. The delegate and the
// controller are kept alive for the life of the process; a later run replaces them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Shell/ApplicationDelegate.h"
#include "Platform/Shell/KeyModifierMask.h"
#include "TarnKit/Design/TarnAppMenuController.h"

namespace tarn {

class TarnAppKitLauncher {
 public:
  TarnAppKitLauncher() = delete;

  // The other arguments go to the menu controller unchanged. Returns when the event loop ends.
  static void run(std::string appName, std::shared_ptr<platform::shell::ApplicationDelegate> delegate,
                  std::function<TarnLanguage()> language, TarnMenuElement::Title settingsTitle,
                  std::function<void()> onOpenSettings, std::vector<TarnMenuElement> fileMenuItems,
                  std::optional<TarnEditMenuOverrides> editOverrides, std::vector<TarnCustomMenu> customMenus,
                  std::string closeWindowKeyEquivalent, platform::shell::KeyModifierMask closeWindowModifiers);

  // What the launcher keeps alive, or none before the first run.
  static platform::shell::ApplicationDelegate* delegate();
  static TarnAppMenuController* menuController();
};

}  // namespace tarn
