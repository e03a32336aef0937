#pragma once
// One entry of a menu: a title, an action sent to its target (or along the responder chain when it has
// none), a key equivalent with its modifier mask, hidden and enabled states, or a separator line, and
// optionally a submenu it opens. Each entry has an identity that stays for its life.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Shell/KeyModifierMask.h"
#include "Platform/Shell/ShellSelector.h"

namespace platform::shell {

class Menu;
class Responder;

class MenuItem {
 public:
  explicit MenuItem(std::string title = {}, std::optional<ShellSelector> action = std::nullopt,
                    std::string keyEquivalent = {});
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  static std::shared_ptr<MenuItem> make(std::string title = {}, std::optional<ShellSelector> action = std::nullopt,
                                        std::string keyEquivalent = {});
  static std::shared_ptr<MenuItem> separator();

  // Unique among all entries made in the process.
  uint64_t id() const { return id_; }
  bool isSeparator() const { return isSeparator_; }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  const std::optional<ShellSelector>& action() const { return action_; }
  void setAction(std::optional<ShellSelector> action) { action_ = std::move(action); }
  // Not owned; none sends the action along the responder chain.
  Responder* target() const { return target_; }
  void setTarget(Responder* target) { target_ = target; }

  // A single character, or empty for none. Letters match as given: a shifted shortcut names shift in the mask.
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
  // Command by default, as a shortcut without a named modifier takes Command.
  KeyModifierMask keyEquivalentModifierMask() const { return modifiers_; }
  void setKeyEquivalentModifierMask(KeyModifierMask mask) { modifiers_ = mask; }

  bool isHidden() const { return isHidden_; }
  void setHidden(bool hidden) { isHidden_ = hidden; }
  // Set by the menu's validation while it enables its entries automatically.
  bool isEnabled() const { return isEnabled_; }
  void setEnabled(bool enabled) { isEnabled_ = enabled; }

  const std::shared_ptr<Menu>& submenu() const { return submenu_; }
  bool hasSubmenu() const { return submenu_ != nullptr; }
  // Attaches the menu (or none); the menu's supermenu becomes the menu of this entry.
  void setSubmenu(std::shared_ptr<Menu> submenu);

  // The menu that holds this entry, or none.
  Menu* menu() const { return menu_; }

 private:
  friend class Menu;
  uint64_t id_;
  bool isSeparator_ = false;
  std::string title_;
  std::optional<ShellSelector> action_;
  Responder* target_ = nullptr;
  std::string keyEquivalent_;
  KeyModifierMask modifiers_ = KeyModifierMask::command;
  bool isHidden_ = false;
  bool isEnabled_ = true;
  std::shared_ptr<Menu> submenu_;
  Menu* menu_ = nullptr;
};

}  // namespace platform::shell
