#pragma once
// The main thread's queue of work: tasks run in the order of their due time, tasks due at the same time in the
// order they were added. Nothing runs by itself: the event loop (or a test) calls `runDue`, which runs every
// task due by the clock's present time, including tasks that running ones add and that are already due. The
// queue is confined to the main thread, like everything of the shell.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Shell/ShellClock.h"

namespace platform::shell {

class MainQueue {
 public:
  explicit MainQueue(std::shared_ptr<const ShellClock> clock);

  void async(std::function<void()> task);
  // Runs the task once `delay` seconds have passed; a negative or non-finite delay counts as none.
  void asyncAfter(double delay, std::function<void()> task);

  // Returns how many tasks ran.
  std::size_t runDue();
  std::size_t pendingCount() const { return tasks_.size(); }
  // The due time of the next task, or none when nothing is pending.
  std::optional<double> nextDueTime() const;

 private:
  struct Task {
    double due;
    std::uint64_t order;
    std::function<void()> run;
  };
  std::shared_ptr<const ShellClock> clock_;
  std::deque<Task> tasks_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace platform::shell
