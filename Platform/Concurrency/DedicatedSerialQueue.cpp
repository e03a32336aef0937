#include "Platform/Concurrency/DedicatedSerialQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <utility>

namespace platform {

// Shared with the thread, which may outlive the queue object while it finishes queued work.
struct DedicatedSerialQueue::Core {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> items;
  bool running = false;   // an item is being run
  bool released = false;  // the queue object is gone or going: end when nothing is left
};

DedicatedSerialQueue::DedicatedSerialQueue(std::string label)
    : label_(std::move(label)), core_(std::make_shared<Core>()) {
  thread_ = std::thread([core = core_] {
    std::unique_lock guard(core->lock);
    for (;;) {
      core->wake.wait(guard, [&] { return !core->items.empty() || core->released; });
      if (core->items.empty()) return;
      std::function<void()> work = std::move(core->items.front());
      core->items.pop_front();
      core->running = true;
      guard.unlock();
      work();
      // The captures are released outside the lock: their destructors may submit more work.
      work = nullptr;
      guard.lock();
      core->running = false;
    }
  });
  // Thread names hold at most 15 bytes; the end of a reverse-domain label is its telling part.
  const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  ::pthread_setname_np(thread_.native_handle(), name.c_str());
}

DedicatedSerialQueue::~DedicatedSerialQueue() {
  bool idle = false;
  {
    std::lock_guard guard(core_->lock);
    core_->released = true;
    idle = core_->items.empty() && !core_->running;
  }
  core_->wake.notify_all();
  if (idle && !isCurrent()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void DedicatedSerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard guard(core_->lock);
    core_->items.push_back(std::move(work));
  }
  core_->wake.notify_one();
}

void DedicatedSerialQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  // The promise is shared so that it outlives set_value even when the waiter wakes up at once.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> result = done->get_future();
  async([&work, done] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  result.get();
}

bool DedicatedSerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

}  // namespace platform
