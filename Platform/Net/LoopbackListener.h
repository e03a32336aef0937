#pragma once
// A TCP listener on 127.0.0.1 only, on a port the system chooses. Accepting runs on one serial strand;
// each accepted connection is handed to its own coroutine on its own strand of the worker pool, so
// any number are served at once, up to a cap. When the cap is reached, the oldest connection that has
// not started a request yet (LoopbackConnection::markRequestStarted) is closed to make room, so that
// connections that send nothing cannot lock real clients out; when every connection is busy with a
// request, the new one is closed as soon as it is accepted.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <asio.hpp>

#include "Platform/Net/LoopbackConnection.h"

namespace platform {

class LoopbackListener {
 public:
  using Handler = std::function<asio::awaitable<void>(std::shared_ptr<LoopbackConnection>)>;

  struct Options {
    std::size_t maxConcurrentConnections = 64;
  };

  // Opens, binds and starts listening before it returns (TCP no-delay on every accepted connection).
  // Throws LoopbackListenerError.
  LoopbackListener(Handler handler, Options options);
  // Stops accepting; connections already accepted finish on their own.
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }
  // Connections whose handler has not finished yet.
  std::size_t activeConnections() const;
  void cancel();

 private:
  struct State;
  // With the state's lock held.
  static void acceptNext(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  uint16_t port_ = 0;
};

}  // namespace platform
