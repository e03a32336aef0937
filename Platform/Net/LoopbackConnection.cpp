/*
 * Runs reads and writes on one socket as coroutines, each bounded by a deadline. receiveSome() and
 * sendAll() hold a DeadlineGuard around a single awaited operation; if its timer fires first, it
 * sets timedOut_ and cancels the socket, and the operation resumes with an error. timedOut_ is
 * never reset, so after one missed deadline later receives and non-empty sends give up at once.
 * finish() drains through receiveSome() and follows the same rule.
 */
#include "Platform/Net/LoopbackConnection.h"

#include <utility>

namespace platform {

class LoopbackConnection::DeadlineGuard {
 public:
  DeadlineGuard(const std::shared_ptr<LoopbackConnection>& connection, Deadline deadline)
      : timer_(connection->socket_.get_executor(), deadline), armed_(std::make_shared<bool>(true)) {
    // The timer runs on the connection's strand, like the coroutine that awaits the operation, so the
    // flag is never read and written at the same time.
    timer_.async_wait([connection, armed = armed_](const asio::error_code& error) {
      // Cancelling a timer cannot recall a handler that is already queued with success, so the
      // flag is checked too. It is shared because the handler may run after the guard is gone.
      if (error || !*armed) return;
      connection->timedOut_ = true;
      asio::error_code ignored;
      connection->socket_.cancel(ignored);
    });
  }
  ~DeadlineGuard() {
    *armed_ = false;
    timer_.cancel();
  }
  DeadlineGuard(const DeadlineGuard&) = delete;
  DeadlineGuard& operator=(const DeadlineGuard&) = delete;

 private:
  asio::steady_timer timer_;
  std::shared_ptr<bool> armed_;
};

LoopbackConnection::LoopbackConnection(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

asio::awaitable<std::optional<std::string>> LoopbackConnection::receiveSome(std::size_t maxBytes, Deadline deadline) {
  if (timedOut_ || std::chrono::steady_clock::now() >= deadline) {
    timedOut_ = true;
    co_return std::nullopt;
  }
  std::string buffer(maxBytes, '\0');
  asio::error_code error;
  std::size_t received = 0;
  {
    DeadlineGuard guard(shared_from_this(), deadline);
    received = co_await socket_.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
  }
  if (error || received == 0) co_return std::nullopt;
  buffer.resize(received);
  co_return buffer;
}

asio::awaitable<bool> LoopbackConnection::sendAll(std::string_view bytes, Deadline deadline) {
  if (bytes.empty()) co_return true;
  if (timedOut_ || std::chrono::steady_clock::now() >= deadline) {
    timedOut_ = true;
    co_return false;
  }
  asio::error_code error;
  {
    DeadlineGuard guard(shared_from_this(), deadline);
    // The bytes are not copied; the caller must keep them alive until the await ends.
    co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                               asio::redirect_error(asio::use_awaitable, error));
  }
  co_return !error;
}

asio::awaitable<void> LoopbackConnection::finish(Deadline deadline) {
  constexpr std::size_t kMaxDrainedBytes = 256 * 1024;
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  std::size_t drained = 0;
  // Checked before each read, so the last one may overshoot 262144 bytes by up to 16383.
  while (drained < kMaxDrainedBytes) {
    auto bytes = co_await receiveSome(16384, deadline);
    if (!bytes) break;
    drained += bytes->size();
  }
  close();
}

void LoopbackConnection::close() {
  asio::error_code ignored;
  socket_.close(ignored);
}

}  // namespace platform
