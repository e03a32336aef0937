#pragma once
// The Linux backend of the application workspace. Running applications are this user's processes in
// /proc; a process whose executable lies at "<X>.app/Contents/MacOS/<exe>" takes its bundle identifier
// and name from "<X>.app/Contents/Info.plist". Opening starts "Contents/MacOS/<CFBundleExecutable>" of
// a bundle folder, detached and without a shell, in "/". Activating this process posts
// `activationRequestNotification` on the default notification center with its process identifier
// (pid_t) as object, which the suite's own window shell honours; another process is asked through the
// desktop (DesktopApplicationActivation) under its bundle identifier, and without one, or when the
// desktop cannot ask it, the answer is false.
#include <string>
#include <string_view>

#include "Platform/Workspace/ApplicationWorkspace.h"

namespace platform {

class ProcApplicationWorkspace final : public ApplicationWorkspace {
 public:
  static constexpr std::string_view activationRequestNotification = "com.veyra.workspace.activateApplication";

  // `procRoot` is the process file system's mount point.
  explicit ProcApplicationWorkspace(std::string procRoot = "/proc");

  std::vector<RunningApplication> runningApplications() const override;
  bool activate(const RunningApplication& application) override;
  bool openApplication(const std::string& bundlePath, bool activates) override;

  // The application description of one executable path (bundle or plain), as runningApplications
  // gives it; `processName` is used outside a bundle when the path says nothing.
  static RunningApplication describeExecutable(pid_t pid, const std::string& executablePath,
                                               const std::string& processName);

 private:
  std::string procRoot_;
};

}  // namespace platform
