#pragma once
// The one client of the maker's credits gateway: the bearer token in the account map
// "account.json" (one token per gateway address, under "account-token <address>"), the gateway
// address and application header, the token-bearing REST calls and the portal links.
//
// The requests block the calling thread (run them off the main thread). Map reads and
// read-modify-write cycles are serialised by the instance, so two cycles of one process never
// interleave; requests run outside that lock. Sibling products may write the same map: each write
// is a whole-file atomic rename and keeps every entry it did not change.
//
// Tokens and sign-in codes travel only to https gateways or to http on a loopback host; they are
// never logged.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Net/HttpResponse.h"
#include "Platform/Net/HttpTransport.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationRequest.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationResponse.h"
#include "TarnKit/Cloud/TarnBrowserOpener.h"
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"
#include "TarnKit/Cloud/TarnCreditsAccountClient.h"
#include "TarnKit/Cloud/TarnDevicePollResult.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Cloud/TarnGatewayAIModelsResponse.h"
#include "TarnKit/Cloud/TarnLoopbackCancelSignal.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnCreditsAccountManager : public TarnCreditsAccountClient {
 public:
  static constexpr std::string_view gatewayURLDefaultsKey = "com.veyra.creditsGatewayURL";
  static constexpr std::string_view tokenKeyPrefix = "account-token ";
  static constexpr double profileTimeoutSeconds = 12;
  static constexpr double budgetTimeoutSeconds = 15;
  static constexpr double modelsTimeoutSeconds = 12;
  static constexpr double logoutTimeoutSeconds = 8;
  static constexpr double signInRequestTimeoutSeconds = 15;
  static constexpr double appleVerifyTimeoutSeconds = 20;

  // The file locations are fixed here: accountDirectory (and the legacy folder) when given, else
  // $VEYRA_ACCOUNT_DIR, else (only when that is unset) $KESTROW_ACCOUNT_DIR, else
  // <Application Support>/Veyra with the legacy <Application Support>/com.kestrow.kestrow.
  explicit TarnCreditsAccountManager(std::optional<std::string> accountDirectory = std::nullopt,
                                     std::optional<std::string> legacyKestrowDirectory = std::nullopt,
                                     std::optional<std::string> gatewayURLOverride = std::nullopt,
                                     std::shared_ptr<platform::HttpTransport> session = nullptr);

  // The process-wide instance, made on first use with the default locations and transport.
  static TarnCreditsAccountManager& shared();

  // Settings of the deployment (STREVIO_CREDITS_GATEWAY_URL, STREVIO_CREDITS_PORTAL_URL at build time).
  static const std::string& defaultGatewayURL();
  static const std::string& defaultPortalURL();
  // The host of defaultPortalURL(), as the error texts name it.
  static const std::string& defaultPortalHost();

  const std::string& primaryAccountFile() const { return primaryAccountFile_; }
  const std::optional<std::string>& legacyKestrowAccountFile() const { return legacyKestrowAccountFile_; }
  const std::optional<std::string>& gatewayURLOverride() const { return gatewayURLOverride_; }

  // The token for the current gateway address: the primary map, then the legacy one; trimmed.
  std::optional<std::string> savedToken() override;
  // Stores the trimmed token in the primary map and, when configured, the legacy map (created when
  // missing). A blank token stores nothing.
  void saveToken(std::string_view token) override;
  // Removes the current gateway's token from each map that holds it; other maps stay untouched.
  void clearLocalToken();

  // The requests throw TarnCreditsError, platform::HttpTransportError (no answer) and
  // platform::JsonDecodingError (a 2xx answer that does not decode).
  TarnCreditAccountProfile fetchProfile(const std::optional<std::string>& tokenOverride = std::nullopt) override;
  // Caps of 0 or less (or NaN) are sent as null; a threshold only when given. Nil when the answer
  // holds no budget that decodes.
  std::optional<TarnAppBudgetStatus> saveAppBudget(
      std::string_view app, std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
      std::optional<double> lowBalanceThresholdCredits,
      const std::optional<std::string>& tokenOverride = std::nullopt) override;
  void deleteAppBudget(std::string_view app, const std::optional<std::string>& tokenOverride = std::nullopt) override;
  TarnGatewayAIModelsResponse fetchAvailableAIProviders(
      const std::optional<std::string>& tokenOverride = std::nullopt) override;
  // Tells the gateway (when there is a token; its outcome is ignored) and removes the local token.
  // Never throws.
  void signOut() noexcept override;

  // MARK: In-app credit purchases (TarnStoreKitBillingManager.cpp).

  // Has the gateway verify and credit one signed App Store transaction; one attempt. The override is
  // sent as given; without one the saved token is used (none: notSignedIn before anything is sent).
  // Throws like the requests above; a 2xx body that is not a reply object throws JsonDecodingError.
  virtual TarnApplePurchaseVerificationResponse redeemAppleStoreKitPurchase(
      const TarnApplePurchaseVerificationRequest& request, const std::optional<std::string>& tokenOverride);
  // The purchase account token of a user: the id itself when it is a UUID, else a UUID made from the
  // SHA-256 of the namespace prefix and the trimmed id (version nibble 5, RFC 4122 variant). None for
  // a missing or blank id.
  static std::optional<platform::Uuid> deterministicAppAccountToken(const std::optional<std::string>& userId);

  // MARK: Sign-in. Each blocks its thread; a failed sign-in saves no token and leaves no socket open.

  // Browser sign-in: a one-shot callback server on 127.0.0.1, the portal's connect page
  // "<portal>/baglan" with the PKCE challenge (handed to onConnectURLReady, then opened when asked),
  // then the code redeemed and the final page shown, then (when syncSharedStore) the shared wallet
  // store refreshed on the main queue. Returns the token, already saved. Firing the
  // signal ends the wait at once with signInCancelled. Throws TarnCreditsError and the redeem's
  // transport errors.
  std::string startOneClickSignIn(std::string_view portalBase, double timeoutSeconds, bool openBrowser,
                                  bool syncSharedStore,
                                  const std::function<void(const platform::Url&)>& onConnectURLReady = nullptr,
                                  std::shared_ptr<TarnLoopbackCancelSignal> cancelSignal = nullptr) override;
  // Exchanges a connect code and its PKCE verifier for a token, which it saves.
  std::string redeemConnectCode(std::string_view code, std::string_view codeVerifier);
  TarnDeviceSignInStart startDeviceSignIn(std::string_view clientName) override;
  // An approved poll has saved its token.
  TarnDevicePollResult pollDeviceSignIn(std::string_view deviceCode) override;

  // How the connect page is opened; the desktop's opener unless replaced (tests).
  void setBrowserOpener(TarnBrowserOpener opener);
  // The connect page for a portal base, the loopback callback address and the PKCE values; none when
  // the portal base does not make an address.
  static std::optional<platform::Url> connectURL(std::string_view portalBase, std::string_view redirectURI,
                                                 std::string_view challenge, std::string_view state,
                                                 std::string_view client);

  // The override, $VEYRA_API_URL, then the defaults string: the first that is not blank, trimmed and
  // with "/" trimmed from both ends; else defaultGatewayURL(). Read afresh on every call.
  static std::string resolvedGatewayURL(const std::optional<std::string>& override);
  // "<name>/<version> macOS", with control characters removed so that it is a safe header value.
  static std::string currentAppHeader();
  static std::optional<platform::Url> topUpURL(std::string_view portalBase, TarnLanguage language);
  static std::optional<platform::Url> budgetsURL(std::string_view portalBase, TarnLanguage language);

  // The gateway base plus the path when it may carry a token: https, or http on a loopback host
  // (localhost, 127.0.0.0/8, ::1). Throws TarnCreditsError::invalidGatewayURL otherwise.
  static platform::Url secureEndpoint(std::string_view base, std::string_view path);
  // "<prefix><the path>" for the map: "account-token " followed by the address.
  static std::string tokenKey(std::string_view gatewayURL);
  // The text without C0 controls, DEL and C1 controls.
  static std::string strippingControlCharacters(std::string_view text);

 private:
  enum class MapState { missing, unreadable, present };
  struct LoadedMap {
    MapState state = MapState::missing;
    nlohmann::json map;
  };

  static LoadedMap readMap(const std::string& path);
  static void persistPrivateMap(const nlohmann::json& map, const std::string& path);
  // Renames a map file that is not a JSON object to "<path>.unreadable-<UTC stamp>"; false when it stays.
  static bool keepAside(const std::string& path);
  static std::optional<std::string> tokenFrom(const LoadedMap& loaded, const std::string& key);

  platform::HttpResponse sendSignInRequest(std::string_view path, const nlohmann::json& body);
  std::string chooseToken(const std::optional<std::string>& tokenOverride);
  platform::HttpResponse sendAuthorized(std::string_view method, std::string_view path, const std::string& token,
                                        std::optional<std::string> jsonBody, double timeoutSeconds);

  std::string primaryAccountFile_;
  std::optional<std::string> legacyKestrowAccountFile_;
  std::optional<std::string> gatewayURLOverride_;
  std::shared_ptr<platform::HttpTransport> session_;
  std::mutex mapMutex_;
  std::mutex openerMutex_;
  TarnBrowserOpener browserOpener_;
};

}  // namespace tarn
