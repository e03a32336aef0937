#pragma once
// A product the app store sells, with its price as the store shows it to this user.
#include <string>

namespace platform {

struct AppStoreProduct {
  std::string id;
  std::string displayPrice;

  friend bool operator==(const AppStoreProduct&, const AppStoreProduct&) = default;
};

}  // namespace platform
