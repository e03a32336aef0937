// The credits account manager's in-app purchase members: the crediting call for one signed App Store
// transaction and the purchase account token of a user.
#include <openssl/sha.h>

#include <array>

#include "Platform/Json/JsonWriter.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnStoreKitBillingDeployment.h"

namespace tarn {

// Sends one signed transaction to the gateway and returns its decoded answer; every other result
// leaves as an exception. The call blocks for the whole exchange, so the billing store runs it on
// a worker. tokenOverride takes the place of the saved token, which is then not read.
TarnApplePurchaseVerificationResponse TarnCreditsAccountManager::redeemAppleStoreKitPurchase(
    const TarnApplePurchaseVerificationRequest& request, const std::optional<std::string>& tokenOverride) {
  std::string token;
  if (tokenOverride) {
    token = *tokenOverride;
  } else {
    auto saved = savedToken();
    if (!saved) throw TarnCreditsError::notSignedIn();
    token = std::move(*saved);
  }
  const platform::Url url = secureEndpoint(resolvedGatewayURL(gatewayURLOverride_), "/v1/billing/apple/verify");

  platform::HttpRequest http;
  http.method = "POST";
  http.url = url.absoluteString();
  http.timeoutSeconds = appleVerifyTimeoutSeconds;
  http.headers.emplace_back("Content-Type", "application/json");
  http.headers.emplace_back("Authorization", "Bearer " + token);
  http.headers.emplace_back("X-Veyra-App", currentAppHeader());
  http.headers.emplace_back("X-Veyra-Billing-Channel", TarnApplePurchaseVerificationRequest::appleChannel);
  http.body = platform::JsonWriter::write(request.toJSON());

  const platform::HttpResponse response = session_->send(http);
  // Status 0 stands for no answer at all and is tested first, so that it is not reported as a
  // refusal by the gateway.
  if (response.status == 0) throw TarnCreditsError::serverError(0, "No HTTP response");
  if (response.status == 401) throw TarnCreditsError::unauthorized();
  // The 401 case has already left with its own error type. The body is passed on as the error text
  // only when it is valid UTF-8, otherwise the text is empty.
  if (response.status < 200 || response.status > 299)
    throw TarnCreditsError::serverError(
        response.status, platform::TextScanning::isValidUTF8(response.body) ? response.body : std::string());
  return TarnApplePurchaseVerificationResponse::decode(response.body);
}

// The same user id gives the same token on every device and in every run, with nothing stored. An
// id that is missing or blank after trimming gives none.
std::optional<platform::Uuid> TarnCreditsAccountManager::deterministicAppAccountToken(
    const std::optional<std::string>& userId) {
  if (!userId) return std::nullopt;
  const std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(*userId);
  if (trimmed.empty()) return std::nullopt;
  // Only the 36-character form with hyphens is taken over as it is. A UUID written as 32 bare
  // digits goes through the hash like any other id.
  if (trimmed.size() == 36) {
    if (auto uuid = platform::Uuid::parse(trimmed)) return uuid;
  }
  const std::string material = TarnStoreKitBillingDeployment::appAccountTokenNamespace() + trimmed;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), digest);
  std::array<uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = digest[i];
  // The first 16 of the 32 digest bytes become the UUID, with the version set to 5 here and the
  // standard variant in byte 8. For example 0xAB becomes 0x5B in byte 6, and 0xC3 becomes 0x83 in
  // byte 8.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return platform::Uuid::fromBytes(bytes);
}

}  // namespace tarn
