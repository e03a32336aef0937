#pragma once
// One completed purchase as the app store reports it.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Uuid.h"

namespace platform {

struct AppStoreTransaction {
  uint64_t id = 0;
  uint64_t originalID = 0;
  std::string productID;
  std::string appBundleID;
  // The store's name for where it ran ("Production", "Sandbox", "Xcode", "LocalTesting").
  std::string environment;
  std::optional<Uuid> appAccountToken;

  friend bool operator==(const AppStoreTransaction&, const AppStoreTransaction&) = default;
};

}  // namespace platform
