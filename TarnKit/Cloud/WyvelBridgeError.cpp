/*
 * Builds the bridge's exceptions: the description becomes the runtime_error message that what()
 * returns, the code is kept beside it, and the factories return a finished error, leaving the
 * throw to their caller.
 */
#include "TarnKit/Cloud/WyvelBridgeError.h"

#include <utility>

namespace tarn {

WyvelBridgeError::WyvelBridgeError(long code, std::string description)
    : std::runtime_error(std::move(description)), code_(code) {}

WyvelBridgeError WyvelBridgeError::tokenNotFound() {
  return WyvelBridgeError(401, "Wyvel API token not found (~/.wyvel/token).");
}

WyvelBridgeError WyvelBridgeError::invalidEndpointPath() {
  return WyvelBridgeError(400, "Invalid Wyvel endpoint path.");
}

WyvelBridgeError WyvelBridgeError::noHTTPResponse() { return WyvelBridgeError(502, "No HTTP response from Wyvel."); }

}  // namespace tarn
