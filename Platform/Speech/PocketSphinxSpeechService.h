#pragma once
// Speech recognition on the device through PocketSphinx with a US English model (Debian's
// pocketsphinx-en-us by default). English locales get a recogniser; every other locale gets none.
// There is no consent prompt on this platform: the permission is always granted.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Speech/SpeechRecognitionService.h"

namespace platform {

class PocketSphinxSpeechService final : public SpeechRecognitionService {
 public:
  static constexpr std::string_view kDefaultModelDirectory = "/usr/share/pocketsphinx/model/en-us";

  // The folder holds the acoustic model "en-us/", the language model "en-us.lm.bin" and the
  // dictionary "cmudict-en-us.dict".
  explicit PocketSphinxSpeechService(std::string modelDirectory = std::string(kDefaultModelDirectory));

  SpeechAuthorizationStatus authorizationStatus() const override;
  void requestAuthorization(std::function<void(SpeechAuthorizationStatus)> completion) override;
  std::shared_ptr<SpeechRecognizer> recognizer(std::string_view localeIdentifier) override;

  // Whether the model speaks the locale's language: "en", "en_US", "en-GB" and the like, in any case.
  static bool supportsLocale(std::string_view localeIdentifier);

 private:
  std::string modelDirectory_;
};

}  // namespace platform
