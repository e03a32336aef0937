#pragma once
// The kind of chat server an AI request goes to: a local Ollama server, any OpenAI-compatible
// chat-completions server with the user's own key, or the maker's credits gateway.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

class TarnAIProvider {
 public:
  enum Value { ollamaLocal, openAI, veyraCredits };

  constexpr TarnAIProvider(Value value) : value_(value) {}

  static constexpr std::array<Value, 3> allCases = {ollamaLocal, openAI, veyraCredits};
  // The host of the public OpenAI API, a setting of this build.
  static constexpr std::string_view openAIHost = "api.openai.com";

  constexpr Value value() const { return value_; }
  // "ollamaLocal", "openAI", "veyraCredits".
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // Exactly the three raw values, letter case included.
  static std::optional<TarnAIProvider> fromRawValue(std::string_view text);

  // In the current interface language, for the current distribution channel.
  std::string displayName() const;
  // The credits gateway's address is resolved on every read.
  std::string defaultEndpoint() const;
  std::string_view defaultModel() const;

  // The raw value as a JSON string.
  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError for anything but one of the three raw values.
  static TarnAIProvider fromJson(const nlohmann::json& value);

  friend constexpr bool operator==(TarnAIProvider a, TarnAIProvider b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAIProvider> {
  std::size_t operator()(tarn::TarnAIProvider provider) const noexcept {
    return std::hash<std::string_view>{}(provider.rawValue());
  }
};
