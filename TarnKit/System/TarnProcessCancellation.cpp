/*
 * Carries a cancel request to a child process and follows it with a kill if the child outlasts the
 * grace period. One mutex guards the flag, the child reference and the waiting thread's stop
 * signal. A child may be attached before or after the cancel, as each side checks what the other
 * left.
 */
#include "TarnKit/System/TarnProcessCancellation.h"

#include "Platform/Process/ChildProcess.h"

namespace tarn {

TarnProcessCancellation::TarnProcessCancellation(std::chrono::milliseconds killGracePeriod)
    : killGracePeriod_(killGracePeriod < std::chrono::milliseconds::zero() ? std::chrono::milliseconds::zero()
                                                                           : killGracePeriod) {}

TarnProcessCancellation::~TarnProcessCancellation() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the lock released, because the waiting thread must retake it to finish.
  if (escalation_.joinable()) escalation_.join();
}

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
  const bool first = !cancelled_;
  cancelled_ = true;
  if (std::shared_ptr<platform::ChildProcess> process = process_.lock()) {
    if (process->isRunning()) process->terminate();
  }
  // One waiting thread per handle: assigning over a joinable std::thread would end the program.
  if (!first) return;
  escalation_ = std::thread([this] {
    std::unique_lock wait(lock_);
    const auto deadline = std::chrono::steady_clock::now() + killGracePeriod_;
    // Waiting releases the lock, so a child can still be attached during the grace period.
    wake_.wait_until(wait, deadline, [this] { return stopping_; });
    if (stopping_) return;
    // The child attached by now (a run attaches before it launches) is the one to stop.
    if (std::shared_ptr<platform::ChildProcess> process = process_.lock()) {
      if (process->isRunning()) process->kill();
    }
  });
}

}  // namespace tarn
