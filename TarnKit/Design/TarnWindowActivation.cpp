/*
 * Connects a desktop application's launch and reopen events to its main window. The constructor
 * first completes the environment, and the callbacks then read names, schedule and post through it
 * alone. Launch logs a line, sets the activation policy and queues a delayed activation; a reopen
 * acts at once. Both end in bringStudioWindowToFront, except a reopen with no visible window,
 * which posts a notification instead.
 */
#include "TarnKit/Design/TarnWindowActivation.h"

#include <sys/utsname.h>

#include <cerrno>
#include <optional>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/MainQueue.h"
#include "Platform/Shell/Panel.h"
#include "Platform/Shell/Window.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

using platform::shell::Application;

namespace {

// A missing key and a value that is not text both give no result, which lets applicationName move
// on to its next source.
std::optional<std::string> infoText(const platform::Bundle& bundle, const std::string& key) {
  const auto& info = bundle.infoDictionary();
  const auto found = info.find(key);
  if (found == info.end()) return std::nullopt;
  const std::string* text = found->second.get<std::string>();
  if (!text) return std::nullopt;
  return *text;
}

}  // namespace

TarnAppActivationDelegate::TarnAppActivationDelegate() : TarnAppActivationDelegate(Environment{}) {}

// Fills only the fields left empty, so a caller can replace a single one, such as the queue, and
// keep the process defaults for the rest. Afterwards the bundle, queue and centre pointers are
// set, which the callbacks rely on when they dereference them without a check. The bundle and the
// centre are not owned and must outlive the delegate.
TarnAppActivationDelegate::TarnAppActivationDelegate(Environment environment) : environment_(std::move(environment)) {
  if (!environment_.bundle) environment_.bundle = &platform::Bundle::main();
  if (environment_.processName.empty()) environment_.processName = program_invocation_short_name;
  if (environment_.systemDescription.empty()) environment_.systemDescription = runningSystemDescription();
  if (!environment_.mainQueue) environment_.mainQueue = std::make_shared<platform::shell::MainQueue>(nullptr);
  if (!environment_.notificationCenter)
    environment_.notificationCenter = &platform::NotificationCenter::defaultCenter();
}

std::string TarnAppActivationDelegate::applicationName(const platform::Bundle& bundle, const std::string& processName) {
  if (auto name = infoText(bundle, "CFBundleDisplayName")) return *name;
  if (auto name = infoText(bundle, "CFBundleName")) return *name;
  return processName;
}

std::string TarnAppActivationDelegate::launchMessage(std::string_view name, const TarnAppVersion& version,
                                                     std::string_view system) {
  std::string message(name);
  message += " v" + version.shortVersion + " (" + version.buildNumber + ") launched (";
  message += system;
  message += ")";
  return message;
}

std::string TarnAppActivationDelegate::runningSystemDescription() {
  struct utsname names {};
  if (::uname(&names) != 0) return "Linux";
  return std::string(names.sysname) + " " + names.release;
}

void TarnAppActivationDelegate::applicationDidFinishLaunching(Application& application) {
  const std::string name = applicationName(*environment_.bundle, environment_.processName);
  const TarnAppVersion version = TarnAppVersion::current(*environment_.bundle, "1.0.0", "100");
  TarnAppLogger::shared(name)->log(TarnLogLevel::info, lifecycleCategory,
                                   launchMessage(name, version, environment_.systemDescription));
  // Set before the activation is queued, so the application is already a regular one when it is
  // brought forward.
  application.setActivationPolicy(Application::ActivationPolicy::regular);
  // The application that is shared when the moment comes, which may be none by then.
  environment_.mainQueue->asyncAfter(activationDelay, [] {
    // The block captures nothing, so it does not matter whether the delegate still exists when the
    // delay ends.
    Application* shared = Application::shared();
    if (!shared) return;
    shared->activate(true);
    bringStudioWindowToFront(shared);
  });
}

bool TarnAppActivationDelegate::applicationShouldHandleReopen(Application& application, bool hasVisibleWindows) {
  application.activate(true);
  // The flag chooses between two owners of the work: a visible window is fronted here, while with
  // none the application's own observer must bring one back.
  if (hasVisibleWindows) {
    bringStudioWindowToFront(&application);
  } else {
    environment_.notificationCenter->post(tarnReopenStudioWindow);
  }
  return true;
}

void TarnAppActivationDelegate::bringStudioWindowToFront(Application* application) {
  if (!application) return;
  for (platform::shell::Window* window : application->windows()) {
    // The cast is needed beside canBecomeMain because a panel may also be able to become main, and
    // fronting it would leave the real main window behind.
    if (!window->canBecomeMain() || dynamic_cast<platform::shell::Panel*>(window)) continue;
    if (window->isMiniaturized()) window->deminiaturize();
    window->makeKeyAndOrderFront();
    // Stops at the first match, so the other windows are neither restored nor reordered.
    return;
  }
}

}  // namespace tarn
