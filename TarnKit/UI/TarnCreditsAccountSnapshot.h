#pragma once
// What the credits views read of the wallet store at one moment: its published fields and the values
// it derives from them. A plain value; the port hands out a fresh one after every change.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnBudgetWarning.h"
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"
#include "TarnKit/Cloud/TarnCreditsHealthStatus.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Cloud/TarnDistributionChannel.h"

namespace tarn {

struct TarnCreditsAccountSnapshot {
  // Published by the store.
  bool isSignedIn = false;
  std::optional<TarnCreditAccountProfile> profile;
  bool isRefreshing = false;
  bool isSigningIn = false;
  bool isSavingBudget = false;
  std::optional<std::string> lastError;
  std::optional<platform::Url> pendingConnectURL;
  std::optional<TarnDeviceSignInStart> pendingDeviceSignIn;
  std::optional<platform::Date> lastSyncedAt;
  bool showAppleCreditTopUpSheet = false;

  // Derived by the store.
  std::string currentAppName = "Veyra";
  std::optional<TarnAppBudgetStatus> currentAppBudget;
  std::vector<TarnBudgetWarning> budgetWarnings;
  TarnCreditsHealthStatus healthStatus = TarnCreditsHealthStatus::disconnected;
  TarnDistributionChannel distributionChannel = TarnDistributionChannel::directWeb;

  // The signed-in layouts need the profile as well as the flag.
  bool hasAccount() const { return isSignedIn && profile.has_value(); }
  // lastError when present and not empty.
  std::optional<std::string> visibleError() const {
    if (lastError && !lastError->empty()) return lastError;
    return std::nullopt;
  }

  friend bool operator==(const TarnCreditsAccountSnapshot&, const TarnCreditsAccountSnapshot&) = default;
};

}  // namespace tarn
