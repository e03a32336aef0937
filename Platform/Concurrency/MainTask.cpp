/*
 * Starts coroutines on the main queue and lets a handle cancel and query them. The handle and the
 * completion handler share one state: cancel() marks it before emitting the signal, and the
 * handler reads that mark to tell an expected abort from a failure. No lock guards this state,
 * which is why it must stay on one thread.
 */
#include "Platform/Concurrency/MainTask.h"

#include <utility>

#include "Platform/Concurrency/MainQueue.h"

namespace platform {

namespace {

bool isCancellationError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const asio::system_error& systemError) {
    return systemError.code() == asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

}  // namespace

MainTask MainTask::spawn(asio::awaitable<void> task) {
  auto state = std::make_shared<State>();
  // The completion handler holds the state so that the signal outlives the coroutine's slot.
  asio::co_spawn(MainQueue::context(), std::move(task),
                 asio::bind_cancellation_slot(state->signal.slot(), [state](std::exception_ptr error) {
                   state->finished = true;
                   // An operation_aborted without a prior cancel() is kept as an error, and so is
                   // any other exception after cancel().
                   if (error && !(state->cancelled && isCancellationError(error))) state->error = error;
                 }));
  return MainTask(std::move(state));
}

bool MainTask::isCancelled(const asio::cancellation_state& state) {
  return state.cancelled() != asio::cancellation_type::none;
}

void MainTask::cancel() {
  if (!state_ || state_->cancelled) return;
  state_->cancelled = true;
  if (!state_->finished) state_->signal.emit(asio::cancellation_type::terminal);
}

bool MainTask::isCancelled() const { return state_ && state_->cancelled; }

bool MainTask::isFinished() const { return !state_ || state_->finished; }

std::exception_ptr MainTask::error() const { return state_ ? state_->error : nullptr; }

}  // namespace platform
