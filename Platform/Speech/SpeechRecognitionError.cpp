/*
 * Passes the message to std::runtime_error, which keeps it for what().
 */
#include "Platform/Speech/SpeechRecognitionError.h"

namespace platform {

SpeechRecognitionError::SpeechRecognitionError(Reason reason, const std::string& message)
    : std::runtime_error(message), reason_(reason) {}

}  // namespace platform
