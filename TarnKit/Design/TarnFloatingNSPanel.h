#pragma once
// The borderless panel of a floating panel controller: it can become key but never main, and Escape calls its
// callback instead of the platform's cancel handling.
#include <functional>

#include "Platform/Shell/Panel.h"

namespace tarn {

class TarnFloatingNSPanel final : public platform::shell::Panel {
 public:
  using platform::shell::Panel::Panel;

  std::function<void()> onEscapePressed;

  bool canBecomeKey() const override { return true; }
  bool canBecomeMain() const override { return false; }
  void cancelOperation(const std::any& sender) override;
};

}  // namespace tarn
