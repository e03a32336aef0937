#pragma once
// What one request to the loopback sign-in callback asks for, read from the bytes the browser sent.
// Outside input: any bytes give a decision, nothing throws. The expected state is compared in
// constant time, and the "error" parameter is believed only together with the right state, so that
// another local process that finds the port cannot end the sign-in with a text of its choosing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

class TarnLoopbackCallbackRequest {
 public:
  static constexpr std::size_t maxRequestBytes = 8192;

  enum class Action {
    closeWithoutAnswer,  // nothing readable: no target
    invalidRequest,      // the target is not a valid address; the wait goes on
    noContent,           // /favicon.ico or /robots.txt; the wait goes on
    missingCode,         // the wait goes on
    declined,            // the portal reported an error; errorText holds it
    stateMismatch,
    accepted,  // code holds the trimmed authorization code
  };

  Action action = Action::closeWithoutAnswer;
  std::string code;
  std::string errorText;

  // True when reading may stop: the buffer is full, or it is UTF-8 holding CR LF.
  static bool isComplete(std::string_view bytes);
  // The second blank-separated piece of the first line (the text before the first CR LF); none when
  // the bytes are not UTF-8 or the line has fewer than two pieces.
  static std::optional<std::string> requestTarget(std::string_view bytes);
  static TarnLoopbackCallbackRequest evaluate(const std::optional<std::string>& target, std::string_view expectedState);
  static TarnLoopbackCallbackRequest fromBytes(std::string_view bytes, std::string_view expectedState);
  // Equal texts, in a time that does not depend on where they differ.
  static bool constantTimeEquals(std::string_view a, std::string_view b);
};

}  // namespace tarn
