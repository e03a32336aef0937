#pragma once
// One accepted TCP connection on 127.0.0.1. Every receive and send carries a deadline, after which
// the operation gives up, so a peer that stalls cannot hold the connection. Sends never raise
// SIGPIPE when the peer has gone (Asio sends with MSG_NOSIGNAL). The awaitables must be awaited from a
// coroutine running on the connection's executor (the strand it was accepted on).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>

namespace platform {

class LoopbackConnection : public std::enable_shared_from_this<LoopbackConnection> {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  explicit LoopbackConnection(asio::ip::tcp::socket socket);

  asio::any_io_executor executor() { return socket_.get_executor(); }

  // At most maxBytes as they arrive; nullopt when the peer closed, on an error, or when the deadline
  // passed first (then timedOut() is true).
  asio::awaitable<std::optional<std::string>> receiveSome(std::size_t maxBytes, Deadline deadline);
  // Every byte, or false on an error, a closed peer or a passed deadline.
  asio::awaitable<bool> sendAll(std::string_view bytes, Deadline deadline);
  // Ends the response: stops sending, reads and drops what the peer still sends (a bounded amount,
  // until the deadline) so that unread request bytes do not turn the close into a reset that could
  // destroy the response on its way, then closes.
  asio::awaitable<void> finish(Deadline deadline);
  // Closes at once.
  void close();

  bool timedOut() const { return timedOut_; }

  // Set by the handler once the peer has sent the start of a real request; until then the listener may
  // close the connection to make room for a newer one. Safe from any thread.
  void markRequestStarted() { requestStarted_.store(true); }
  bool hasStartedRequest() const { return requestStarted_.load(); }

 private:
  // Cancels the socket's pending operation at the deadline unless disarmed first.
  class DeadlineGuard;

  asio::ip::tcp::socket socket_;
  bool timedOut_ = false;
  std::atomic<bool> requestStarted_{false};
};

}  // namespace platform
