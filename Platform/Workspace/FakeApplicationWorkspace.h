#pragma once
// An application workspace for tests: a list of running applications set by the test, and a record of
// every activation and open it was asked for.
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Workspace/ApplicationWorkspace.h"

namespace platform {

class FakeApplicationWorkspace final : public ApplicationWorkspace {
 public:
  struct OpenRequest {
    std::string bundlePath;
    bool activates = false;
    friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
  };

  void setRunningApplications(std::vector<RunningApplication> applications);
  // What activate and openApplication answer.
  void setActivationResult(bool result);
  void setOpenResult(bool result);

  std::vector<RunningApplication> runningApplications() const override;
  bool activate(const RunningApplication& application) override;
  bool openApplication(const std::string& bundlePath, bool activates) override;

  std::vector<RunningApplication> activations() const;
  std::vector<OpenRequest> openRequests() const;

 private:
  mutable std::mutex mutex_;
  std::vector<RunningApplication> running_;
  std::vector<RunningApplication> activations_;
  std::vector<OpenRequest> openRequests_;
  bool activationResult_ = true;
  bool openResult_ = true;
};

}  // namespace platform
