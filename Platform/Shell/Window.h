#pragma once
// A window: a responder holding a first responder, known to the shared application while it lives. Only the
// application's key window receives key events and starts the responder chain of menu actions.
#include "Platform/Shell/Responder.h"

namespace platform::shell {

class Application;
class WindowDelegate;

class Window : public Responder {
 public:
  // Registers with the shared application, when there is one.
  Window();
  ~Window() override;

  Responder* firstResponder() const { return firstResponder_; }
  // Makes the responder (or none) the first responder; the window itself when given none.
  void makeFirstResponder(Responder* responder);

  WindowDelegate* delegate() const { return delegate_; }
  void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

  bool isKeyWindow() const { return isKey_; }
  virtual bool canBecomeKey() const { return true; }
  // Makes this the key window when it can become key: the earlier key window resigns first.
  void makeKeyWindow();
  // Key status changes: the overridable hooks, called by the application as the key window changes. The
  // defaults set the flag and tell the delegate.
  virtual void becomeKey();
  virtual void resignKey();

 private:
  Application* application_ = nullptr;
  Responder* firstResponder_ = this;
  WindowDelegate* delegate_ = nullptr;
  bool isKey_ = false;
};

}  // namespace platform::shell
