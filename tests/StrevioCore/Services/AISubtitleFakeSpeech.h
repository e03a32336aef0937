/*
 * Replaces the platform's speech recognition in tests, so that results, timing and consent are
 * decided by the test. The service gives out its one recognizer when the locale matches exactly,
 * and the recognizer logs each request before running the script on the caller's thread. Threads
 * the script starts are handed over to the recognizer, which owns them until joinThreads() or its
 * destructor. One mutex guards the request log and the thread list; the public fields are plain
 * and are meant to be set before the code under test runs.
 */
#pragma once
// A speech backend whose recogniser plays a script: each recognition hands the request and the result
// handler to the test's script, which may call the handler on threads of its own (joined when the
// fake is destroyed).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Speech/SpeechRecognitionService.h"

namespace strevio::test {

class FakeSpeechRecognizer final : public platform::SpeechRecognizer {
 public:
  using Script = std::function<void(const platform::SpeechRecognitionRequest&, const ResultHandler&,
                                    std::vector<std::thread>& threads)>;

  FakeSpeechRecognizer(std::string locale, Script script) : locale_(std::move(locale)), script_(std::move(script)) {}
  ~FakeSpeechRecognizer() override { joinThreads(); }

  const std::string& localeIdentifier() const override { return locale_; }
  bool isAvailable() const override { return available; }
  bool supportsOnDeviceRecognition() const override { return true; }
  std::shared_ptr<platform::SpeechRecognitionTask> recognize(platform::SpeechRecognitionRequest request,
                                                             ResultHandler handler) override {
    // The script fills this local list while the mutex is free, so it, or a thread it starts, can
    // call requests() without a deadlock.
    std::vector<std::thread> started;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // A script that calls the handler directly delivers results before recognize() has returned
    // its task.
    script_(request, handler, started);
    std::lock_guard lock(mutex_);
    for (std::thread& thread : started) threads_.push_back(std::move(thread));
    // The task is a fresh object with no link to the script or its threads.
    return std::make_shared<platform::SpeechRecognitionTask>();
  }

  std::vector<platform::SpeechRecognitionRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Swaps the list out under the lock and joins with the lock released, so a thread still calling
  // requests() can finish. A second call finds an empty list, which lets a test join early and
  // leave the destructor nothing to do.
  void joinThreads() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }

  bool available = true;

 private:
  std::string locale_;
  Script script_;
  mutable std::mutex mutex_;
  std::vector<platform::SpeechRecognitionRequest> requests_;
  std::vector<std::thread> threads_;
};

class FakeSpeechService final : public platform::SpeechRecognitionService {
 public:
  // With a null recognizer every lookup returns null, whatever the locale.
  explicit FakeSpeechService(std::shared_ptr<FakeSpeechRecognizer> recognizer) : recognizer_(std::move(recognizer)) {}

  platform::SpeechAuthorizationStatus authorizationStatus() const override { return status; }
  void requestAuthorization(std::function<void(platform::SpeechAuthorizationStatus)> completion) override {
    // The helper thread is joined at once, so the completion has finished when this method
    // returns. It must not wait for work on the calling thread, which is blocked in the join.
    ++authorizationRequests;
    // The answer comes from another thread, as a consent dialog's would.
    std::thread([completion = std::move(completion), answer = answer] { completion(answer); }).join();
  }
  std::shared_ptr<platform::SpeechRecognizer> recognizer(std::string_view localeIdentifier) override {
    if (recognizer_ && recognizer_->localeIdentifier() == localeIdentifier) return recognizer_;
    return nullptr;
  }

  platform::SpeechAuthorizationStatus status = platform::SpeechAuthorizationStatus::authorized;
  // Passed to the completion only. A request leaves status as it was, so a test sets the two
  // independently.
  platform::SpeechAuthorizationStatus answer = platform::SpeechAuthorizationStatus::authorized;
  int authorizationRequests = 0;

 private:
  std::shared_ptr<FakeSpeechRecognizer> recognizer_;
};

// Two short sentences of two words, ended by "." and "!", with a wider step in the first number
// between them (0.9 to 2.0) than inside them (0.5 to 0.9, 2.0 to 2.5).
inline platform::SpeechRecognitionResult spokenResult(bool isFinal) {
  return {{{"Hello", 0.5, 0.3}, {"there.", 0.9, 0.4}, {"General", 2.0, 0.4}, {"Kenobi!", 2.5, 0.5}}, isFinal};
}

}  // namespace strevio::test
