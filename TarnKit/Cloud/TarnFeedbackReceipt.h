#pragma once
// What the feedback site answered to a report it took.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

struct TarnFeedbackReceipt {
  // Stands in when the site gives no reference of its own.
  static constexpr std::string_view defaultReferenceCode = "TARN-FB-OK";

  std::string referenceCode;
  int64_t attachmentsCount = 0;  // as the site counted them, else the number sent
  std::string message;           // shown to the user

  friend bool operator==(const TarnFeedbackReceipt&, const TarnFeedbackReceipt&) = default;
};

}  // namespace tarn
