#pragma once
// The running-application side of the desktop: listing this user's applications, bringing one to
// the front and starting an application bundle. The process-wide instance is the Linux backend;
// callers that need a fake take the interface.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Workspace/RunningApplication.h"

namespace platform {

class ApplicationWorkspace {
 public:
  virtual ~ApplicationWorkspace() = default;

  // In a stable order (ascending process identifier for the Linux backend).
  virtual std::vector<RunningApplication> runningApplications() const = 0;
  // False when the application is gone.
  virtual bool activate(const RunningApplication& application) = 0;
  // Starts the bundle's executable detached and returns at once; false when the folder is not a
  // bundle with an executable or the start fails. `activates` asks the new application to come
  // to the front.
  virtual bool openApplication(const std::string& bundlePath, bool activates) = 0;

  // The Linux backend unless replaced (hosts may install another; nullptr restores the backend). Replace
  // it only while no other thread holds the previous one.
  static ApplicationWorkspace& shared();
  static void setShared(std::shared_ptr<ApplicationWorkspace> workspace);
};

}  // namespace platform
