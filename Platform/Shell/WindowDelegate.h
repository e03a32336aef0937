#pragma once

namespace platform::shell {

class Window;

// Told of a window's changes, after they are made; every call does nothing by default.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  virtual void windowDidBecomeKey(Window&) {}
  virtual void windowDidResignKey(Window&) {}
  virtual void windowDidBecomeMain(Window&) {}
  virtual void windowDidResignMain(Window&) {}
  virtual void windowDidMove(Window&) {}
  virtual void windowDidResize(Window&) {}
  virtual void windowDidMiniaturize(Window&) {}
  virtual void windowDidDeminiaturize(Window&) {}
  virtual void windowDidChangeOcclusionState(Window&) {}
};

}  // namespace platform::shell
