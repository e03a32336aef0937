/*
 * Forwards each request of the suite views to the registry, the command-line bridge, the command
 * bus or the workspace, and keeps no answers of its own. Calls that need the bus or the workspace
 * go through bus() and workspace(), which choose between the given object and the shared one. The
 * applications folder given at construction is used for each lookup of a tool or an installed
 * copy, so one port searches consistently.
 */
#include "TarnKit/Design/TarnSuiteLiveActionPort.h"

#include "TarnKit/System/TarnSuiteCLIBridge.h"

namespace tarn {

// The pointers are stored as given, null included; resolving them here would tie the port to
// whatever was shared at construction.
TarnSuiteLiveActionPort::TarnSuiteLiveActionPort(TarnSuiteCommandBus* bus, platform::ApplicationWorkspace* workspace,
                                                 std::string systemApplicationsDirectory)
    : bus_(bus), workspace_(workspace), systemApplicationsDirectory_(std::move(systemApplicationsDirectory)) {}

TarnSuiteCommandBus& TarnSuiteLiveActionPort::bus() const { return bus_ ? *bus_ : TarnSuiteCommandBus::shared(); }

platform::ApplicationWorkspace& TarnSuiteLiveActionPort::workspace() const {
  return workspace_ ? *workspace_ : platform::ApplicationWorkspace::shared();
}

bool TarnSuiteLiveActionPort::isCLIAvailable(TarnSuiteApp app) const {
  // The empty list means no extra search folders. The path found is dropped, as only its presence
  // matters.
  return TarnSuiteCLIBridge::cliExecutableURL(app, {}, systemApplicationsDirectory_).has_value();
}

bool TarnSuiteLiveActionPort::isInstalled(TarnSuiteApp app) const {
  return TarnSuiteApps::isInstalled(app, systemApplicationsDirectory_);
}

bool TarnSuiteLiveActionPort::isRunning(TarnSuiteApp app) const { return TarnSuiteApps::isRunning(app, workspace()); }

std::optional<std::string> TarnSuiteLiveActionPort::installedPath(TarnSuiteApp app) const {
  const auto url = TarnSuiteApps::installedURL(app, systemApplicationsDirectory_);
  // An application that is not installed stays distinct from a path: the caller gets nullopt, not
  // an empty string.
  if (!url) return std::nullopt;
  return url->path();
}

bool TarnSuiteLiveActionPort::launch(TarnSuiteApp app) {
  return TarnSuiteApps::launch(app, workspace(), systemApplicationsDirectory_);
}

bool TarnSuiteLiveActionPort::openApplication(const std::string& bundlePath, bool activates) {
  return workspace().openApplication(bundlePath, activates);
}

TarnSuiteCommandResult TarnSuiteLiveActionPort::execute(
    TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to, std::optional<int32_t> targetPID,
    std::optional<std::string> targetName, std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront,
    const std::vector<std::string>& extraCLISearchDirectories, double timeoutSeconds) {
  return bus().execute(kind, from, to, targetPID, std::move(targetName), std::move(payload), launchIfNeeded,
                       bringToFront, extraCLISearchDirectories, timeoutSeconds);
}

bool TarnSuiteLiveActionPort::enqueue(const TarnSuiteCommandEnvelope& envelope) { return bus().enqueue(envelope); }

void TarnSuiteLiveActionPort::postCommandNotification(TarnSuiteApp app) { bus().postCommandNotification(app); }

}  // namespace tarn
