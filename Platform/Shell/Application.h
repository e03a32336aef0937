#pragma once
// The application object: its delegate, its main and windows menus, its windows and key window, its hidden
// and activation states, and the sending of actions along the responder chain. The application created last
// and still alive is the shared one; without one, windows stand alone and activation is skipped.
//
// The responder chain of an action sent without a target: the key window's first responder and its next
// responders, the key window, the window's delegate when it is a responder, the application, then the
// application's delegate when it is a responder. Each responder is asked once.
#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Shell/KeyModifierMask.h"
#include "Platform/Shell/Responder.h"

namespace platform::shell {

class ApplicationDelegate;
class Menu;
class Window;

class Application : public Responder {
 public:
  Application();
  ~Application() override;

  // The shared application, or none.
  static Application* shared();

  // Held weakly: whoever sets the delegate keeps it alive.
  ApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

  const std::shared_ptr<Menu>& mainMenu() const { return mainMenu_; }
  // The installed window host is told of the new menu.
  void setMainMenu(std::shared_ptr<Menu> menu);
  // The menu that lists the windows.
  const std::shared_ptr<Menu>& windowsMenu() const { return windowsMenu_; }
  void setWindowsMenu(std::shared_ptr<Menu> menu) { windowsMenu_ = std::move(menu); }

  const std::vector<Window*>& windows() const { return windows_; }
  Window* keyWindow() const { return keyWindow_; }

  bool isActive() const { return isActive_; }
  int activationCount() const { return activationCount_; }
  // How the application takes part in the desktop: a Dock application with a menu bar, an accessory without
  // either, or none (a background process, as a process starts).
  enum class ActivationPolicy { regular, accessory, prohibited };
  ActivationPolicy activationPolicy() const { return activationPolicy_; }
  void setActivationPolicy(ActivationPolicy policy) { activationPolicy_ = policy; }
  // The Dock icon was clicked: asks the delegate with whether any window is visible. True without a delegate.
  bool reopen();

  // Brings the application to the front; `ignoringOtherApps` is recorded with the call.
  void activate(bool ignoringOtherApps);
  bool lastActivationIgnoredOtherApps() const { return lastIgnoringOtherApps_; }

  bool isHidden() const { return isHidden_; }
  // Hiding deactivates; both tell the delegate when the state changes.
  void hide();
  void unhide();
  // Other applications are not modelled: these count the requests.
  void hideOtherApplications();
  // Unhides this application too.
  void unhideAllApplications();
  int hideOthersCount() const { return hideOthersCount_; }
  int arrangeInFrontCount() const { return arrangeInFrontCount_; }
  void arrangeInFront() { ++arrangeInFrontCount_; }

  // The event loop: tells the delegate the launch finished (the first time only), then runs posted work in
  // order until none is left or the application stops or terminates.
  void run();
  bool isRunning() const { return isRunning_; }
  void post(std::function<void()> work);
  void stop() { stopRequested_ = true; }
  // Tells the delegate, then ends the loop for good.
  void terminate();
  bool isTerminated() const { return isTerminated_; }

  // The responder chain of an action without a target, as described above.
  std::vector<Responder*> responderChain() const;
  // The first responder of the chain that handles the action, or none.
  Responder* targetForAction(std::string_view action) const;
  // Sends the action to the target when given (which must handle it), else to the first of the chain that
  // handles it. True when a responder performed it.
  bool sendAction(std::string_view action, Responder* target, const std::any& sender);
  // A key press that the key window did not handle: the main menu's key equivalents.
  bool performKeyEquivalent(std::string_view key, KeyModifierMask modifiers);

  // The application itself handles hide:, hideOtherApplications:, unhideAllApplications:, terminate: and
  // arrangeInFront:.
  bool respondsToAction(const ShellSelector& action) const override;
  bool performAction(const ShellSelector& action, const std::any& sender) override;

  // Called by windows: registration while they live, and the change of the key window (the earlier key
  // window resigns key before the new one becomes key).
  void registerWindow(Window* window);
  void unregisterWindow(Window* window);
  void changeKeyWindow(Window* window);

 private:
  Application* previous_ = nullptr;
  ApplicationDelegate* delegate_ = nullptr;
  ActivationPolicy activationPolicy_ = ActivationPolicy::prohibited;
  std::shared_ptr<Menu> mainMenu_;
  std::shared_ptr<Menu> windowsMenu_;
  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  bool isActive_ = false;
  int activationCount_ = 0;
  bool lastIgnoringOtherApps_ = false;
  bool isHidden_ = false;
  int hideOthersCount_ = 0;
  int arrangeInFrontCount_ = 0;
  bool isRunning_ = false;
  bool didFinishLaunching_ = false;
  bool stopRequested_ = false;
  bool isTerminated_ = false;
  std::deque<std::function<void()>> posted_;
};

}  // namespace platform::shell
