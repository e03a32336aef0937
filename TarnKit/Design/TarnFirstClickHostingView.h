#pragma once
// Hosts a view tree so that the first click on an inactive panel reaches the content instead of only making
// the panel key; a mouse-down on it never moves its window.
#include "Platform/Shell/HostingView.h"

namespace tarn {

class TarnFirstClickHostingView final : public platform::shell::HostingView {
 public:
  using platform::shell::HostingView::HostingView;

  bool acceptsFirstMouse(const platform::shell::Event*) const override { return true; }
  bool mouseDownCanMoveWindow() const override { return false; }
};

}  // namespace tarn
