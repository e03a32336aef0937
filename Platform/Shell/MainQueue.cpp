#include "Platform/Shell/MainQueue.h"

#include <algorithm>
#include <cmath>

namespace platform::shell {

MainQueue::MainQueue(std::shared_ptr<const ShellClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyShellClock>()) {}

void MainQueue::async(std::function<void()> task) { asyncAfter(0, std::move(task)); }

void MainQueue::asyncAfter(double delay, std::function<void()> task) {
  if (!task) return;
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  Task added{clock_->now() + delay, nextOrder_++, std::move(task)};
  // Kept sorted by due time; a task goes after those due at the same time.
  const auto at = std::upper_bound(tasks_.begin(), tasks_.end(), added.due,
                                   [](double due, const Task& task) { return due < task.due; });
  tasks_.insert(at, std::move(added));
}

std::optional<double> MainQueue::nextDueTime() const {
  if (tasks_.empty()) return std::nullopt;
  return tasks_.front().due;
}

std::size_t MainQueue::runDue() {
  std::size_t ran = 0;
  while (!tasks_.empty() && tasks_.front().due <= clock_->now()) {
    // Taken out before it runs, so that the task may add tasks of its own.
    std::function<void()> run = std::move(tasks_.front().run);
    tasks_.pop_front();
    run();
    ++ran;
  }
  return ran;
}

}  // namespace platform::shell
