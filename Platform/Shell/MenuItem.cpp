/*
 * Gives each entry its id and keeps a submenu's link to its parent menu in step with the entry
 * that owns it.
 */
#include "Platform/Shell/MenuItem.h"

#include <atomic>

#include "Platform/Shell/Menu.h"

namespace platform::shell {

namespace {
std::atomic<uint64_t> nextItemId{1};
}

MenuItem::MenuItem(std::string title, std::optional<ShellSelector> action, std::string keyEquivalent)
    : id_(nextItemId.fetch_add(1)),
      title_(std::move(title)),
      action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {}

// The submenu may live on with other owners. Its link is cleared only if it still names this
// entry's menu, as another menu may have taken it since.
MenuItem::~MenuItem() {
  if (submenu_ && submenu_->supermenu_ == menu_) submenu_->supermenu_ = nullptr;
}

std::shared_ptr<MenuItem> MenuItem::make(std::string title, std::optional<ShellSelector> action,
                                         std::string keyEquivalent) {
  return std::make_shared<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent));
}

std::shared_ptr<MenuItem> MenuItem::separator() {
  auto item = make();
  item->isSeparator_ = true;
  item->isEnabled_ = false;
  return item;
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
  if (submenu_) submenu_->supermenu_ = nullptr;
  submenu_ = std::move(submenu);
  // Null while the entry is in no menu; Menu::addItem fills the link in later.
  if (submenu_) submenu_->supermenu_ = menu_;
}

}  // namespace platform::shell
