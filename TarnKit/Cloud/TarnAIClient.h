#pragma once
// Sends one chat turn (a system and a user prompt) to the server a TarnAIConfig names and returns the
// assistant's text, whole or streamed. Replies of the credits gateway carry the live wallet balance,
// which goes to onBillingUpdate, or, without one, to the process's store receiver on the main queue.
//
// The client is a value without mutable state; copies may be used from several threads at once. API
// keys and tokens travel only in the Authorization header and are never logged.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpTransport.h"
#include "TarnKit/Cloud/TarnAIBillingBalance.h"
#include "TarnKit/Cloud/TarnAIChatStream.h"
#include "TarnKit/Cloud/TarnAIConfig.h"

namespace tarn {

class TarnCreditsAccountManager;

class TarnAIClient {
 public:
  // Called with the dollar and the credit balance; from any thread.
  using BillingUpdate = std::function<void(std::optional<double> availableUSD, std::optional<double> creditsAvailable)>;

  static constexpr double requestTimeoutSeconds = 90;
  static constexpr double streamingIdleTimeoutSeconds = 180;
  // The most of an error body a streamed call reads.
  static constexpr std::size_t streamingErrorBodyLimit = 8192;

  // The account manager must outlive the client and its calls.
  TarnAIClient(std::shared_ptr<platform::HttpTransport> session, TarnCreditsAccountManager& accountManager,
               BillingUpdate onBillingUpdate);

  // The whole reply's text. Throws TarnAIClientError, TarnCreditsError::notSignedIn (a saved token that
  // may not go to the endpoint) and, unchanged, platform::HttpTransportError.
  asio::awaitable<std::string> complete(std::string systemPrompt, std::string userPrompt, TarnAIConfig config,
                                        std::optional<std::string> apiKey) const;
  // The same, blocking the calling thread. On the main thread the store receiver is called directly.
  // A cancelled handle ends the transfer with platform::HttpTransportError (Kind::cancelled).
  std::string completeNow(std::string_view systemPrompt, std::string_view userPrompt, const TarnAIConfig& config,
                          const std::optional<std::string>& apiKey,
                          const std::shared_ptr<platform::HttpCancellation>& cancellation = nullptr) const;

  // Returns at once; every failure arrives through the stream.
  TarnAIChatStream completeStreaming(std::string systemPrompt, std::string userPrompt, TarnAIConfig config,
                                     std::optional<std::string> apiKey) const;

  // The chat request for the config: method, address, time-out, headers and body. Throws
  // TarnAIClientError::invalidEndpoint, missingAPIKey or TarnCreditsError::notSignedIn; nothing is sent.
  platform::HttpRequest buildRequest(std::string_view systemPrompt, std::string_view userPrompt,
                                     const TarnAIConfig& config, const std::optional<std::string>& apiKey,
                                     bool stream) const;

  // Hands a balance with at least one value to onBillingUpdate, else to the store receiver on the main
  // queue, and waits until it has run. Gives up the wait (the update may still run) when stop says so.
  void notifyBillingUpdate(const TarnAIBillingBalance& balance, const std::function<bool()>& stop = nullptr) const;

  // The receiver of balances when a client has no onBillingUpdate: the credits account store's
  // live-balance update. Called on the main queue; none set means the balance is dropped.
  static void setStoreBillingReceiver(BillingUpdate receiver);

  // A POST to the configuration's endpoint with its credentials and no body yet: the user's key where
  // the user sent it, else (credits) the saved token, which goes only to https or a loopback host.
  // Headers: Content-Type, the Accept given, Authorization, X-Veyra-App. Throws TarnAIClientError
  // (invalidEndpoint, missingAPIKey) or TarnCreditsError::notSignedIn.
  static platform::HttpRequest authorizedPost(const TarnAIConfig& config, const std::optional<std::string>& apiKey,
                                              TarnCreditsAccountManager& accountManager, double timeoutSeconds,
                                              const std::optional<std::string>& accept);

 private:
  std::shared_ptr<platform::HttpTransport> session_;
  TarnCreditsAccountManager* accountManager_;
  BillingUpdate onBillingUpdate_;
};

}  // namespace tarn
