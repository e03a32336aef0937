/*
 * Keeps the process-wide workspace in one mutex-guarded slot, which setShared refills and shared
 * reads. The slot starts out with the /proc backend, built on first use.
 */
#include "Platform/Workspace/ApplicationWorkspace.h"

#include <mutex>

#include "Platform/Workspace/ProcApplicationWorkspace.h"

namespace platform {
namespace {

std::mutex sharedMutex;

// Callers hold sharedMutex while they use the returned reference.
std::shared_ptr<ApplicationWorkspace>& sharedSlot() {
  static std::shared_ptr<ApplicationWorkspace> slot = std::make_shared<ProcApplicationWorkspace>();
  return slot;
}

}  // namespace

ApplicationWorkspace& ApplicationWorkspace::shared() {
  std::lock_guard lock(sharedMutex);
  return *sharedSlot();
}

void ApplicationWorkspace::setShared(std::shared_ptr<ApplicationWorkspace> workspace) {
  std::lock_guard lock(sharedMutex);
  sharedSlot() = workspace ? std::move(workspace) : std::make_shared<ProcApplicationWorkspace>();
}

}  // namespace platform
