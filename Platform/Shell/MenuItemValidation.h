#pragma once

namespace platform::shell {

class MenuItem;

// A responder that decides itself whether the menu entries it would receive are enabled. Without it, an
// entry is enabled whenever its target handles the entry's action.
class MenuItemValidation {
 public:
  virtual ~MenuItemValidation() = default;
  virtual bool validateMenuItem(MenuItem& item) = 0;
};

}  // namespace platform::shell
