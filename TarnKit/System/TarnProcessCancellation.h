#pragma once
// A handle shared between a caller and one run of TarnProcessRunner: cancel() from any thread asks
// the attached child to terminate (SIGTERM), and the run then throws TarnProcessError::cancelled().
// The child is held weakly, so a finished run does not keep it alive.
#include <memory>
#include <mutex>

namespace platform {
class ChildProcess;
}

namespace tarn {

class TarnProcessCancellation {
 public:
  TarnProcessCancellation() = default;
  TarnProcessCancellation(const TarnProcessCancellation&) = delete;
  TarnProcessCancellation& operator=(const TarnProcessCancellation&) = delete;

  bool isCancelled() const;
  // Remembers the child; when the handle is already cancelled and the child runs, terminates it.
  void attach(const std::shared_ptr<platform::ChildProcess>& process);
  // Sets the flag and terminates the attached child while it runs; repeating it repeats the request.
  void cancel();

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  std::weak_ptr<platform::ChildProcess> process_;
};

}  // namespace tarn
