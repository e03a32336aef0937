#pragma once
// What the wallet store needs of the credits gateway client. TarnCreditsAccountManager is the real
// one; tests give the store a fake whose answers and completion order they control. Every operation
// blocks its thread (the store runs them off the main thread) and throws as the manager documents.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"
#include "TarnKit/Cloud/TarnDevicePollResult.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Cloud/TarnGatewayAIModelsResponse.h"
#include "TarnKit/Cloud/TarnLoopbackCancelSignal.h"

namespace tarn {

class TarnCreditsAccountClient {
 public:
  virtual ~TarnCreditsAccountClient() = default;

  virtual std::optional<std::string> savedToken() = 0;
  virtual void saveToken(std::string_view token) = 0;
  virtual TarnCreditAccountProfile fetchProfile(const std::optional<std::string>& tokenOverride) = 0;
  virtual TarnGatewayAIModelsResponse fetchAvailableAIProviders(const std::optional<std::string>& tokenOverride) = 0;
  virtual std::optional<TarnAppBudgetStatus> saveAppBudget(std::string_view app,
                                                           std::optional<double> dailyLimitCredits,
                                                           std::optional<double> monthlyLimitCredits,
                                                           std::optional<double> lowBalanceThresholdCredits,
                                                           const std::optional<std::string>& tokenOverride) = 0;
  virtual void deleteAppBudget(std::string_view app, const std::optional<std::string>& tokenOverride) = 0;
  virtual void signOut() noexcept = 0;
  virtual std::string startOneClickSignIn(std::string_view portalBase, double timeoutSeconds, bool openBrowser,
                                          bool syncSharedStore,
                                          const std::function<void(const platform::Url&)>& onConnectURLReady,
                                          std::shared_ptr<TarnLoopbackCancelSignal> cancelSignal) = 0;
  virtual TarnDeviceSignInStart startDeviceSignIn(std::string_view clientName) = 0;
  virtual TarnDevicePollResult pollDeviceSignIn(std::string_view deviceCode) = 0;
};

}  // namespace tarn
