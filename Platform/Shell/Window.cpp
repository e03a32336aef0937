#include "Platform/Shell/Window.h"

#include "Platform/Shell/Application.h"
#include "Platform/Shell/WindowDelegate.h"

namespace platform::shell {

Window::Window() : application_(Application::shared()) {
  if (application_) application_->registerWindow(this);
}

Window::~Window() {
  if (application_) application_->unregisterWindow(this);
}

void Window::makeFirstResponder(Responder* responder) { firstResponder_ = responder ? responder : this; }

void Window::makeKeyWindow() {
  if (isKey_ || !canBecomeKey()) return;
  if (application_) {
    application_->changeKeyWindow(this);
  } else {
    becomeKey();
  }
}

void Window::becomeKey() {
  isKey_ = true;
  if (delegate_) delegate_->windowDidBecomeKey(*this);
}

void Window::resignKey() {
  isKey_ = false;
  if (delegate_) delegate_->windowDidResignKey(*this);
}

}  // namespace platform::shell
