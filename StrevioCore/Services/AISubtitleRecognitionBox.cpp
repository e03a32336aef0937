/*
 * Turns the recogniser's callbacks into partial cue counts and a single completion call. The words
 * of a result are stored under the lock, then grouped into cues and counted outside it; a final
 * result or an error then competes for the resumed flag, and the winner calls the completion. Both
 * callbacks run with the lock free, so they may call isResumed without a deadlock.
 */
#include "StrevioCore/Services/AISubtitleRecognitionBox.h"

#include <utility>

#include "StrevioCore/Services/AISubtitleError.h"
#include "StrevioCore/Services/AISubtitleGenerator.h"

namespace strevio {

AISubtitleRecognitionBox::AISubtitleRecognitionBox(Completion completion, PartialCount onPartialCount)
    : completion_(std::move(completion)), onPartialCount_(std::move(onPartialCount)) {}

std::vector<AISubtitleWordTiming> AISubtitleRecognitionBox::wordTimings(
    const platform::SpeechRecognitionResult& result) {
  std::vector<AISubtitleWordTiming> words;
  words.reserve(result.segments.size());
  for (const platform::SpeechSegment& segment : result.segments) {
    words.emplace_back(segment.text, segment.timestamp, segment.duration);
  }
  return words;
}

// The flag is set and the words are copied under one lock, so a result arriving on another thread
// cannot change them halfway through the copy.
bool AISubtitleRecognitionBox::claimResumption(std::vector<AISubtitleWordTiming>* latestWords) {
  std::lock_guard lock(lock_);
  if (resumed_) return false;
  resumed_ = true;
  if (latestWords != nullptr) *latestWords = latestWords_;
  return true;
}

bool AISubtitleRecognitionBox::isResumed() const {
  std::lock_guard lock(lock_);
  return resumed_;
}

void AISubtitleRecognitionBox::handle(const std::optional<platform::SpeechRecognitionResult>& result,
                                      const std::optional<platform::SpeechRecognitionError>& error) {
  // A result and an error may come in one call: a final result returns before the error is looked
  // at, while a partial one falls through and its own words count as the latest.
  if (result) {
    std::vector<AISubtitleWordTiming> words = wordTimings(*result);
    {
      std::lock_guard lock(lock_);
      latestWords_ = words;
    }
    std::vector<SubtitleCue> cues = AISubtitleGenerator::groupWordTimings(words);
    if (onPartialCount_) onPartialCount_(static_cast<int64_t>(cues.size()));
    if (result->isFinal) {
      if (claimResumption(nullptr)) completion_(nullptr, std::move(cues));
      return;
    }
  }
  if (!error) return;
  std::vector<AISubtitleWordTiming> latest;
  if (!claimResumption(&latest)) return;
  std::vector<SubtitleCue> cues = AISubtitleGenerator::groupWordTimings(latest);
  if (!cues.empty()) {
    completion_(nullptr, std::move(cues));
  } else {
    completion_(std::make_exception_ptr(AISubtitleError::recognitionFailed(error->localizedDescription())), {});
  }
}

}  // namespace strevio
