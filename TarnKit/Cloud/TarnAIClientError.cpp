/*
 * Holds the failures of an AI request as one exception type whose kind decides which of its fields
 * carry meaning. Named factories fill those fields, and the constructor fixes an English summary
 * for what(). The text for the user is built on request by localizedDescription, which chooses by
 * language, by distribution channel and, for a spent budget, by whether an app name is known. The
 * two credit kinds can also end with the server's own detail; the other kinds return before that
 * step.
 */
#include "TarnKit/Cloud/TarnAIClientError.h"

#include <fmt/format.h>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

// The English text for what(): logs and uncaught errors read it without a language lookup.
std::string englishSummary(TarnAIClientError::Kind kind, int statusCode, const std::string& message) {
  using Kind = TarnAIClientError::Kind;
  // There is no default label, so compilers that warn about unhandled enumerators can point out a
  // new kind here. The return after the switch serves a value outside the enumeration.
  switch (kind) {
    case Kind::appBudgetExceeded: return "This app reached its Veyra credit spending limit.";
    case Kind::insufficientCredits: return "Insufficient Veyra Credits.";
    case Kind::httpError: return fmt::format("HTTP {}: {}", statusCode, message);
    case Kind::invalidEndpoint: return "Invalid AI endpoint URL.";
    case Kind::missingAPIKey: return "API key or Veyra credit token is required for this provider.";
    case Kind::emptyResponse: return "Provider returned an empty response.";
  }
  return "AI request failed.";
}

// The trimmed text when it holds anything but blanks.
std::optional<std::string> meaningful(const std::optional<std::string>& text) {
  // An absent text and one of blanks alone give the same result, so callers need a single test
  // before they put the text into a sentence.
  if (!text) return std::nullopt;
  std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

// The base class is initialised before the members, so the summary reads message while it is still
// intact; only afterwards is it moved into message_.
TarnAIClientError::TarnAIClientError(Kind kind, std::optional<std::string> app, std::optional<std::string> detail,
                                     int statusCode, std::string message)
    : std::runtime_error(englishSummary(kind, statusCode, message)),
      kind_(kind),
      app_(std::move(app)),
      detail_(std::move(detail)),
      statusCode_(statusCode),
      message_(std::move(message)) {}

// The status 0 and the empty message are fillers, here and in the other factories except
// httpError: neither text builder reads them for those kinds.
TarnAIClientError TarnAIClientError::appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail) {
  return TarnAIClientError(Kind::appBudgetExceeded, std::move(app), std::move(detail), 0, "");
}
TarnAIClientError TarnAIClientError::insufficientCredits(std::optional<std::string> detail) {
  return TarnAIClientError(Kind::insufficientCredits, std::nullopt, std::move(detail), 0, "");
}
// The message is stored as given. Any shortening is up to the caller, as parseHTTPError does with
// its limit.
TarnAIClientError TarnAIClientError::httpError(int statusCode, std::string message) {
  return TarnAIClientError(Kind::httpError, std::nullopt, std::nullopt, statusCode, std::move(message));
}
TarnAIClientError TarnAIClientError::invalidEndpoint() {
  return TarnAIClientError(Kind::invalidEndpoint, std::nullopt, std::nullopt, 0, "");
}
TarnAIClientError TarnAIClientError::missingAPIKey() {
  return TarnAIClientError(Kind::missingAPIKey, std::nullopt, std::nullopt, 0, "");
}
TarnAIClientError TarnAIClientError::emptyResponse() {
  return TarnAIClientError(Kind::emptyResponse, std::nullopt, std::nullopt, 0, "");
}

std::string TarnAIClientError::localizedDescription(TarnLanguage language) const {
  // Both wordings are put together before one is chosen, so host and app name have to be inserted
  // into the English and the Turkish argument alike.
  auto text = [&](std::string_view en, std::string_view tr) { return tarnText(en, tr, language); };
  // Decides where the user is sent for credits: App Store builds name in-app purchase and the
  // Credits menu, other builds also name a page on the portal host.
  const bool appStore = TarnDistributionChannel::current() == TarnDistributionChannel::appStore;
  const std::string& host = TarnCreditsDeployment::defaultPortalHost();
  std::string base;
  switch (kind_) {
    case Kind::invalidEndpoint:
      return text("Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi.");
    case Kind::missingAPIKey:
      return text("API key or Veyra credit token is required for this provider.",
                  "Bu sağlayıcı için API anahtarı veya Veyra kredi jetonu gereklidir.");
    case Kind::emptyResponse:
      return text("Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü.");
    case Kind::httpError:
      // Reads the same in both languages, because the message comes from the server and is not
      // translated.
      return fmt::format("HTTP {}: {}", statusCode_, message_);
    case Kind::insufficientCredits:
      // The portal page differs by language as well: "/en/credits" in the English text, "/kredi"
      // in the Turkish one.
      if (appStore)
        base = text("Insufficient Veyra Credits. Add credits in-app via the App Store, or switch to your own API key / "
                    "local Ollama.",
                    "Veyra Krediniz yetersiz. Uygulama içinden App Store ile kredi yükleyebilir veya kendi API "
                    "anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      else
        base = text("Insufficient Veyra Credits. Top up at " + host + "/en/credits" +
                        " or switch to your own API key / local Ollama.",
                    "Veyra Krediniz yetersiz. " + host + "/kredi" +
                        " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      break;
    case Kind::appBudgetExceeded: {
      // A name of blanks counts as none and leads to the "This app" wording, which avoids a
      // sentence without a subject. Name and channel together give the four cases below, and the
      // first two tests must keep their order, since the second relies on appStore being false.
      const std::optional<std::string> name = meaningful(app_);
      if (name && appStore)
        base = text(*name + " reached its Veyra credit spending limit. Increase or remove the limit from the Credits "
                            "menu, or switch to your own API key / local Ollama.",
                    *name + " için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                            "menüsünden limiti artırabilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      else if (name)
        base = text(*name + " reached its Veyra credit spending limit. Increase or remove the limit from the Credits "
                            "menu or " + host + "/en/usage" + ", or switch to your own API key / local Ollama.",
                    *name + " için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                            "menüsünden veya " + host + "/kullanim" +
                        " sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      else if (appStore)
        base = text("This app reached its Veyra credit spending limit. Increase or remove the limit from the Credits "
                    "menu, or switch to your own API key / local Ollama.",
                    "Bu uygulama için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                    "menüsünden limiti artırabilir veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      else
        base = text("This app reached its Veyra credit spending limit. Increase or remove the limit from the Credits "
                    "menu or " + host + "/en/usage" + ", or switch to your own API key / local Ollama.",
                    "Bu uygulama için belirlediğiniz Veyra kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                    "menüsünden veya " + host + "/kullanim" +
                        " sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      break;
    }
  }
  // Reached only by the two credit kinds, as the others returned above. A detail of " Limit 5 USD
  // " adds " (Limit 5 USD)" to the sentence; a blank or absent one adds nothing, so no empty
  // brackets appear.
  if (const auto detail = meaningful(detail_)) base += " (" + *detail + ")";
  return base;
}

// The language is read at the time of the call, so an error kept across a language change is
// described in the new language.
std::string TarnAIClientError::errorDescription() const { return localizedDescription(TarnLanguage::current()); }

}  // namespace tarn
