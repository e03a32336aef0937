#pragma once
// The exact response heads of the loopback server. Every response closes the connection.
#include <cstdint>
#include <string>
#include <string_view>

#include "StrevioCore/Services/LocalHLSByteRange.h"

namespace strevio {

class LocalHLSResponseHeaders {
 public:
  // 200 with the playlist's content type and headers that forbid caching.
  static std::string playlist(std::size_t contentLength);
  // 200 for a whole file, cacheable for an hour.
  static std::string file(std::string_view contentType, int64_t size);
  // 206 for one range of a file of `size` bytes.
  static std::string partialFile(std::string_view contentType, const LocalHLSByteRange& range, int64_t size);
  // A refusal: status line, Content-Length and Connection only (no content type), then the body.
  static std::string simpleResponse(std::string_view status, std::string_view body = {});
};

}  // namespace strevio
