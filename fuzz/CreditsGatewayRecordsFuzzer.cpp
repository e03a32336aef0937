// The credits gateway's answers are outside input: any bytes must decode into a record or fail with
// the decoding error, never crash; what decodes must encode and decode back to an equal record, and
// live balance updates on it must never overflow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/Cloud/TarnAppBudgetStatus.h"
#include "TarnKit/Cloud/TarnCreditAccountProfile.h"
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"
#include "TarnKit/Cloud/TarnGatewayAIModelsResponse.h"

namespace {

template <typename Record>
void roundTrip(std::string_view text) {
  try {
    const Record record = Record::decode(text);
    if (!(Record::fromJson(record.toJson()) == record)) {
      // Only NaN can make a record unequal to itself, and JSON has no NaN.
      __builtin_trap();
    }
  } catch (const platform::JsonDecodingError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip<tarn::TarnAppBudgetStatus>(text);
  roundTrip<tarn::TarnGatewayAIModelsResponse>(text);
  roundTrip<tarn::TarnDeviceSignInStart>(text);
  (void)tarn::TarnAppBudgetStatus::fromSaveAnswer(text);
  try {
    const auto profile = tarn::TarnCreditAccountProfile::decode(text);
    if (!(tarn::TarnCreditAccountProfile::fromJson(profile.toJson()) == profile)) __builtin_trap();
    double usd = 0;
    double credits = 0;
    if (size >= 2 * sizeof(double)) {
      std::memcpy(&usd, data, sizeof usd);
      std::memcpy(&credits, data + sizeof usd, sizeof credits);
    }
    const auto updated = profile.updatingBalance(usd, credits);
    if (updated.availableMicros < 0 || updated.creditUnitMicros < 1) __builtin_trap();
    (void)profile.updatingBalance(std::nullopt, credits);
    (void)profile.creditsAvailable();
  } catch (const platform::JsonDecodingError&) {
  }
  return 0;
}
