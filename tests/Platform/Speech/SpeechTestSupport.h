/*
 * A test passes handler() to a recognizer, blocks in waitForEnd, then reads copies of what
 * arrived. The callback and the collector share one State, guarded by its mutex and kept alive by
 * whichever of them lasts longer.
 */
#pragma once
// Collects what a recognition delivers, from whatever thread, and waits for its end with a deadline.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Speech/SpeechRecognizer.h"

namespace strevio::test {

class RecognitionCollector {
 public:
  platform::SpeechRecognizer::ResultHandler handler() {
    // Captures the shared state rather than this, so a callback that comes after the collector is
    // destroyed still writes to live memory.
    return [state = state_](const std::optional<platform::SpeechRecognitionResult>& result,
                            const std::optional<platform::SpeechRecognitionError>& error) {
      std::lock_guard lock(state->mutex);
      if (result) state->results.push_back(*result);
      if (error) state->errors.push_back(*error);
      // One call adds at most one end, even with both an error and a final result, so a count
      // above 1 means that several calls reported an end.
      if (error || (result && result->isFinal)) ++state->ends;
      state->changed.notify_all();
    };
  }

  // True when the recognition ended (a final result or an error) before the deadline.
  bool waitForEnd(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    std::unique_lock lock(state_->mutex);
    // The predicate is tested before sleeping, so an end that came before the wait is not missed.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->ends > 0; });
  }

  std::vector<platform::SpeechRecognitionResult> results() const {
    std::lock_guard lock(state_->mutex);
    return state_->results;
  }
  std::vector<platform::SpeechRecognitionError> errors() const {
    std::lock_guard lock(state_->mutex);
    return state_->errors;
  }
  int ends() const {
    std::lock_guard lock(state_->mutex);
    return state_->ends;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<platform::SpeechRecognitionResult> results;
    std::vector<platform::SpeechRecognitionError> errors;
    int ends = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace strevio::test
