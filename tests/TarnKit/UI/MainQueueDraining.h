#pragma once
// Runs every piece of main-queue work that is ready, including work that the work posts, and returns
// when none is left: the views' tasks and the ports' deliveries advance one whole step, without waiting
// for anything that is not already queued.
#include <cstddef>

#include "Platform/Concurrency/MainQueue.h"

namespace tarn::test {

inline std::size_t drainMainQueue() {
  asio::io_context& queue = platform::MainQueue::context();
  std::size_t total = 0;
  for (int round = 0; round < 10000; ++round) {
    queue.restart();
    const std::size_t ran = queue.poll();
    total += ran;
    if (ran == 0) break;
  }
  return total;
}

}  // namespace tarn::test
