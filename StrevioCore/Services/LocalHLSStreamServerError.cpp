/*
 * Builds the server's two errors, each pairing a kind that callers can test with a message holding
 * the cause or rejected text.
 */
#include "StrevioCore/Services/LocalHLSStreamServerError.h"

namespace strevio {

LocalHLSStreamServerError LocalHLSStreamServerError::listenerFailed(const std::string& cause) {
  return LocalHLSStreamServerError(Kind::listenerFailed, "The live stream server couldn't start: " + cause);
}

LocalHLSStreamServerError LocalHLSStreamServerError::badURL(const std::string& text) {
  return LocalHLSStreamServerError(Kind::badURL, "'" + text + "' is not a valid URL");
}

}  // namespace strevio
