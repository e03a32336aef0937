#pragma once
// The application delegate a suite desktop application installs unchanged. At launch it writes one line to the
// application's runtime log, makes the application a Dock application and, 0.1 s later on the main queue,
// activates it and fronts its main window. A click on the Dock icon fronts the main window again, or, with no
// window visible, posts tarnReopenStudioWindow on the in-process centre for the application's own code.
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Shell/ApplicationDelegate.h"

namespace platform {
class Bundle;
class NotificationCenter;
}  // namespace platform

namespace platform::shell {
class MainQueue;
}

namespace tarn {

struct TarnAppVersion;

// Nothing in the kit observes it: an application that wants its main window back after such a reopen does.
inline constexpr std::string_view tarnReopenStudioWindow = "com.veyra.reopenStudioWindow";

class TarnAppActivationDelegate : public platform::shell::ApplicationDelegate {
 public:
  static constexpr double activationDelay = 0.1;
  static constexpr std::string_view lifecycleCategory = "lifecycle";

  // What the delegate reads and where it schedules and posts; the defaults are the running process's.
  struct Environment {
    const platform::Bundle* bundle = nullptr;                    // the main bundle
    std::string processName;                                     // the executable's name
    std::string systemDescription;                               // "Linux <release>", from uname
    std::shared_ptr<platform::shell::MainQueue> mainQueue;       // a queue on the steady clock
    platform::NotificationCenter* notificationCenter = nullptr;  // the default centre
  };

  TarnAppActivationDelegate();
  explicit TarnAppActivationDelegate(Environment environment);

  // The queue the delayed activation waits on; the host's event loop runs it.
  const std::shared_ptr<platform::shell::MainQueue>& mainQueue() const { return environment_.mainQueue; }

  void applicationDidFinishLaunching(platform::shell::Application& application) override;
  // Always true.
  bool applicationShouldHandleReopen(platform::shell::Application& application, bool hasVisibleWindows) override;

  // The first window of the application's list that can become main and is no panel: deminiaturised when
  // needed, made key and ordered front. Nothing without one.
  static void bringStudioWindowToFront(platform::shell::Application* application);

  // CFBundleDisplayName, else CFBundleName, else the process name; any text counts, an empty one too.
  static std::string applicationName(const platform::Bundle& bundle, const std::string& processName);
  // "<name> v<version> (<build>) launched (<system>)".
  static std::string launchMessage(std::string_view name, const TarnAppVersion& version, std::string_view system);
  // The running system's name and release from uname ("Linux 6.1.0"); "Linux" alone when uname fails.
  static std::string runningSystemDescription();

 private:
  Environment environment_;
};

}  // namespace tarn
