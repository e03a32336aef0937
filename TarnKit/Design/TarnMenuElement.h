#pragma once
// One entry of an application's share of the main menu: an item, a divider or a submenu. Labels, states
// and reactions are closures, called when the menu controller builds, refreshes or validates the menu, or
// when the user picks the entry; all of them run on the main thread. Elements are values; the closures
// inside are shared by reference.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Shell/KeyModifierMask.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnMenuElement {
 public:
  using Title = std::function<std::string()>;
  using Flag = std::function<bool()>;
  using Action = std::function<void()>;
  using Elements = std::function<std::vector<TarnMenuElement>()>;

  // A clickable entry. An empty key equivalent means no shortcut, and then the modifiers are not applied.
  // Without isEnabled the entry is always enabled, without isHidden never hidden; a hidden entry is also
  // disabled. skipWhenEditingText disables it while a text view has the key window's keyboard focus.
  struct Item {
    Title title;
    std::string keyEquivalent;
    platform::shell::KeyModifierMask modifiers = platform::shell::KeyModifierMask::command;
    Flag isEnabled;
    Flag isHidden;
    bool skipWhenEditingText = false;
    Action action;
  };
  // A separator line; without isHidden always shown.
  struct Divider {
    Flag isHidden;
  };
  // An entry opening a nested menu: the title labels both; items is called when the nested menu is built
  // and again each time it is about to open, so the nested menu is rebuilt at each opening.
  struct Submenu {
    Title title;
    Elements items;
  };

  enum class Kind { item, divider, submenu };

  static TarnMenuElement item(Title title, std::string keyEquivalent, platform::shell::KeyModifierMask modifiers,
                              Flag isEnabled, Flag isHidden, bool skipWhenEditingText, Action action);
  static TarnMenuElement divider(Flag isHidden = {});
  static TarnMenuElement submenu(Title title, Elements items);

  // The interface-language submenu: the system entry (checked while the suite follows the system), a
  // divider, then every language by English name (the one in effect checked unless the suite follows the
  // system). Choosing hands the choice to the language services, then calls onSelect with the language.
  static TarnMenuElement languageSubmenu(std::function<TarnLanguage()> current,
                                         std::function<void(TarnLanguage)> onSelect);

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  // The payload of the case, or none for another case.
  const Item* asItem() const { return std::get_if<Item>(&value_); }
  const Divider* asDivider() const { return std::get_if<Divider>(&value_); }
  const Submenu* asSubmenu() const { return std::get_if<Submenu>(&value_); }

 private:
  explicit TarnMenuElement(std::variant<Item, Divider, Submenu> value) : value_(std::move(value)) {}
  std::variant<Item, Divider, Submenu> value_;
};

}  // namespace tarn
