/*
 * Represents one failed credits or sign-in operation as a kind plus the details that kind needs,
 * and words it in two ways. The factories fill in the details and hand them to the constructor,
 * which fixes an English what() text at once. errorDescription() instead composes the interface
 * text on each call, from the language and distribution channel in force at that moment. A change
 * of language therefore alters the second text of an existing error but not the first. A new kind
 * needs a case in both switches.
 */
#include "TarnKit/Cloud/TarnCreditsError.h"

#include <fmt/format.h>

#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

std::string portalHost() { return TarnCreditsDeployment::defaultPortalHost(); }

// The English text for what(): logs and uncaught errors read it without a language lookup.
std::string englishSummary(TarnCreditsError::Kind kind, int64_t status, const std::string& message) {
  using Kind = TarnCreditsError::Kind;
  switch (kind) {
    case Kind::insufficientCredits: return "Insufficient Veyra Credits.";
    // Status 503 with the message "busy" reads "HTTP 503: busy"; an empty message leaves the text
    // ending after the colon and space.
    case Kind::serverError: return fmt::format("HTTP {}: {}", status, message);
    case Kind::signInFailed: return message;
    case Kind::invalidGatewayURL: return "Invalid Veyra API gateway URL.";
    case Kind::notSignedIn: return "Not signed in to a Veyra account.";
    case Kind::unauthorized: return "The Veyra session expired.";
    case Kind::signInTimedOut: return "Browser sign-in timed out.";
    case Kind::signInCancelled: return "Sign-in was cancelled.";
  }
  // Reached only if kind holds a value outside the cases above; without it the function would end
  // with no return value.
  return "Veyra Credits error.";
}

}  // namespace

// The base class is initialised before the members, so englishSummary() reads message while it is
// still intact; the move into message_ comes last.
TarnCreditsError::TarnCreditsError(Kind kind, std::optional<int64_t> availableMicros, int64_t status,
                                   std::string message)
    : std::runtime_error(englishSummary(kind, status, message)),
      kind_(kind),
      availableMicros_(availableMicros),
      status_(status),
      message_(std::move(message)) {}

// The amount is stored but appears in neither text. An absent balance stays distinct from a
// balance of zero.
TarnCreditsError TarnCreditsError::insufficientCredits(std::optional<int64_t> availableMicros) {
  return TarnCreditsError(Kind::insufficientCredits, availableMicros, 0, "");
}
TarnCreditsError TarnCreditsError::serverError(int64_t status, std::string message) {
  return TarnCreditsError(Kind::serverError, std::nullopt, status, std::move(message));
}
TarnCreditsError TarnCreditsError::signInFailed(std::string message) {
  return TarnCreditsError(Kind::signInFailed, std::nullopt, 0, std::move(message));
}
TarnCreditsError TarnCreditsError::invalidGatewayURL() { return TarnCreditsError(Kind::invalidGatewayURL, std::nullopt, 0, ""); }
TarnCreditsError TarnCreditsError::notSignedIn() { return TarnCreditsError(Kind::notSignedIn, std::nullopt, 0, ""); }
TarnCreditsError TarnCreditsError::unauthorized() { return TarnCreditsError(Kind::unauthorized, std::nullopt, 0, ""); }
TarnCreditsError TarnCreditsError::signInTimedOut() { return TarnCreditsError(Kind::signInTimedOut, std::nullopt, 0, ""); }
TarnCreditsError TarnCreditsError::signInCancelled() {
  return TarnCreditsError(Kind::signInCancelled, std::nullopt, 0, "");
}

std::string TarnCreditsError::errorDescription() const {
  const bool appStore = TarnDistributionChannel::current() == TarnDistributionChannel::appStore;
  const TarnLanguage language = TarnLanguage::current();
  // Both language versions are built before one is picked. The views may point into temporaries
  // from fmt::format, which last until the end of the return statement, so a view must not be
  // stored beyond it.
  auto text = [&](std::string_view en, std::string_view tr) { return tarnText(en, tr, language); };
  switch (kind_) {
    case Kind::invalidGatewayURL:
      return text("Invalid Veyra API gateway URL.", "Geçersiz Veyra API geçit adresi.");
    case Kind::notSignedIn:
      // The App Store wording leaves out the portal host, which the general wording inserts; the
      // other kinds that test appStore follow the same rule.
      if (appStore)
        return text("Connect your Veyra account first to use Veyra Credits.",
                    "Veyra Kredisi kullanmak için önce Veyra hesabınızı bağlayın.");
      return text(fmt::format("Connect your {} account first to use Veyra Credits.", portalHost()),
                  fmt::format("Veyra Kredisi kullanmak için önce {} hesabınızı bağlayın.", portalHost()));
    case Kind::unauthorized:
      if (appStore)
        return text("Your Veyra session expired. Please sign in again.",
                    "Veyra oturumunuzun süresi doldu. Lütfen yeniden oturum açın.");
      return text(fmt::format("Your Veyra session expired. Please reconnect your {} account.", portalHost()),
                  fmt::format("Veyra oturumunuzun süresi doldu. Lütfen {} hesabınızı yeniden bağlayın.", portalHost()));
    case Kind::signInTimedOut:
      return text("Browser sign-in timed out. Please try connecting again.",
                  "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin.");
    case Kind::signInCancelled:
      return text("Sign-in was cancelled.", "Hesap bağlantısı iptal edildi.");
    case Kind::insufficientCredits:
      // Here the channel also changes the advice: in-app purchase for the App Store, a top-up at
      // the portal otherwise.
      if (appStore)
        return text("Insufficient Veyra Credits. Add credits in-app via the App Store, or switch to your own API key / "
                    "local Ollama.",
                    "Veyra Krediniz yetersiz. Uygulama içinden App Store ile kredi yükleyebilir veya kendi API "
                    "anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
      return text(fmt::format("Insufficient Veyra Credits. Top up at {} or switch to your own API key / local Ollama.",
                              portalHost()),
                  fmt::format("Veyra Krediniz yetersiz. {} üzerinden kredi yükleyebilir veya kendi API anahtarınıza / "
                              "yerel Ollama'ya geçebilirsiniz.",
                              portalHost()));
    // The server's message passes through untranslated, so this text is the same in both languages
    // and on every channel.
    case Kind::serverError:
      return fmt::format("HTTP {}: {}", status_, message_);
    case Kind::signInFailed:
      return message_;
  }
  return message_;
}

}  // namespace tarn
