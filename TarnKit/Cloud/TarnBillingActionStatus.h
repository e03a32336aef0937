#pragma once
// One status banner of the credit purchase store: under way (running, success), done (success) or
// failed (neither), with an optional second line carrying an error's description.
#include <optional>
#include <string>

#include "Platform/Foundation/Date.h"

namespace tarn {

struct TarnBillingActionStatus {
  bool isRunning = false;
  bool isSuccess = false;
  std::string headline;
  std::optional<std::string> detail;
  platform::Date timestamp;

  friend bool operator==(const TarnBillingActionStatus&, const TarnBillingActionStatus&) = default;
};

}  // namespace tarn
