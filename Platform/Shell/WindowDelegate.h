#pragma once

namespace platform::shell {

class Window;

// Told of a window's changes; every call does nothing by default.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  virtual void windowDidBecomeKey(Window&) {}
  virtual void windowDidResignKey(Window&) {}
};

}  // namespace platform::shell
