#pragma once
// A menu: a title, its entries in order, a delegate told before it opens, and automatic enabling, by which
// each entry is validated through its target or the responder chain when the menu opens or searches its key
// equivalents. A menu owns its entries; an entry's submenu is owned by the entry.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Shell/KeyModifierMask.h"
#include "Platform/Shell/MenuItem.h"

namespace platform::shell {

class MenuDelegate;
class Responder;

class Menu {
 public:
  explicit Menu(std::string title = {});
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  static std::shared_ptr<Menu> make(std::string title = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  // Not owned.
  MenuDelegate* delegate() const { return delegate_; }
  void setDelegate(MenuDelegate* delegate) { delegate_ = delegate; }

  bool autoenablesItems() const { return autoenables_; }
  void setAutoenablesItems(bool autoenables) { autoenables_ = autoenables; }

  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  std::size_t numberOfItems() const { return items_.size(); }
  MenuItem& item(std::size_t index) const { return *items_.at(index); }
  // The first entry with the title, or none.
  MenuItem* itemWithTitle(std::string_view title) const;

  // Adds the entry last, taking it out of any menu that held it. Returns the entry.
  MenuItem& addItem(std::shared_ptr<MenuItem> item);
  void removeItem(const MenuItem& item);
  void removeAllItems();

  // The menu whose entry opens this one, or none.
  Menu* supermenu() const { return supermenu_; }

  // Opens the menu as the user does: the delegate's refresh, then, with automatic enabling, the validation
  // of every entry.
  void open();
  // Validates every entry when the menu enables them automatically.
  void update();
  // Whether the entry can be chosen now: without an action only an entry opening a submenu; with one, the
  // target (the entry's own, which must handle the action, or the first of the responder chain that does)
  // asked through its validation when it has one, else true; false when no responder handles the action.
  static bool validate(MenuItem& item);
  // The responder that would receive the entry's action, or none.
  static Responder* resolvedTarget(const MenuItem& item);

  // Searches the visible entries, submenus included, for the key equivalent (the delegate refreshes each menu
  // first); a match that validates as enabled is performed. True when an entry was performed.
  bool performKeyEquivalent(std::string_view key, KeyModifierMask modifiers);
  // Sends the entry's action to its target or along the responder chain, the entry being the sender; true
  // when a responder performed it.
  bool performActionForItem(MenuItem& item);

 private:
  friend class MenuItem;
  std::string title_;
  MenuDelegate* delegate_ = nullptr;
  bool autoenables_ = true;
  std::vector<std::shared_ptr<MenuItem>> items_;
  Menu* supermenu_ = nullptr;
};

}  // namespace platform::shell
