/*
 * Converts the choice of subtitle engine to and from its stored string and gives its track label.
 * Parsing compares against rawValue for each entry of allCases.
 */
#include "StrevioCore/Services/AISubtitleEngineChoice.h"

namespace strevio {

const std::array<AISubtitleEngineChoice, 2>& AISubtitleEngineChoice::allCases() {
  static const std::array<AISubtitleEngineChoice, 2> cases{appleSpeech, whisperCLI};
  return cases;
}

std::optional<AISubtitleEngineChoice> AISubtitleEngineChoice::fromRawValue(std::string_view rawValue) {
  for (const AISubtitleEngineChoice choice : allCases()) {
    if (choice.rawValue() == rawValue) return choice;
  }
  return std::nullopt;
}

std::string_view AISubtitleEngineChoice::rawValue() const {
  // Any value other than whisperCLI takes the Apple text, so a third engine would need its own
  // branch here and in trackLabel.
  return value_ == whisperCLI ? "whisper_cli" : "apple_speech";
}

std::string_view AISubtitleEngineChoice::trackLabel() const { return value_ == whisperCLI ? "Whisper AI" : "Apple AI"; }

}  // namespace strevio
