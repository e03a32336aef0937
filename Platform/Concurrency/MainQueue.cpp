#include "Platform/Concurrency/MainQueue.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

namespace platform {

asio::io_context& MainQueue::context() {
  static asio::io_context context;
  return context;
}

void MainQueue::runUntilComplete(asio::awaitable<void> task) {
  // Shared with the completion handler: if other main-queue work throws out of this call, the task
  // stays queued and may finish in a later call, after this frame is gone.
  struct Completion {
    bool finished = false;
    std::exception_ptr error;
  };
  auto completion = std::make_shared<Completion>();
  asio::io_context& queue = context();
  if (queue.stopped()) queue.restart();
  // Keeps run_one waiting for work posted from other threads while the task is suspended.
  auto guard = asio::make_work_guard(queue);
  asio::co_spawn(queue, std::move(task), [completion](std::exception_ptr error) {
    completion->finished = true;
    completion->error = error;
  });
  while (!completion->finished) {
    // run_one returns 0 only when someone stopped the queue; the task must still finish.
    if (queue.run_one() == 0) queue.restart();
  }
  if (completion->error) std::rethrow_exception(completion->error);
}

void MainQueue::post(std::function<void()> work) { asio::post(context(), std::move(work)); }

asio::thread_pool& WorkerPool::shared() {
  // The main queue is created first so that it is destroyed after the pool has joined its threads,
  // which may still be posting results to it at exit.
  MainQueue::context();
  static asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
  return pool;
}

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), strand_(asio::make_strand(WorkerPool::shared().get_executor())) {}

void SerialQueue::async(std::function<void()> work) { asio::post(strand_, std::move(work)); }

void SerialQueue::sync(const std::function<void()>& work) {
  if (strand_.running_in_this_thread()) {
    work();
    return;
  }
  // The promise is shared so that it outlives set_value even when the waiter wakes up at once.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> result = done->get_future();
  asio::post(strand_, [&work, done] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  result.get();
}

}  // namespace platform
