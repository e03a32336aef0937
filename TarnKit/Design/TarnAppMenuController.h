#pragma once
// The main menu every suite application shares: the application menu, a File menu when the application
// gives File entries, the Edit menu, the application's own menus in order, and the Window menu. It keeps
// the labels in the interface language (resolved when an entry is made, each time its menu is about to
// open and, for its own entries, at each validation; it does not listen for language changes), decides
// which of its entries are shown and enabled, and runs the application's closures when they are chosen.
//
// Entries built from elements and overridden Edit commands target the controller with handleMenuAction:;
// the platform's commands (hide, quit, the standard Edit commands, minimize, close, bring to front) go
// along the responder chain. Records are keyed by the identity of the entry or menu, never by title.
// Bound to the thread that made it, as the main thread: its entry points do nothing on another.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Platform/Shell/KeyModifierMask.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuDelegate.h"
#include "Platform/Shell/MenuItemValidation.h"
#include "Platform/Shell/Responder.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "TarnKit/Design/TarnCustomMenu.h"
#include "TarnKit/Design/TarnEditMenuOverrides.h"
#include "TarnKit/Design/TarnMenuElement.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnAppMenuController : public platform::shell::Responder,
                              public platform::shell::MenuDelegate,
                              public platform::shell::MenuItemValidation {
 public:
  static constexpr std::string_view handleMenuActionSelector = "handleMenuAction:";

  // Without onOpenSettings there is no settings entry and settingsTitle is ignored; without settingsTitle
  // the entry reads "Settings…". An empty closeWindowKeyEquivalent leaves Close Window without a shortcut.
  TarnAppMenuController(std::string appName, std::function<TarnLanguage()> language,
                        TarnMenuElement::Title settingsTitle, std::function<void()> onOpenSettings,
                        std::vector<TarnMenuElement> fileMenuItems, std::optional<TarnEditMenuOverrides> editOverrides,
                        std::vector<TarnCustomMenu> customMenus, std::string closeWindowKeyEquivalent,
                        platform::shell::KeyModifierMask closeWindowModifiers);
  // Entries and menus that outlive the controller stop reaching it.
  ~TarnAppMenuController() override;

  // The menu bar: no title, no delegate.
  const std::shared_ptr<platform::shell::Menu>& mainMenu() const { return mainMenu_; }
  // The Window menu, registered as the application's windows menu.
  const std::shared_ptr<platform::shell::Menu>& windowsMenu() const { return windowsMenu_; }

  // Where the feedback entry hands the feedback page; the desktop's browser by default.
  void setFeedbackOpener(TarnFeedbackService::Opener opener) { feedbackOpener_ = std::move(opener); }

  bool validateMenuItem(platform::shell::MenuItem& item) override;
  void menuNeedsUpdate(platform::shell::Menu& menu) override;
  // handleMenuAction:, the command of every bound entry, with the entry as sender: runs the entry's action;
  // an entry without a binding does nothing.
  bool respondsToAction(const platform::shell::ShellSelector& action) const override;
  bool performAction(const platform::shell::ShellSelector& action, const std::any& sender) override;

  // True when the shared application's key window has a text view (a text field's field editor counts) as
  // its first responder.
  static bool isTextInputFocused();

  // How many records the controller holds, per kind.
  struct RecordCounts {
    std::size_t itemBindings = 0;
    std::size_t hiddenChecks = 0;
    std::size_t titleUpdaters = 0;
    std::size_t menuTitleUpdaters = 0;
    std::size_t dynamicSubmenuBuilders = 0;
  };
  RecordCounts recordCounts() const;

 private:
  struct ItemBinding {
    TarnMenuElement::Title title;
    TarnMenuElement::Flag isEnabled;
    TarnMenuElement::Flag isHidden;
    bool skipWhenEditingText = false;
    std::function<void()> action;
  };
  using MenuPtr = std::shared_ptr<platform::shell::Menu>;

  void handleMenuAction(platform::shell::MenuItem& item);
  TarnMenuElement::Title label(std::string en, std::string tr) const;
  bool onOwnThread() const { return std::this_thread::get_id() == thread_; }
  void openFeedbackPage() const;

  // A top-level entry with its nested menu titled by the closure (kept as the menu's title updater).
  MenuPtr addTopLevelMenu(const TarnMenuElement::Title& title);
  platform::shell::MenuItem& addCommand(platform::shell::Menu& menu, const TarnMenuElement::Title& title,
                                        std::string_view action, std::string key,
                                        platform::shell::KeyModifierMask modifiers);
  platform::shell::MenuItem& addBound(platform::shell::Menu& menu, ItemBinding binding, std::string key,
                                      platform::shell::KeyModifierMask modifiers);
  void appendElements(const std::vector<TarnMenuElement>& elements, platform::shell::Menu& menu);
  void populateEditMenu(platform::shell::Menu& menu, const std::optional<TarnEditMenuOverrides>& overrides);
  void unregisterBindings(platform::shell::Menu& menu);

  std::string appName_;
  std::function<TarnLanguage()> language_;
  std::thread::id thread_ = std::this_thread::get_id();
  TarnFeedbackService::Opener feedbackOpener_;
  MenuPtr mainMenu_;
  MenuPtr windowsMenu_;
  std::unordered_map<const platform::shell::MenuItem*, ItemBinding> itemBindings_;
  std::unordered_map<const platform::shell::MenuItem*, TarnMenuElement::Flag> hiddenChecks_;
  std::unordered_map<const platform::shell::MenuItem*, TarnMenuElement::Title> titleUpdaters_;
  std::unordered_map<const platform::shell::Menu*, TarnMenuElement::Title> menuTitleUpdaters_;
  std::unordered_map<const platform::shell::Menu*, TarnMenuElement::Elements> dynamicSubmenuBuilders_;
};

}  // namespace tarn
