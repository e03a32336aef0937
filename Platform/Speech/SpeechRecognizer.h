#pragma once
// A speech recogniser for one locale. `recognize` returns at once; the handler is then called from a
// thread of the recogniser's choosing (never the caller's, never two calls at once for one task): with
// a result (partial ones when asked for, then one final result), or with an error, after which the
// task delivers nothing more. Every call has exactly one of the two.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Speech/SpeechRecognitionError.h"
#include "Platform/Speech/SpeechRecognitionRequest.h"
#include "Platform/Speech/SpeechRecognitionResult.h"
#include "Platform/Speech/SpeechRecognitionTask.h"

namespace platform {

class SpeechRecognizer {
 public:
  using ResultHandler = std::function<void(const std::optional<SpeechRecognitionResult>& result,
                                           const std::optional<SpeechRecognitionError>& error)>;

  virtual ~SpeechRecognizer() = default;

  virtual const std::string& localeIdentifier() const = 0;
  // Whether it can recognise now (its model is there).
  virtual bool isAvailable() const = 0;
  virtual bool supportsOnDeviceRecognition() const = 0;
  virtual std::shared_ptr<SpeechRecognitionTask> recognize(SpeechRecognitionRequest request, ResultHandler handler) = 0;
};

}  // namespace platform
