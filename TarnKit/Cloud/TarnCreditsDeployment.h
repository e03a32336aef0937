#pragma once
// The built-in addresses of the maker's credits gateway and account portal: settings of the
// deployment, fixed at build time (STREVIO_CREDITS_GATEWAY_URL, STREVIO_CREDITS_PORTAL_URL).
#include <string>

namespace tarn::TarnCreditsDeployment {

// A secure web address without a trailing "/".
const std::string& defaultGatewayURL();
const std::string& defaultPortalURL();
// The portal's host name, as the user-facing texts name it.
const std::string& defaultPortalHost();

}  // namespace tarn::TarnCreditsDeployment
