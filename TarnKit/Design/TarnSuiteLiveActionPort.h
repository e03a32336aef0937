#pragma once
// The action port over the real registry, command bus and workspace. The bus and the workspace are
// looked up at each call unless given, so a host that replaces the shared workspace is followed.
#include "Platform/Workspace/ApplicationWorkspace.h"
#include "TarnKit/Design/TarnSuiteActionPort.h"
#include "TarnKit/System/TarnSuiteCommandBus.h"

namespace tarn {

class TarnSuiteLiveActionPort final : public TarnSuiteActionPort {
 public:
  // Null selects the shared bus and workspace at each use. The caller keeps given ones alive.
  explicit TarnSuiteLiveActionPort(
      TarnSuiteCommandBus* bus = nullptr, platform::ApplicationWorkspace* workspace = nullptr,
      std::string systemApplicationsDirectory = std::string(TarnSuiteApps::systemApplicationsDirectory));

  bool isCLIAvailable(TarnSuiteApp app) const override;
  bool isInstalled(TarnSuiteApp app) const override;
  bool isRunning(TarnSuiteApp app) const override;
  std::optional<std::string> installedPath(TarnSuiteApp app) const override;
  bool launch(TarnSuiteApp app) override;
  bool openApplication(const std::string& bundlePath, bool activates) override;
  TarnSuiteCommandResult execute(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                                 std::optional<int32_t> targetPID, std::optional<std::string> targetName,
                                 std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront,
                                 const std::vector<std::string>& extraCLISearchDirectories,
                                 double timeoutSeconds) override;
  bool enqueue(const TarnSuiteCommandEnvelope& envelope) override;
  void postCommandNotification(TarnSuiteApp app) override;

 private:
  TarnSuiteCommandBus& bus() const;
  platform::ApplicationWorkspace& workspace() const;

  TarnSuiteCommandBus* bus_;
  platform::ApplicationWorkspace* workspace_;
  std::string systemApplicationsDirectory_;
};

}  // namespace tarn
