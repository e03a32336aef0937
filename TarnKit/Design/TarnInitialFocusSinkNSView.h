#pragma once
// An invisible view that holds the keyboard focus when a window opens, so that no control shows a focus ring
// before the user chooses one. It takes first responder but is never a key view (Tab never stops on it), draws
// no focus ring, is never hit by the mouse, and hands the focus to the content view when Tab is pressed on it.
#include "Platform/Shell/NativeView.h"

namespace tarn {

class TarnInitialFocusSinkNSView : public platform::shell::NativeView {
 public:
  enum class FocusRingType { automatic, none, exterior };

  TarnInitialFocusSinkNSView() = default;

  bool acceptsFirstResponder() const { return true; }
  bool canBecomeKeyView() const { return false; }
  FocusRingType focusRingType() const { return FocusRingType::none; }
  // The sink never shows a ring: another type is not taken.
  void setFocusRingType(FocusRingType) {}

  platform::shell::NativeView* hitTest(platform::Point) override { return nullptr; }
  // Tab makes the window's content view first responder (when there are both) and goes no further; other keys
  // take the default path up the responder chain.
  bool keyDown(const platform::shell::Event& event) override;
};

}  // namespace tarn
