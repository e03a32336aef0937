#include "StrevioCore/Services/BridgeProcessTimer.h"

#include <chrono>
#include <thread>
#include <utility>

#include <asio.hpp>

namespace strevio {
namespace {

constexpr double kLongestWaitSeconds = 1e7;

class TimerThread {
 public:
  TimerThread() : work_(asio::make_work_guard(context_)), thread_([this] { context_.run(); }) {}
  ~TimerThread() {
    work_.reset();
    context_.stop();
    thread_.join();
  }
  asio::io_context& context() { return context_; }

  // Never destroyed: a tool run on a worker thread may still cancel its limit while the process exits,
  // after static destructors have run, and must find the timer's queue alive.
  static TimerThread& shared() {
    static TimerThread* const timers = new TimerThread();
    return *timers;
  }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace

class BridgeProcessTimer::Pending {
 public:
  explicit Pending(asio::io_context& context) : timer(context) {}
  // Touched only on the timer's thread.
  asio::steady_timer timer;
};

std::shared_ptr<BridgeProcessTimer::Pending> BridgeProcessTimer::schedule(double seconds,
                                                                          std::function<void()> action) {
  asio::io_context& context = TimerThread::shared().context();
  auto pending = std::make_shared<Pending>(context);
  if (!(seconds > 0)) seconds = 0;
  const bool never = seconds > kLongestWaitSeconds;
  const auto delay =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  asio::post(context, [pending, delay, never, action = std::move(action)]() mutable {
    if (never) return;
    pending->timer.expires_after(delay);
    pending->timer.async_wait([pending, action = std::move(action)](const asio::error_code& error) {
      if (!error) action();
    });
  });
  return pending;
}

void BridgeProcessTimer::cancel(const std::shared_ptr<Pending>& pending) {
  if (!pending) return;
  asio::post(pending->timer.get_executor(), [pending] { pending->timer.cancel(); });
}

}  // namespace strevio
