#include "Platform/Net/LoopbackListener.h"

#include <exception>
#include <list>
#include <mutex>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Net/LoopbackListenerError.h"

namespace platform {

struct LoopbackListener::State {
  State(Handler handler, Options options)
      : strand(asio::make_strand(WorkerPool::shared().get_executor())),
        acceptor(strand),
        handler(std::move(handler)),
        options(options) {}

  asio::strand<asio::thread_pool::executor_type> strand;
  asio::ip::tcp::acceptor acceptor;
  Handler handler;
  Options options;
  std::atomic<std::size_t> active{0};
  // Guards the acceptor: the accept loop and cancel() may run on different threads.
  std::mutex lock;
  // The connections being served, oldest first; touched under the lock.
  std::list<std::weak_ptr<LoopbackConnection>> connections;
  // Forgets the connections that have ended. Under the lock.
  void forgetEnded() {
    connections.remove_if([](const std::weak_ptr<LoopbackConnection>& entry) { return entry.expired(); });
  }
  // Closes the oldest connection that has not started a request; false when every one has. Under the lock.
  bool makeRoom() {
    for (auto it = connections.begin(); it != connections.end(); ++it) {
      const std::shared_ptr<LoopbackConnection> connection = it->lock();
      if (!connection || connection->hasStartedRequest()) continue;
      connections.erase(it);
      // Its own strand closes it; its handler then ends and gives up its place.
      asio::post(connection->executor(), [connection] { connection->close(); });
      return true;
    }
    return false;
  }
};

LoopbackListener::LoopbackListener(Handler handler, Options options)
    : state_(std::make_shared<State>(std::move(handler), options)) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  asio::ip::tcp::acceptor& acceptor = state_->acceptor;
  asio::error_code error;
  acceptor.open(endpoint.protocol(), error);
  if (error) throw LoopbackListenerError("open", error);
  acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
  acceptor.bind(endpoint, error);
  if (error) throw LoopbackListenerError("bind", error);
  acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw LoopbackListenerError("listen", error);
  port_ = acceptor.local_endpoint(error).port();
  if (error) throw LoopbackListenerError("listen", error);
  asio::post(state_->strand, [state = state_] {
    const std::lock_guard guard(state->lock);
    acceptNext(state);
  });
}

LoopbackListener::~LoopbackListener() { cancel(); }

std::size_t LoopbackListener::activeConnections() const { return state_->active.load(); }

void LoopbackListener::cancel() {
  // Under the acceptor's lock, so that it never races the accept loop (which then ends with
  // operation_aborted) and no connection is taken once cancel() has returned. It closes right here rather
  // than through the pool, which may already be shutting down when the last owner lets go at exit.
  const std::lock_guard guard(state_->lock);
  asio::error_code ignored;
  state_->acceptor.close(ignored);
}

void LoopbackListener::acceptNext(const std::shared_ptr<State>& state) {
  if (!state->acceptor.is_open()) return;
  // Each connection gets a strand of its own: its operations are serial, different connections are not.
  state->acceptor.async_accept(
      asio::make_strand(WorkerPool::shared().get_executor()),
      [state](const asio::error_code& error, asio::ip::tcp::socket socket) {
        const std::lock_guard guard(state->lock);
        if (error == asio::error::operation_aborted || !state->acceptor.is_open()) return;
        if (!error) {
          asio::error_code ignored;
          state->forgetEnded();
          if (state->active.load() >= state->options.maxConcurrentConnections && !state->makeRoom()) {
            socket.close(ignored);
          } else {
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            state->active.fetch_add(1);
            auto connection = std::make_shared<LoopbackConnection>(std::move(socket));
            state->connections.push_back(connection);
            auto executor = connection->executor();
            asio::co_spawn(executor, state->handler(connection), [state, connection](std::exception_ptr) {
              // A handler that throws has lost its connection; it must not take the process.
              connection->close();
              state->active.fetch_sub(1);
            });
          }
        }
        if (!error) {
          acceptNext(state);
          return;
        }
        // Out of descriptors and the like: try again shortly instead of spinning on the error.
        auto pause = std::make_shared<asio::steady_timer>(state->strand, std::chrono::milliseconds(50));
        pause->async_wait([state, pause](const asio::error_code&) {
          const std::lock_guard guard(state->lock);
          acceptNext(state);
        });
      });
}

}  // namespace platform
