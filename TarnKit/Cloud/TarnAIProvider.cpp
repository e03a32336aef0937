/*
 * Maps each provider kind to its stored name, display text, endpoint and default model through one
 * switch per property. Reading goes the other way: fromJson checks the JSON type and leaves the
 * text to fromRawValue, which compares it with the names rawValue gives. A new kind therefore
 * needs a case in every switch and an entry in allCases.
 */
#include "TarnKit/Cloud/TarnAIProvider.h"

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

std::string_view TarnAIProvider::rawValue() const {
  switch (value_) {
    case ollamaLocal: return "ollamaLocal";
    case openAI: return "openAI";
    case veyraCredits: return "veyraCredits";
  }
  // Reached only if value_ holds something outside the enum. The switch has no default, so
  // compilers can warn when a new kind lacks a case.
  return "ollamaLocal";
}

std::optional<TarnAIProvider> TarnAIProvider::fromRawValue(std::string_view text) {
  // Searches by way of rawValue, so the spellings exist in one place. A kind missing from allCases
  // could be written but not read back.
  for (const Value value : allCases)
    if (TarnAIProvider(value).rawValue() == text) return TarnAIProvider(value);
  return std::nullopt;
}

std::string TarnAIProvider::displayName() const {
  const TarnLanguage language = TarnLanguage::current();
  switch (value_) {
    case ollamaLocal: return tarnText("Local Ollama (100% Offline)", "Yerel Ollama (%100 Çevrimdışı)", language);
    case openAI: return tarnText("OpenAI-Compatible (BYO Key)", "OpenAI Uyumlu (Kendi Anahtarın)", language);
    case veyraCredits: {
      // The App Store channel shows the name without the portal host; other channels add the host
      // in brackets.
      if (TarnDistributionChannel::current() == TarnDistributionChannel::appStore)
        return tarnText("Veyra Credits", "Veyra Kredisi", language);
      const std::string& host = TarnCreditsAccountManager::defaultPortalHost();
      return tarnText("Veyra Credits (" + host + ")", "Veyra Kredisi (" + host + ")", language);
    }
  }
  return {};
}

std::string TarnAIProvider::defaultEndpoint() const {
  switch (value_) {
    // This is Ollama's own chat API, while the other two addresses end in the chat-completions
    // path, so the request format depends on the kind.
    case ollamaLocal: return "http://127.0.0.1:11434/api/chat";
    case openAI: return "https://" + std::string(openAIHost) + "/v1/chat/completions";
    case veyraCredits: return TarnCreditsAccountManager::resolvedGatewayURL(std::nullopt) + "/v1/ai/chat/completions";
  }
  return {};
}

std::string_view TarnAIProvider::defaultModel() const {
  switch (value_) {
    case ollamaLocal: return "llama3.2";
    case openAI: return "gpt-4o-mini";
    case veyraCredits: return "veyra-auto";
  }
  return {};
}

nlohmann::json TarnAIProvider::toJson() const { return std::string(rawValue()); }

TarnAIProvider TarnAIProvider::fromJson(const nlohmann::json& value) {
  // Checked first because get_ref on a non-string would throw nlohmann's own exception type
  // instead of the promised one.
  if (!value.is_string()) throw platform::JsonDecodingError("An AI provider must be a string.");
  const auto provider = fromRawValue(value.get_ref<const std::string&>());
  if (!provider) throw platform::JsonDecodingError("Unknown AI provider '" + value.get<std::string>() + "'.");
  return *provider;
}

}  // namespace tarn
