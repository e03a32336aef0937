/*
 * Builds a menu tree once and then keeps it current from records held beside it. Construction
 * makes the entries and stores, under the address of each entry or menu, the closures that give
 * its title, visibility, enabled state, action or contents. When a menu is about to open, those
 * closures are asked again; menus with a builder are emptied and built anew, the others are
 * refreshed in place. A chosen entry comes back as an action with the entry as sender, and its
 * address leads to the closure to run. Records must therefore be dropped together with their
 * entries.
 */
#include "TarnKit/Design/TarnAppMenuController.h"

#include <any>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"
#include "TarnKit/Cloud/TarnFeedbackKind.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

using platform::shell::KeyModifierMask;
using platform::shell::Menu;
using platform::shell::MenuItem;
namespace selectors = platform::shell::selectors;

namespace {

constexpr KeyModifierMask kCommand = KeyModifierMask::command;
constexpr KeyModifierMask kShiftCommand = KeyModifierMask::command | KeyModifierMask::shift;
constexpr KeyModifierMask kOptionCommand = KeyModifierMask::command | KeyModifierMask::option;

// Sends a standard command along the responder chain, without target or sender.
void sendStandard(std::string_view action) {
  // Without a shared application the command is dropped silently.
  if (auto* application = platform::shell::Application::shared()) application->sendAction(action, nullptr, {});
}

// Calls fn for the menu, every menu nested in it and every entry of them.
template <typename MenuFn, typename ItemFn>
void walk(Menu& menu, const MenuFn& onMenu, const ItemFn& onItem) {
  onMenu(menu);
  for (const auto& item : menu.items()) {
    onItem(*item);
    if (item->submenu()) walk(*item->submenu(), onMenu, onItem);
  }
}

}  // namespace

TarnAppMenuController::TarnAppMenuController(std::string appName, std::function<TarnLanguage()> language,
                                             TarnMenuElement::Title settingsTitle, std::function<void()> onOpenSettings,
                                             std::vector<TarnMenuElement> fileMenuItems,
                                             std::optional<TarnEditMenuOverrides> editOverrides,
                                             std::vector<TarnCustomMenu> customMenus,
                                             std::string closeWindowKeyEquivalent, KeyModifierMask closeWindowModifiers)
    : appName_(std::move(appName)), language_(std::move(language)) {
  const TarnMenuElement::Title windowTitle = label("Window", "Pencere");
  mainMenu_ = Menu::make();
  windowsMenu_ = Menu::make(windowTitle());

  // The application menu: titled with the name, never translated, so it has no title updater.
  auto appEntry = MenuItem::make();
  auto appMenu = Menu::make(appName_);
  // The delegate is needed even though this menu's title never changes: it is what gets the
  // entries inside it retitled when the menu opens.
  appMenu->setDelegate(this);
  appEntry->setSubmenu(appMenu);
  mainMenu_->addItem(appEntry);

  if (onOpenSettings) {
    // An empty title closure would throw when called, so the fallback is chosen here, before the
    // binding is built.
    TarnMenuElement::Title title = settingsTitle ? settingsTitle : label("Settings\u2026", "Ayarlar\u2026");
    addBound(*appMenu, ItemBinding{title, {}, {}, false, onOpenSettings}, ",", kCommand);
    appMenu->addItem(MenuItem::separator());
  }
  // The action captures the controller itself, so it may run only while the controller lives; the
  // destructor clears the entry's target for that reason. With the empty key the modifier argument
  // has no effect.
  addBound(*appMenu,
           ItemBinding{label("Send Feedback & Ideas\u2026", "Geri Bildirim & Fikir G\u00f6nder\u2026"),
                       {},
                       {},
                       false,
                       [this] { openFeedbackPage(); }},
           "", kCommand);
  appMenu->addItem(MenuItem::separator());
  // The name is joined into both texts now, so later refreshes switch between two finished strings
  // and do not read the name again.
  addCommand(*appMenu, label("Hide " + appName_, appName_ + " Uygulamas\u0131n\u0131 Gizle"), selectors::hide, "h",
             kCommand);
  addCommand(*appMenu, label("Hide Others", "Di\u011ferlerini Gizle"), selectors::hideOtherApplications, "h",
             kOptionCommand);
  addCommand(*appMenu, label("Show All", "T\u00fcm\u00fcn\u00fc G\u00f6ster"), selectors::unhideAllApplications, "",
             kCommand);
  appMenu->addItem(MenuItem::separator());
  addCommand(*appMenu, label("Quit " + appName_, appName_ + " Uygulamas\u0131ndan \u00c7\u0131k"), selectors::terminate,
             "q", kCommand);

  // With no File elements the whole menu is left out, not shown empty.
  if (!fileMenuItems.empty()) {
    MenuPtr fileMenu = addTopLevelMenu(label("File", "Dosya"));
    appendElements(fileMenuItems, *fileMenu);
  }

  MenuPtr editMenu = addTopLevelMenu(label("Edit", "D\u00fczen"));
  populateEditMenu(*editMenu, editOverrides);

  for (const TarnCustomMenu& custom : customMenus) {
    MenuPtr menu = addTopLevelMenu(custom.title());
    appendElements(custom.elements(), *menu);
  }

  // This menu was made at the start and is held as a member, so it is wired by hand here with the
  // same steps as the other top-level menus: delegate, title record, submenu.
  auto windowEntry = MenuItem::make();
  windowsMenu_->setTitle(windowTitle());
  windowsMenu_->setDelegate(this);
  menuTitleUpdaters_[windowsMenu_.get()] = windowTitle;
  windowEntry->setSubmenu(windowsMenu_);
  addCommand(*windowsMenu_, label("Minimize", "K\u00fc\u00e7\u00fclt"), selectors::performMiniaturize, "m", kCommand);
  // Must be read before the key is moved into the call below. For an empty key the modifiers
  // passed are ignored, so either choice gives an entry without a shortcut.
  const bool hasCloseKey = !closeWindowKeyEquivalent.empty();
  addCommand(*windowsMenu_, label("Close Window", "Pencereyi Kapat"), selectors::performClose,
             std::move(closeWindowKeyEquivalent), hasCloseKey ? closeWindowModifiers : kCommand);
  windowsMenu_->addItem(MenuItem::separator());
  addCommand(*windowsMenu_, label("Bring All to Front", "T\u00fcm\u00fcn\u00fc \u00d6ne Getir"),
             selectors::arrangeInFront, "", kCommand);
  mainMenu_->addItem(windowEntry);
}

TarnAppMenuController::~TarnAppMenuController() {
  // The application may still hold the menus: leave no entry or menu pointing here.
  walk(
      *mainMenu_,
      [this](Menu& menu) {
        // Compared first, so that a delegate or target someone else has set on these menus stays
        // in place.
        if (menu.delegate() == this) menu.setDelegate(nullptr);
      },
      [this](MenuItem& item) {
        if (item.target() == this) item.setTarget(nullptr);
      });
}

// The returned closure copies the language source and both texts, so it stays usable without the
// controller. The language is asked for at each call: the same closure gives the English text
// before a switch to Turkish and the Turkish text after it.
TarnMenuElement::Title TarnAppMenuController::label(std::string en, std::string tr) const {
  return [language = language_, en = std::move(en), tr = std::move(tr)] {
    return tarnText(en, tr, language ? language() : TarnLanguage::current());
  };
}

// The opener and the language are read when the entry is chosen, so an opener set after
// construction is still used.
void TarnAppMenuController::openFeedbackPage() const {
  const TarnAppVersion version = TarnAppVersion::current(platform::Bundle::main(), "1.0.0", "100");
  TarnFeedbackService::openInBrowser(appName_, version, TarnFeedbackKind::feature,
                                     language_ ? language_() : TarnLanguage::current(), std::nullopt, feedbackOpener_);
}

// The record is keyed by the menu's raw address and does not keep the menu alive; the entry in the
// main menu does. The menu comes back empty, for the caller to fill.
TarnAppMenuController::MenuPtr TarnAppMenuController::addTopLevelMenu(const TarnMenuElement::Title& title) {
  auto entry = MenuItem::make();
  auto menu = Menu::make(title());
  menu->setDelegate(this);
  menuTitleUpdaters_[menu.get()] = title;
  entry->setSubmenu(menu);
  mainMenu_->addItem(entry);
  return menu;
}

// Only a title record is kept, so a refresh changes the text and leaves the enabled state alone.
// No target is set.
MenuItem& TarnAppMenuController::addCommand(Menu& menu, const TarnMenuElement::Title& title, std::string_view action,
                                            std::string key, KeyModifierMask modifiers) {
  // Taken before the key is moved from; testing the key afterwards would be unreliable.
  const bool hasKey = !key.empty();
  auto& item = menu.addItem(MenuItem::make(title(), platform::shell::ShellSelector(action), std::move(key)));
  if (hasKey) item.setKeyEquivalentModifierMask(modifiers);
  titleUpdaters_[&item] = title;
  return item;
}

// Visibility is settled at once, but the enabled state is not: it is worked out at validation or
// when the menu opens. The key is copied into the entry, so it can still be tested afterwards,
// unlike in addCommand.
MenuItem& TarnAppMenuController::addBound(Menu& menu, ItemBinding binding, std::string key, KeyModifierMask modifiers) {
  auto entry = MenuItem::make(binding.title(), platform::shell::ShellSelector(handleMenuActionSelector), key);
  if (!key.empty()) entry->setKeyEquivalentModifierMask(modifiers);
  entry->setTarget(this);
  if (binding.isHidden) entry->setHidden(binding.isHidden());
  // Moved last, because the title and visibility closures are read from the binding above.
  itemBindings_[entry.get()] = std::move(binding);
  return menu.addItem(std::move(entry));
}

// Works through the elements in order and calls itself for submenus, to whatever depth they go. It
// only appends, so a caller that rebuilds must empty the menu and drop its records first.
void TarnAppMenuController::appendElements(const std::vector<TarnMenuElement>& elements, Menu& menu) {
  for (const TarnMenuElement& element : elements) {
    if (const auto* item = element.asItem()) {
      addBound(menu, ItemBinding{item->title, item->isEnabled, item->isHidden, item->skipWhenEditingText, item->action},
               item->keyEquivalent, item->modifiers);
    } else if (const auto* divider = element.asDivider()) {
      auto& separator = menu.addItem(MenuItem::separator());
      // A divider without this closure gets no record and simply stays visible.
      if (divider->isHidden) {
        separator.setHidden(divider->isHidden());
        hiddenChecks_[&separator] = divider->isHidden;
      }
    } else if (const auto* submenu = element.asSubmenu()) {
      auto entry = MenuItem::make(submenu->title());
      auto nested = Menu::make(submenu->title());
      nested->setDelegate(this);
      menuTitleUpdaters_[nested.get()] = submenu->title;
      // Stored even when there is no closure for the contents; such a submenu is treated as a
      // rebuilt one and comes out empty at each opening.
      dynamicSubmenuBuilders_[nested.get()] = submenu->items;
      titleUpdaters_[entry.get()] = submenu->title;
      entry->setSubmenu(nested);
      // Filled now as well as at each opening, so the submenu has its entries before it is first
      // opened.
      if (submenu->items) appendElements(submenu->items(), *nested);
      menu.addItem(std::move(entry));
    }
  }
}

// Each command is fixed as standard or overridden when the menu is built, but where an overridden
// command goes is decided anew each time it is chosen.
void TarnAppMenuController::populateEditMenu(Menu& menu, const std::optional<TarnEditMenuOverrides>& overrides) {
  // A standard command with no override, or the controller's entry running the override, except that while
  // text is being edited the overridden commands still go to the text.
  auto entry = [&](std::string en, std::string tr, std::string_view standard, std::string key,
                   KeyModifierMask modifiers, const std::function<void()>& override,
                   const std::function<bool()>& enabler) {
    TarnMenuElement::Title title = label(std::move(en), std::move(tr));
    if (!override) {
      addCommand(menu, title, standard, std::move(key), modifiers);
      return;
    }
    TarnMenuElement::Flag isEnabled;
    // Text focus wins over the application's answer, because the command then acts on the text.
    // With canUndo returning false, Undo is enabled while a text view has the focus and disabled
    // otherwise.
    if (enabler) isEnabled = [enabler] { return isTextInputFocused() || enabler(); };
    // The closure outlives this call, so it keeps its own string instead of a view of the caller's
    // characters.
    const std::string command(standard);
    std::function<void()> action = [command, override] {
      if (isTextInputFocused()) {
        sendStandard(command);
      } else {
        override();
      }
    };
    addBound(menu, ItemBinding{title, isEnabled, {}, false, action}, std::move(key), modifiers);
  };
  const TarnEditMenuOverrides none;
  const TarnEditMenuOverrides& given = overrides ? *overrides : none;
  // canUndo and canRedo count only with their action; an undo without canUndo is always enabled.
  entry("Undo", "Geri Al", selectors::undo, "z", kCommand, given.undo, given.undo ? given.canUndo : nullptr);
  entry("Redo", "Yinele", selectors::redo, "z", kShiftCommand, given.redo, given.redo ? given.canRedo : nullptr);
  menu.addItem(MenuItem::separator());
  entry("Cut", "Kes", selectors::cut, "x", kCommand, given.cut, nullptr);
  entry("Copy", "Kopyala", selectors::copy, "c", kCommand, given.copy, nullptr);
  entry("Paste", "Yap\u0131\u015ft\u0131r", selectors::paste, "v", kCommand, given.paste, nullptr);
  // There is no standard command to fall back on here, so without an override the entry is absent.
  // The closure is bound directly and runs whether or not text is being edited.
  if (given.duplicate) {
    addBound(menu, ItemBinding{label("Duplicate", "\u00c7o\u011falt"), {}, {}, false, given.duplicate}, "d", kCommand);
  }
  entry("Select All", "T\u00fcm\u00fcn\u00fc Se\u00e7", selectors::selectAll, "a", kCommand, given.selectAll, nullptr);
}

// Erases the records of the menu's entries and everything nested below them, but keeps those of
// the menu itself, which a rebuild still needs. Skipping this would leave records under freed
// addresses, and a new entry allocated at the same address could pick up an old title or
// visibility check.
void TarnAppMenuController::unregisterBindings(Menu& menu) {
  for (const auto& item : menu.items()) {
    itemBindings_.erase(item.get());
    hiddenChecks_.erase(item.get());
    titleUpdaters_.erase(item.get());
    if (const auto& nested = item->submenu()) {
      unregisterBindings(*nested);
      menuTitleUpdaters_.erase(nested.get());
      dynamicSubmenuBuilders_.erase(nested.get());
    }
  }
}

bool TarnAppMenuController::isTextInputFocused() {
  const auto* application = platform::shell::Application::shared();
  if (!application || !application->keyWindow()) return false;
  // The cast yields null both for no first responder and for one that is not a native view, so
  // either case counts as no text focus.
  const auto* view = dynamic_cast<const platform::shell::NativeView*>(application->keyWindow()->firstResponder());
  return view && view->kind() == platform::shell::NativeViewKind::textView;
}

// The title and visibility are refreshed before any answer is given, so a disabled entry still
// shows its current text. Entries without a binding are reported as valid, leaving the standard
// commands to the platform.
bool TarnAppMenuController::validateMenuItem(MenuItem& item) {
  if (!onOwnThread()) return false;
  const auto found = itemBindings_.find(&item);
  if (found == itemBindings_.end()) return true;
  const ItemBinding& binding = found->second;
  item.setTitle(binding.title());
  if (binding.isHidden) {
    item.setHidden(binding.isHidden());
    // A hidden entry is refused without asking its enabled closure.
    if (item.isHidden()) return false;
  } else {
    item.setHidden(false);
  }
  if (binding.skipWhenEditingText && isTextInputFocused()) return false;
  return binding.isEnabled ? binding.isEnabled() : true;
}

// A menu with a builder is replaced whole, since its elements may differ at each opening; any
// other menu keeps its entries and has them updated from their records.
void TarnAppMenuController::menuNeedsUpdate(Menu& menu) {
  if (!onOwnThread()) return;
  if (const auto title = menuTitleUpdaters_.find(&menu); title != menuTitleUpdaters_.end()) {
    menu.setTitle(title->second());
  }
  if (const auto builder = dynamicSubmenuBuilders_.find(&menu); builder != dynamicSubmenuBuilders_.end()) {
    // Copied: the rebuild must not depend on a record it may touch.
    const TarnMenuElement::Elements items = builder->second;
    // Must come before the entries are removed, because the records are found by walking the
    // entries still in the menu.
    unregisterBindings(menu);
    menu.removeAllItems();
    if (items) appendElements(items(), menu);
    // The new entries took their titles and visibility from the closures just now, so the refresh
    // below would only repeat that.
    return;
  }
  for (const auto& item : menu.items()) {
    if (const auto bound = itemBindings_.find(item.get()); bound != itemBindings_.end()) {
      const ItemBinding& binding = bound->second;
      item->setTitle(binding.title());
      item->setHidden(binding.isHidden ? binding.isHidden() : false);
      // Same precedence as in validateMenuItem: hidden first, then text focus, then the entry's
      // own closure, with enabled as the default.
      if (item->isHidden()) {
        item->setEnabled(false);
      } else if (binding.skipWhenEditingText && isTextInputFocused()) {
        item->setEnabled(false);
      } else {
        item->setEnabled(binding.isEnabled ? binding.isEnabled() : true);
      }
      continue;
    }
    // Title and visibility are looked up separately because they belong to different entries:
    // commands and submenu entries have a title record, dividers may have a visibility record.
    if (const auto title = titleUpdaters_.find(item.get()); title != titleUpdaters_.end()) {
      item->setTitle(title->second());
    }
    if (const auto hidden = hiddenChecks_.find(item.get()); hidden != hiddenChecks_.end()) {
      item->setHidden(hidden->second());
    }
  }
}

void TarnAppMenuController::handleMenuAction(MenuItem& item) {
  if (!onOwnThread()) return;
  const auto found = itemBindings_.find(&item);
  if (found == itemBindings_.end()) return;
  // Copied: the action may rebuild the menu and drop this record.
  const std::function<void()> action = found->second.action;
  if (action) action();
}

bool TarnAppMenuController::respondsToAction(const platform::shell::ShellSelector& action) const {
  return action == handleMenuActionSelector;
}

// The sender must hold exactly a MenuItem pointer; another type or a null pointer runs nothing.
// The result says that the action is known, not that a closure ran.
bool TarnAppMenuController::performAction(const platform::shell::ShellSelector& action, const std::any& sender) {
  if (action != handleMenuActionSelector) return false;
  if (const auto* item = std::any_cast<MenuItem*>(&sender); item && *item) handleMenuAction(**item);
  return true;
}

// The values fill the struct by position, so their order must match its fields. If a rebuild
// yields the same elements, the counts stay the same.
TarnAppMenuController::RecordCounts TarnAppMenuController::recordCounts() const {
  return {itemBindings_.size(), hiddenChecks_.size(), titleUpdaters_.size(), menuTitleUpdaters_.size(),
          dynamicSubmenuBuilders_.size()};
}

}  // namespace tarn
