#pragma once
// The application object: its windows and key window, and its activation. The application created last and
// still alive is the shared one; without one, windows stand alone and activation is skipped.
#include <vector>

#include "Platform/Shell/Responder.h"

namespace platform::shell {

class Window;

class Application : public Responder {
 public:
  Application();
  ~Application() override;

  // The shared application, or none.
  static Application* shared();

  const std::vector<Window*>& windows() const { return windows_; }
  Window* keyWindow() const { return keyWindow_; }

  bool isActive() const { return isActive_; }
  int activationCount() const { return activationCount_; }
  // Brings the application to the front; `ignoringOtherApps` is recorded with the call.
  void activate(bool ignoringOtherApps);
  bool lastActivationIgnoredOtherApps() const { return lastIgnoringOtherApps_; }

  // Called by windows: registration while they live, and the change of the key window (the earlier key
  // window resigns key before the new one becomes key).
  void registerWindow(Window* window);
  void unregisterWindow(Window* window);
  void changeKeyWindow(Window* window);

 private:
  Application* previous_ = nullptr;
  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  bool isActive_ = false;
  int activationCount_ = 0;
  bool lastIgnoringOtherApps_ = false;
};

}  // namespace platform::shell
