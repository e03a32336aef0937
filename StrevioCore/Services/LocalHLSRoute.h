#pragma once
// What the loopback server does with one request: close without an answer, refuse it, send the joined
// playlist of a session, or send (a range of) a session's file.
#include <cstdint>
#include <optional>
#include <string>

#include "StrevioCore/Models/LocalHLSSessionState.h"
#include "StrevioCore/Services/LocalHLSByteRange.h"

namespace strevio {

struct LocalHLSRoute {
  enum class Kind {
    closeWithoutAnswer,  // nothing received, or not UTF-8
    refuse,              // a simple response with `status` and an empty body
    playlist,            // the joined playlist of `session`
    file,                // the file at `filePath`
  };

  Kind kind = Kind::closeWithoutAnswer;
  // For refuse: "400 Bad Request", "403 Forbidden", "404 Not Found" or "405 Method Not Allowed".
  std::string status;
  // HEAD: the same header lines, no body.
  bool isHead = false;
  // For playlist: a copy of the session's record.
  std::optional<LocalHLSSessionState> session;
  // For file: the standardised path, its size, its content type and the requested range, if any.
  std::string filePath;
  int64_t fileSize = 0;
  std::string contentType;
  std::optional<LocalHLSByteRange> range;
};

}  // namespace strevio
