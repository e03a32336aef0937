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
  // A click on the Dock icon of the running application; whether the application handled it (yes by default).
  virtual bool applicationShouldHandleReopen(Application&, bool /*hasVisibleWindows*/) { return true; }
};

}  // namespace platform::shell
