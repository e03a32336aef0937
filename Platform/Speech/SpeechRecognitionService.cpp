/*
 * Builds the PocketSphinx backend with its default model folder on first use and shares that one
 * afterwards.
 */
#include "Platform/Speech/SpeechRecognitionService.h"

#include "Platform/Speech/PocketSphinxSpeechService.h"

namespace platform {

std::shared_ptr<SpeechRecognitionService> SpeechRecognitionService::shared() {
  static const std::shared_ptr<SpeechRecognitionService> service = std::make_shared<PocketSphinxSpeechService>();
  return service;
}

}  // namespace platform
