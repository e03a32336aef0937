#pragma once
// A serial queue with a thread of its own: work submitted to it runs one item at a time, in submission
// order, on that one thread. Unlike SerialQueue it borrows no worker-pool thread, so any number of
// callers blocked in sync, pool threads included, cannot keep it from running.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class DedicatedSerialQueue {
 public:
  explicit DedicatedSerialQueue(std::string label);
  // Work still queued runs after the queue is released, as it would on a queue kept alive; the thread
  // ends when it has none left. Waits for the thread only when it is idle.
  ~DedicatedSerialQueue();
  DedicatedSerialQueue(const DedicatedSerialQueue&) = delete;
  DedicatedSerialQueue& operator=(const DedicatedSerialQueue&) = delete;

  const std::string& label() const { return label_; }
  // Work given to async must not throw: an exception escaping it ends the process, as on any thread.
  void async(std::function<void()> work);
  // Runs the work on the queue, waits for it and rethrows its exception. Called from the queue's own
  // work it runs the work at once instead of waiting for itself.
  void sync(const std::function<void()>& work);
  // True on the queue's thread.
  bool isCurrent() const;

 private:
  struct Core;

  std::string label_;
  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace platform
