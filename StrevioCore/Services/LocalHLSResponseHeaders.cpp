/*
 * Formats the loopback server's HTTP replies as plain strings, without I/O or state. Each head
 * ends with its empty line, so the caller can append a body or stream one right after it. The
 * lengths are taken as given, and must match what is then sent.
 */
#include "StrevioCore/Services/LocalHLSResponseHeaders.h"

#include <fmt/format.h>

namespace strevio {

std::string LocalHLSResponseHeaders::playlist(std::size_t contentLength) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: application/vnd.apple.mpegurl; charset=utf-8\r\n"
      "Content-Length: {}\r\n"
      "Cache-Control: no-cache, no-store, must-revalidate\r\n"
      "Connection: close\r\n\r\n",
      contentLength);
}

std::string LocalHLSResponseHeaders::file(std::string_view contentType, int64_t size) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: {}\r\n"
      "Accept-Ranges: bytes\r\n"
      "Content-Length: {}\r\n"
      "Cache-Control: public, max-age=3600\r\n"
      "Connection: close\r\n\r\n",
      contentType, size);
}

// Content-Range counts its last byte as included: start 100 and end 199 of 1000 bytes read "bytes
// 100-199/1000". Content-Length is the range's length, not the file's.
std::string LocalHLSResponseHeaders::partialFile(std::string_view contentType, const LocalHLSByteRange& range,
                                                 int64_t size) {
  return fmt::format(
      "HTTP/1.1 206 Partial Content\r\n"
      "Content-Type: {}\r\n"
      "Accept-Ranges: bytes\r\n"
      "Content-Range: bytes {}-{}/{}\r\n"
      "Content-Length: {}\r\n"
      "Cache-Control: public, max-age=3600\r\n"
      "Connection: close\r\n\r\n",
      contentType, range.start, range.end, size, range.length());
}

// The default empty body gives "Content-Length: 0".
std::string LocalHLSResponseHeaders::simpleResponse(std::string_view status, std::string_view body) {
  return fmt::format("HTTP/1.1 {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status, body.size(), body);
}

}  // namespace strevio
