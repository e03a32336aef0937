#pragma once
// Keeps every tap it is asked to play, in order, for tests.
#include <vector>

#include "Platform/Shell/HapticFeedbackPerformer.h"

namespace platform::shell {

struct HapticFeedbackRecord {
  HapticFeedbackPattern pattern;
  HapticPerformanceTime time;
  friend bool operator==(const HapticFeedbackRecord&, const HapticFeedbackRecord&) = default;
};

class RecordingHapticFeedbackPerformer final : public HapticFeedbackPerformer {
 public:
  void perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) override {
    records_.push_back({pattern, time});
  }
  const std::vector<HapticFeedbackRecord>& records() const { return records_; }

 private:
  std::vector<HapticFeedbackRecord> records_;
};

}  // namespace platform::shell
