/*
 * Grants permission at once and hands out recognisers for English locales only. recognizer() tests
 * the language part of the locale first and builds a new recogniser on each call, passing on the
 * model folder without checking that it exists.
 */
#include "Platform/Speech/PocketSphinxSpeechService.h"

#include <utility>

#include "Platform/Speech/PocketSphinxSpeechRecognizer.h"
#include "Platform/Text/AsciiText.h"

namespace platform {

PocketSphinxSpeechService::PocketSphinxSpeechService(std::string modelDirectory)
    : modelDirectory_(std::move(modelDirectory)) {}

SpeechAuthorizationStatus PocketSphinxSpeechService::authorizationStatus() const {
  return SpeechAuthorizationStatus::authorized;
}

void PocketSphinxSpeechService::requestAuthorization(std::function<void(SpeechAuthorizationStatus)> completion) {
  if (completion) completion(SpeechAuthorizationStatus::authorized);
}

std::shared_ptr<SpeechRecognizer> PocketSphinxSpeechService::recognizer(std::string_view localeIdentifier) {
  if (!supportsLocale(localeIdentifier)) return nullptr;
  return std::make_shared<PocketSphinxSpeechRecognizer>(std::string(localeIdentifier), modelDirectory_);
}

bool PocketSphinxSpeechService::supportsLocale(std::string_view localeIdentifier) {
  // With no separator, end is npos and substr keeps the whole text. "EN-gb" is cut at 2 and passes
  // as "en", while "eng" stays whole and is refused.
  const std::size_t end = localeIdentifier.find_first_of("_-@.");
  const std::string_view language = localeIdentifier.substr(0, end);
  return AsciiText::lowercased(language) == "en";
}

}  // namespace platform
