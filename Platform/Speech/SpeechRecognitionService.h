#pragma once
// The entry to speech recognition: the permission and a recogniser per locale. Callers hold it through
// a shared_ptr so that tests can hand them a fake; shared() is the backend of this platform.
#include <functional>
#include <memory>
#include <string_view>

#include "Platform/Speech/SpeechAuthorizationStatus.h"
#include "Platform/Speech/SpeechRecognizer.h"

namespace platform {

class SpeechRecognitionService {
 public:
  virtual ~SpeechRecognitionService() = default;

  virtual SpeechAuthorizationStatus authorizationStatus() const = 0;
  // Asks for the permission; the answer arrives on any thread, possibly before this returns.
  virtual void requestAuthorization(std::function<void(SpeechAuthorizationStatus)> completion) = 0;
  // A recogniser for the locale ("en_US", "en-GB", "tr_TR"); nullptr when the locale is not supported.
  virtual std::shared_ptr<SpeechRecognizer> recognizer(std::string_view localeIdentifier) = 0;

  // The on-device backend (PocketSphinx with the system's US English model).
  static std::shared_ptr<SpeechRecognitionService> shared();
};

}  // namespace platform
