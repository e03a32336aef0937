#pragma once
// Reads one line of a streamed chat reply: JSON lines for Ollama, server-sent events for
// OpenAI-compatible servers and the credits gateway. Never throws on bad content: a line that says
// nothing gives an empty event.
#include <string_view>

#include "TarnKit/Cloud/TarnAIProvider.h"
#include "TarnKit/Cloud/TarnAIStreamEvent.h"

namespace tarn::TarnAIStreamDecoder {

// The line as the splitter gives it (without its line end); it is trimmed here. The balance is read
// only for the credits gateway. afterErrorEvent: the previous line was "event: error", so a data line
// is the server's error whatever it holds.
TarnAIStreamEvent decodeLine(TarnAIProvider provider, std::string_view line, bool afterErrorEvent = false);

}  // namespace tarn::TarnAIStreamDecoder
