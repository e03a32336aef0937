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
  // The line was an event of the reply: a JSON object or the end marker.
  bool isEvent = false;
  // An "event: error" line: the next data line is the server's error.
  bool announcesError = false;
  // The server reported a failure mid-reply: the error payload (a data object with an "error" member,
  // or the data after "event: error").
  std::optional<std::string> failure;

  friend bool operator==(const TarnAIStreamEvent&, const TarnAIStreamEvent&) = default;
};

}  // namespace tarn
