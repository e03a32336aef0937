/*
 * Fills the shared worker pool with blocked tasks, cancels a listener from a separate thread, and
 * checks that the call returns while the pool is still blocked. A promise holds the tasks until
 * the result has been recorded. A plain TCP connection attempt to the loopback port afterwards
 * shows whether the listener still accepts.
 */
#include "Platform/Net/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.h"

namespace platform {
namespace {

bool connects(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The last owner of a listener may let go on a worker while the pool is shutting down at exit, or while
// every other worker is busy: cancelling must not wait for a free worker.
TEST(LoopbackListenerTests, CancelNeedsNoFreeWorkerAndRefusesConnectionsOnceItReturns) {
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  // Shared ownership, copied into each task, because a released task may still be running when the
  // test body returns.
  const auto busy = std::make_shared<std::atomic<unsigned>>(0);
  for (unsigned i = 0; i < workers; ++i) {
    asio::post(WorkerPool::shared(), [released, busy] {
      busy->fetch_add(1);
      // Twenty seconds outlasts the 10 allowed for filling the pool plus the 5 given to cancel(),
      // so no task ends by itself before the result is taken.
      released.wait_for(std::chrono::seconds(20));
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (busy->load() < workers && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(busy->load(), workers);

  LoopbackListener listener([](std::shared_ptr<LoopbackConnection>) -> asio::awaitable<void> { co_return; }, {});
  const uint16_t port = listener.port();
  auto cancelled = std::async(std::launch::async, [&listener] { listener.cancel(); });
  const bool returned = cancelled.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Released before the plain wait below: a cancel() that does need a worker can then finish, and
  // the test fails instead of hanging.
  release.set_value();
  cancelled.wait();
  EXPECT_TRUE(returned) << "cancel() waited for a worker";
  EXPECT_FALSE(connects(port));
}

}  // namespace
}  // namespace platform
