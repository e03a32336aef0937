#pragma once
// One entry of a menu or picker: its title and symbol, whether it is checked (a picker's selection) or
// enabled, and what choosing it does.
#include <functional>
#include <string>

namespace platform::ui {

struct MenuItem {
  std::string title;
  std::string symbolName;
  bool checked = false;
  bool enabled = true;
  bool isDivider = false;
  std::function<void()> action;
};

}  // namespace platform::ui
