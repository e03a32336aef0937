#pragma once

namespace platform::shell {

class Application;

// Told of the application's life; every call does nothing by default. A delegate that is also a Responder
// takes part in the responder chain after the application.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  virtual void applicationDidHide(Application&) {}
  virtual void applicationDidUnhide(Application&) {}
};

}  // namespace platform::shell
