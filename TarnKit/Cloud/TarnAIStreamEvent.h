#pragma once
// What one line of a streamed chat reply says: a text delta, a balance (credits gateway), or the end.
#include <optional>
#include <string>

#include "TarnKit/Cloud/TarnAIBillingBalance.h"

namespace tarn {

struct TarnAIStreamEvent {
  // Never empty when present; untrimmed.
  std::optional<std::string> delta;
  TarnAIBillingBalance balance;
  // "[DONE]" of server-sent events, or Ollama's "done": true.
  bool ends = false;

  friend bool operator==(const TarnAIStreamEvent&, const TarnAIStreamEvent&) = default;
};

}  // namespace tarn
