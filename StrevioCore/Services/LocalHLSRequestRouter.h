#pragma once
// Decides what one request to the loopback server gets, from its bytes, the server's token and its
// session table. Reads the file system only to look at the size of a requested file. Never throws on
// request content.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "StrevioCore/Models/LocalHLSSessionState.h"
#include "StrevioCore/Services/LocalHLSRoute.h"

namespace strevio {

class LocalHLSRequestRouter {
 public:
  // Returns a copy of the session's record, taken under the table's lock; nullopt when not registered.
  using SessionLookup = std::function<std::optional<LocalHLSSessionState>(const std::string& sessionID)>;

  // Paths are "/<token>/<session>/stream.m3u8" and "/<token>/<session>/p<i>/<file>". Path elements are
  // not percent-decoded; a query is ignored; only the request line and a Range line are read.
  static LocalHLSRoute route(std::string_view request, std::string_view token, const SessionLookup& lookup);

  // By the lower-cased ending: ".ts", ".m4s", ".mp4", ".m3u8", else "application/octet-stream".
  static std::string mimeTypeForFilename(std::string_view filename);
  // Equal texts, in time that depends on the length of the expected text only: the token is the only
  // guard against other local users, who must not learn it a character at a time.
  static bool constantTimeEquals(std::string_view given, std::string_view expected);
};

}  // namespace strevio
