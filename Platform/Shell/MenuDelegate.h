#pragma once

namespace platform::shell {

class Menu;

// Told before a menu opens (and before its key equivalents are searched), so that it can refresh or rebuild
// the menu's entries; does nothing by default.
class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  virtual void menuNeedsUpdate(Menu&) {}
};

}  // namespace platform::shell
