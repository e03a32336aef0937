/*
 * Parks the waiter on a timer with no reachable expiry, so cancelling that timer is the wake-up
 * call.
 */
#include "TarnKit/UI/TarnControlledCompletion.h"

namespace tarn {

asio::awaitable<bool> TarnControlledCompletion::wait() {
  if (completed_) co_return result_;
  asio::steady_timer timer(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  // Cleared however the frame ends, also when it is destroyed while suspended.
  struct Registration {
    TarnControlledCompletion* owner;
    ~Registration() { owner->timer_ = nullptr; }
  } registration{this};
  timer_ = &timer;
  asio::error_code error;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
  // Any cancel ends the wait, so completed_, set before complete() cancels the timer, tells a
  // result from a cancelled task.
  if (!completed_) throw asio::system_error(asio::error::operation_aborted);
  co_return result_;
}

void TarnControlledCompletion::complete(bool result) {
  if (completed_) return;
  completed_ = true;
  result_ = result;
  if (timer_) timer_->cancel();
}

}  // namespace tarn
