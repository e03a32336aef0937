/*
 * Builds each address string on the first call and returns a reference to that one copy, so
 * callers may keep the reference. Defining either macro in the build replaces its default.
 */
#include "TarnKit/Cloud/TarnCreditsDeployment.h"

#include "Platform/Url/Url.h"

#ifndef STREVIO_CREDITS_GATEWAY_URL
#define STREVIO_CREDITS_GATEWAY_URL "https://api.veyra.app"
#endif
#ifndef STREVIO_CREDITS_PORTAL_URL
#define STREVIO_CREDITS_PORTAL_URL "https://veyra.app"
#endif

namespace tarn::TarnCreditsDeployment {

const std::string& defaultGatewayURL() {
  static const std::string url = STREVIO_CREDITS_GATEWAY_URL;
  return url;
}

const std::string& defaultPortalURL() {
  static const std::string url = STREVIO_CREDITS_PORTAL_URL;
  return url;
}

const std::string& defaultPortalHost() {
  static const std::string host = [] {
    const auto url = platform::Url::parse(defaultPortalURL());
    const auto parsed = url ? url->host() : std::nullopt;
    // An address that does not parse, or has no host, is returned whole.
    return parsed ? *parsed : defaultPortalURL();
  }();
  return host;
}

}  // namespace tarn::TarnCreditsDeployment
