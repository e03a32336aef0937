/*
 * Owns what a running application only points at. Two function-local slots hold the delegate and
 * the menu controller; a run fills them, wires both into the application and then blocks in the
 * event loop. A second run swaps the slots in an order that lets the old objects go only after
 * their replacements are installed.
 */
#include "TarnKit/Design/TarnAppKitLauncher.h"

#include "Platform/Shell/Application.h"

namespace tarn {

namespace {
// The application holds its delegate weakly, so the launcher keeps it.
std::shared_ptr<platform::shell::ApplicationDelegate>& strongDelegate() {
  static std::shared_ptr<platform::shell::ApplicationDelegate> slot;
  return slot;
}
std::unique_ptr<TarnAppMenuController>& strongMenuController() {
  static std::unique_ptr<TarnAppMenuController> slot;
  return slot;
}
}  // namespace

void TarnAppKitLauncher::run(std::string appName, std::shared_ptr<platform::shell::ApplicationDelegate> delegate,
                             std::function<TarnLanguage()> language, TarnMenuElement::Title settingsTitle,
                             std::function<void()> onOpenSettings, std::vector<TarnMenuElement> fileMenuItems,
                             std::optional<TarnEditMenuOverrides> editOverrides,
                             std::vector<TarnCustomMenu> customMenus, std::string closeWindowKeyEquivalent,
                             platform::shell::KeyModifierMask closeWindowModifiers) {
  platform::shell::Application* application = platform::shell::Application::shared();
  if (!application) {
    // The process's own application, as the platform makes one on first use.
    static platform::shell::Application processApplication;
    // Static rather than local to the block, because the pointer must stay valid through the event
    // loop and after this method returns.
    application = &processApplication;
  }
  // The earlier delegate and controller are released only once the application no longer points at them.
  auto earlierDelegate = std::move(strongDelegate());
  strongDelegate() = std::move(delegate);
  // The slot is filled first, so the raw pointer passed here already has an owner that outlives
  // this call. A null delegate is passed on as null.
  application->setDelegate(strongDelegate().get());

  auto controller = std::make_unique<TarnAppMenuController>(
      std::move(appName), std::move(language), std::move(settingsTitle), std::move(onOpenSettings),
      std::move(fileMenuItems), std::move(editOverrides), std::move(customMenus), std::move(closeWindowKeyEquivalent),
      closeWindowModifiers);
  application->setMainMenu(controller->mainMenu());
  application->setWindowsMenu(controller->windowsMenu());
  auto earlierController = std::move(strongMenuController());
  strongMenuController() = std::move(controller);
  // The old controller's destructor walks its own menus to detach itself, which is harmless now
  // that the new menus are installed. Both resets must come before the event loop, or the old
  // objects would live until it ends.
  earlierController.reset();
  earlierDelegate.reset();

  application->run();
}

platform::shell::ApplicationDelegate* TarnAppKitLauncher::delegate() { return strongDelegate().get(); }

TarnAppMenuController* TarnAppKitLauncher::menuController() { return strongMenuController().get(); }

}  // namespace tarn
