#include "TarnKit/System/TarnProcessCancellation.h"

#include "Platform/Process/ChildProcess.h"

namespace tarn {

bool TarnProcessCancellation::isCancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

void TarnProcessCancellation::attach(const std::shared_ptr<platform::ChildProcess>& process) {
  std::lock_guard guard(lock_);
  process_ = process;
  if (cancelled_ && process && process->isRunning()) process->terminate();
}

void TarnProcessCancellation::cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
  if (std::shared_ptr<platform::ChildProcess> process = process_.lock()) {
    if (process->isRunning()) process->terminate();
  }
}

}  // namespace tarn
