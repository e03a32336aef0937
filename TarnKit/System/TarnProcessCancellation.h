#pragma once
// A handle shared between a caller and one run of TarnProcessRunner: cancel() from any thread asks
// the attached child to terminate (SIGTERM to its process group), and the run then throws
// TarnProcessError::cancelled(). A child that is still running a grace period after the first cancel
// (one that ignores or traps SIGTERM) is killed with its group, so a cancelled run always ends.
// The child is held weakly, so a finished run does not keep it alive.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class ChildProcess;
}

namespace tarn {

class TarnProcessCancellation {
 public:
  static constexpr std::chrono::milliseconds defaultKillGracePeriod{2000};

  explicit TarnProcessCancellation(std::chrono::milliseconds killGracePeriod = defaultKillGracePeriod);
  // Stops waiting for the grace period; a child still running is left to its run.
  ~TarnProcessCancellation();
  TarnProcessCancellation(const TarnProcessCancellation&) = delete;
  TarnProcessCancellation& operator=(const TarnProcessCancellation&) = delete;

  bool isCancelled() const;
  // Remembers the child; when the handle is already cancelled and the child runs, terminates it.
  void attach(const std::shared_ptr<platform::ChildProcess>& process);
  // Sets the flag and terminates the attached child while it runs; repeating it repeats the request.
  // The first call starts the grace period after which a running child is killed.
  void cancel();

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  bool stopping_ = false;
  std::chrono::milliseconds killGracePeriod_;
  std::condition_variable wake_;
  std::thread escalation_;
  std::weak_ptr<platform::ChildProcess> process_;
};

}  // namespace tarn
