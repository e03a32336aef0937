#pragma once
// The handle of one running recognition. Cancelling it makes the recognition stop at its next chance
// and deliver a `cancelled` error, unless it has already delivered its final result or an error.
#include <atomic>

namespace platform {

class SpeechRecognitionTask {
 public:
  SpeechRecognitionTask() = default;
  SpeechRecognitionTask(const SpeechRecognitionTask&) = delete;
  SpeechRecognitionTask& operator=(const SpeechRecognitionTask&) = delete;

  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace platform
