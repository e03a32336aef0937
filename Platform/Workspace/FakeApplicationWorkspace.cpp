/*
 * Answers workspace calls with preset values and records what was asked. One mutex guards the
 * running list, the answers and the records, so a test can read them while other threads call in;
 * the getters return copies made under the lock.
 */
#include "Platform/Workspace/FakeApplicationWorkspace.h"

namespace platform {

void FakeApplicationWorkspace::setRunningApplications(std::vector<RunningApplication> applications) {
  std::lock_guard lock(mutex_);
  running_ = std::move(applications);
}

void FakeApplicationWorkspace::setActivationResult(bool result) {
  std::lock_guard lock(mutex_);
  activationResult_ = result;
}

void FakeApplicationWorkspace::setOpenResult(bool result) {
  std::lock_guard lock(mutex_);
  openResult_ = result;
}

std::vector<RunningApplication> FakeApplicationWorkspace::runningApplications() const {
  std::lock_guard lock(mutex_);
  return running_;
}

// The request is recorded whatever the answer, so refused activations appear in activations() too.
// The running list is neither consulted nor changed.
bool FakeApplicationWorkspace::activate(const RunningApplication& application) {
  std::lock_guard lock(mutex_);
  activations_.push_back(application);
  return activationResult_;
}

bool FakeApplicationWorkspace::openApplication(const std::string& bundlePath, bool activates) {
  std::lock_guard lock(mutex_);
  openRequests_.push_back({bundlePath, activates});
  return openResult_;
}

std::vector<RunningApplication> FakeApplicationWorkspace::activations() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

std::vector<FakeApplicationWorkspace::OpenRequest> FakeApplicationWorkspace::openRequests() const {
  std::lock_guard lock(mutex_);
  return openRequests_;
}

}  // namespace platform
