#pragma once
// A window-drag area for a view tree: a slot that takes all the space it is offered, over which the hosting view
// places a TarnWindowDragNSView. The host makes the native view once with makeNSView() and hosts it under the
// slot's identifier; updates change nothing.
#include <memory>
#include <string>

#include "Platform/Shell/NativeView.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnWindowDragArea {
 public:
  static constexpr const char* defaultIdentifier = "tarn.windowDragArea";

  explicit TarnWindowDragArea(std::string identifier = defaultIdentifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  static std::unique_ptr<platform::shell::NativeView> makeNSView();
  platform::ui::View body() const;

 private:
  std::string identifier_;
};

}  // namespace tarn
