#pragma once
// Which engine turns speech into subtitles: the platform's speech recogniser on the device, or the
// external whisper.cpp command-line tool with a GGML model.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace strevio {

class AISubtitleEngineChoice {
 public:
  // Declaration order is the order of allCases().
  enum Value : uint8_t { appleSpeech, whisperCLI };

  constexpr AISubtitleEngineChoice(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }               // NOLINT(google-explicit-constructor)

  static const std::array<AISubtitleEngineChoice, 2>& allCases();
  // Exactly "apple_speech" or "whisper_cli"; nullopt otherwise.
  static std::optional<AISubtitleEngineChoice> fromRawValue(std::string_view rawValue);

  std::string_view rawValue() const;
  // The identity is the raw value.
  std::string_view id() const { return rawValue(); }
  // The engine's word in a generated track's name: "Apple AI" or "Whisper AI".
  std::string_view trackLabel() const;

 private:
  Value value_;
};

}  // namespace strevio
