#include "Platform/Concurrency/MainQueue.h"

#include <algorithm>
#include <atomic>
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

namespace {
std::atomic<unsigned> requestedWorkerCount{0};
}  // namespace

void WorkerPool::setThreadCountBeforeFirstUse(unsigned threads) { requestedWorkerCount = std::max(2u, threads); }

asio::thread_pool& WorkerPool::shared() {
  // The main queue is created first so that it is destroyed after the pool has joined its threads,
  // which may still be posting results to it at exit.
  MainQueue::context();
  static asio::thread_pool pool([] {
    const unsigned requested = requestedWorkerCount;
    return requested != 0 ? requested : std::max(2u, std::thread::hardware_concurrency());
  }());
  return pool;
}

}  // namespace platform
