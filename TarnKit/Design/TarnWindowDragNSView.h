#pragma once
// The empty part of a header that moves its window: a drag moves it, a double click acts as the user's
// system-wide title-bar preference says ("AppleActionOnDoubleClick": "Minimize" miniaturises, "None" does
// nothing, anything else zooms, compared exactly; where the user set nothing the desktop's own title-bar setting
// stands in, else zooming), and a click into an inactive window acts at once.
#include <string_view>

#include "Platform/Shell/NativeView.h"

namespace tarn {

class TarnWindowDragNSView : public platform::shell::NativeView {
 public:
  static constexpr std::string_view doubleClickActionKey = "AppleActionOnDoubleClick";

  TarnWindowDragNSView() = default;

  bool mouseDownCanMoveWindow() const override { return true; }
  bool acceptsFirstMouse(const platform::shell::Event*) const override { return true; }
  void mouseDown(const platform::shell::Event& event) override;
};

}  // namespace tarn
