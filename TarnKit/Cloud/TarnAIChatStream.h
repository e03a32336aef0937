#pragma once
// The text deltas of one streamed chat reply, in order, as the server produces them. The stream owns
// the one producer thread of its call: cancel(), or destroying the stream, ends the transfer at once
// (the connection is closed) and the consumer sees a normal end. Buffering is unbounded, so a slow
// consumer never slows the transfer.
//
// One consumer: next() or nextAsync(), from one thread or task at a time.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <asio.hpp>

#include "Platform/Net/HttpCancellation.h"

namespace tarn {

class TarnAIChatStream {
 public:
  // Shared by the stream and its producer.
  struct State {
    // The producer's side. push and finish after the end are ignored; finish ends the stream once.
    void push(std::string delta);
    void finish(std::exception_ptr error = nullptr);
    bool isCancelled() const { return cancellation->isCancelled(); }
    // Cancels the transfer and ends the stream without error.
    void terminate();

    const std::shared_ptr<platform::HttpCancellation> cancellation = std::make_shared<platform::HttpCancellation>();
    std::thread producer;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> deltas;
    bool finished = false;
    std::exception_ptr error;
    // Called (under no lock) when an element or the end arrives, for the coroutine that waits.
    std::function<void()> waiter;

   private:
    void wakeWaiter(std::unique_lock<std::mutex>& lock);
  };

  TarnAIChatStream(TarnAIChatStream&& other) noexcept = default;
  TarnAIChatStream& operator=(TarnAIChatStream&& other) noexcept;
  TarnAIChatStream(const TarnAIChatStream&) = delete;
  TarnAIChatStream& operator=(const TarnAIChatStream&) = delete;
  // Cancels the producer and waits for its thread, which stops promptly.
  ~TarnAIChatStream();

  // Blocks until the next delta is in; nullopt at the end of the stream (normal end or cancellation).
  // Throws the error the stream failed with (TarnAIClientError, TarnCreditsError,
  // platform::HttpTransportError), once; after that the stream is at its end.
  std::optional<std::string> next();
  // The same for a coroutine: it suspends without holding a thread. Cancelling the awaiting task
  // cancels the stream.
  asio::awaitable<std::optional<std::string>> nextAsync();

  // Ends the stream now: the transfer stops, no balance is delivered, next() gives nullopt.
  void cancel();

 private:
  friend class TarnAIClient;
  explicit TarnAIChatStream(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace tarn
