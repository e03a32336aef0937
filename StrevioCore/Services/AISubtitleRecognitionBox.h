#pragma once
// What one speech recognition shares between the recogniser's threads and the waiting caller: the
// latest words heard and whether the caller has been resumed. The recogniser may deliver its final
// result on one thread while an error arrives on another; the flag, read and set under the lock,
// lets exactly one of them resume the caller.
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Speech/SpeechRecognitionError.h"
#include "Platform/Speech/SpeechRecognitionResult.h"
#include "StrevioCore/Models/SubtitleCue.h"
#include "StrevioCore/Services/AISubtitleWordTiming.h"

namespace strevio {

class AISubtitleRecognitionBox {
 public:
  // Called once, with the cues or with an error (then the cues are empty).
  using Completion = std::function<void(std::exception_ptr error, std::vector<SubtitleCue> cues)>;
  // Called for every result with the number of cues its words make.
  using PartialCount = std::function<void(int64_t cueCount)>;

  AISubtitleRecognitionBox(Completion completion, PartialCount onPartialCount);
  AISubtitleRecognitionBox(const AISubtitleRecognitionBox&) = delete;
  AISubtitleRecognitionBox& operator=(const AISubtitleRecognitionBox&) = delete;

  // The recogniser's handler. A result's words become the latest words; a final result resumes the
  // caller with its cues. An error resumes it with the cues of the latest words when there are any
  // (what was heard before the error is kept), else with recognitionFailed. Whatever comes after the
  // caller was resumed resumes nothing.
  void handle(const std::optional<platform::SpeechRecognitionResult>& result,
              const std::optional<platform::SpeechRecognitionError>& error);

  bool isResumed() const;

  static std::vector<AISubtitleWordTiming> wordTimings(const platform::SpeechRecognitionResult& result);

 private:
  // True for the one caller that may resume.
  bool claimResumption(std::vector<AISubtitleWordTiming>* latestWords);

  mutable std::mutex lock_;
  bool resumed_ = false;
  std::vector<AISubtitleWordTiming> latestWords_;
  Completion completion_;
  PartialCount onPartialCount_;
};

}  // namespace strevio
