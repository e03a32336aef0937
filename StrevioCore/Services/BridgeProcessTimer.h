#pragma once
// The one thread of the process that fires the bridge tooling's time limits and kill graces. They do not
// run on the worker pool: a short tool run blocks a pool thread while it waits, and a limit that needed a
// free pool thread could then never fire.
#include <functional>
#include <memory>

namespace strevio {

class BridgeProcessTimer {
 public:
  class Pending;

  // Runs the action on the timer's thread once the seconds have passed (at once for 0, negative or not a
  // number; never for more than ten million), unless cancelled first. The action must be short and must
  // not throw.
  static std::shared_ptr<Pending> schedule(double seconds, std::function<void()> action);
  // The action does not run unless it has already started. Safe from any thread and to repeat.
  static void cancel(const std::shared_ptr<Pending>& pending);
};

}  // namespace strevio
