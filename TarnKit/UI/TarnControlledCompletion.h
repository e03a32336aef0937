#pragma once
// The end of a recorded store operation, decided by the test: the awaiting task stays suspended until
// complete() gives it a result. A task cancelled while it waits unwinds as a cancelled task does.
// Main thread only.
#include <asio.hpp>

namespace tarn {

class TarnControlledCompletion {
 public:
  TarnControlledCompletion() = default;
  TarnControlledCompletion(const TarnControlledCompletion&) = delete;
  TarnControlledCompletion& operator=(const TarnControlledCompletion&) = delete;

  // Suspends until complete(); returns its result at once when already completed.
  asio::awaitable<bool> wait();
  // Resumes the waiting task with the result (for operations that return a flag). Later calls do nothing.
  void complete(bool result = true);

  bool isCompleted() const { return completed_; }
  // A task is suspended in wait().
  bool isWaiting() const { return timer_ != nullptr; }

 private:
  bool completed_ = false;
  bool result_ = false;
  asio::steady_timer* timer_ = nullptr;
};

}  // namespace tarn
