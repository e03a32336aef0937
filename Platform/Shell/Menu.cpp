/*
 * Keeps the links between menus, entries and submenus in step as entries come and go, and turns
 * opening or a key press into validation and actions. The delegate runs before the entries are
 * read, so entries it adds or rebuilds are the ones validated and searched. Validation asks the
 * responder that resolvedTarget picks, while a performed action goes through the application when
 * there is one. Loops that call validation or actions run over a copy of the list.
 */
#include "Platform/Shell/Menu.h"

#include <algorithm>
#include <any>

#include "Platform/Shell/Application.h"
#include "Platform/Shell/MenuDelegate.h"
#include "Platform/Shell/MenuItemValidation.h"
#include "Platform/Shell/Responder.h"

namespace platform::shell {

Menu::Menu(std::string title) : title_(std::move(title)) {}

// Entries and submenus are shared and may outlive the menu, so their raw pointers back to it are
// cleared here.
Menu::~Menu() {
  for (const auto& item : items_) {
    item->menu_ = nullptr;
    if (item->submenu_) item->submenu_->supermenu_ = nullptr;
  }
}

std::shared_ptr<Menu> Menu::make(std::string title) { return std::make_shared<Menu>(std::move(title)); }

MenuItem* Menu::itemWithTitle(std::string_view title) const {
  for (const auto& item : items_) {
    if (item->title() == title) return item.get();
  }
  return nullptr;
}

MenuItem& Menu::addItem(std::shared_ptr<MenuItem> item) {
  // An entry sits in one menu at a time; adding it again to the same menu moves it to the end. The
  // entry must not be null.
  if (item->menu_) item->menu_->removeItem(*item);
  item->menu_ = this;
  if (item->submenu_) item->submenu_->supermenu_ = this;
  items_.push_back(std::move(item));
  return *items_.back();
}

void Menu::removeItem(const MenuItem& item) {
  auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& held) { return held.get() == &item; });
  if (found == items_.end()) return;
  (*found)->menu_ = nullptr;
  // Unlinked before the erase, which may destroy the entry if the list held its last owner.
  if ((*found)->submenu_) (*found)->submenu_->supermenu_ = nullptr;
  items_.erase(found);
}

void Menu::removeAllItems() {
  for (const auto& item : items_) {
    item->menu_ = nullptr;
    if (item->submenu_) item->submenu_->supermenu_ = nullptr;
  }
  items_.clear();
}

void Menu::open() {
  if (delegate_) delegate_->menuNeedsUpdate(*this);
  update();
}

void Menu::update() {
  if (!autoenables_) return;
  // Validation may change the entries' titles and states but not the list; a copy keeps them alive anyway.
  const auto entries = items_;
  for (const auto& item : entries) {
    if (!item->isSeparator()) item->setEnabled(validate(*item));
  }
}

Responder* Menu::resolvedTarget(const MenuItem& item) {
  if (!item.action()) return nullptr;
  // A target of its own that does not handle the action ends the lookup: there is no fallback to
  // the responder chain.
  if (Responder* target = item.target()) return target->respondsToAction(*item.action()) ? target : nullptr;
  Application* application = Application::shared();
  return application ? application->targetForAction(*item.action()) : nullptr;
}

bool Menu::validate(MenuItem& item) {
  if (item.isSeparator()) return false;
  if (!item.action()) return item.hasSubmenu();
  Responder* target = resolvedTarget(item);
  if (!target) return false;
  if (auto* validation = dynamic_cast<MenuItemValidation*>(target)) return validation->validateMenuItem(item);
  return true;
}

bool Menu::performKeyEquivalent(std::string_view key, KeyModifierMask modifiers) {
  if (key.empty()) return false;
  if (delegate_) delegate_->menuNeedsUpdate(*this);
  const auto entries = items_;
  for (const auto& item : entries) {
    if (item->isSeparator() || item->isHidden()) continue;
    // An entry with a submenu is only searched through; its own key equivalent is never compared.
    if (item->submenu()) {
      // Keep the submenu alive while its entries run: an action may rebuild the menu that holds it.
      const std::shared_ptr<Menu> submenu = item->submenu();
      if (submenu->performKeyEquivalent(key, modifiers)) return true;
      continue;
    }
    // The mask must be equal, not merely contained: an entry with command (8) does not answer to
    // command and shift (9).
    if (item->keyEquivalent() != key || item->keyEquivalentModifierMask() != modifiers) continue;
    const bool enabled = autoenables_ ? validate(*item) : item->isEnabled();
    item->setEnabled(enabled);
    // Hidden is asked again because validation may have changed it. A disabled match ends the
    // search of this menu, but a parent menu that gets false from a submenu goes on to its next
    // entry.
    if (!enabled || item->isHidden()) return false;
    return performActionForItem(*item);
  }
  return false;
}

bool Menu::performActionForItem(MenuItem& item) {
  if (!item.action()) return false;
  // Holds a MenuItem*, so a receiver must cast to exactly that type.
  const std::any sender = &item;
  if (Application* application = Application::shared()) {
    return application->sendAction(*item.action(), item.target(), sender);
  }
  Responder* target = item.target();
  return target && target->performAction(*item.action(), sender);
}

}  // namespace platform::shell
