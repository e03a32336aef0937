#include "Platform/Shell/Application.h"

#include <algorithm>

#include "Platform/Shell/Window.h"

namespace platform::shell {

namespace {
Application* sharedApplication = nullptr;
}

Application::Application() : previous_(sharedApplication) { sharedApplication = this; }

Application::~Application() {
  if (sharedApplication == this) sharedApplication = previous_;
}

Application* Application::shared() { return sharedApplication; }

void Application::activate(bool ignoringOtherApps) {
  isActive_ = true;
  ++activationCount_;
  lastIgnoringOtherApps_ = ignoringOtherApps;
}

void Application::registerWindow(Window* window) { windows_.push_back(window); }

void Application::unregisterWindow(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  if (keyWindow_ == window) keyWindow_ = nullptr;
}

void Application::changeKeyWindow(Window* window) {
  if (keyWindow_ == window) return;
  Window* earlier = keyWindow_;
  keyWindow_ = window;
  if (earlier) earlier->resignKey();
  if (window) window->becomeKey();
}

}  // namespace platform::shell
