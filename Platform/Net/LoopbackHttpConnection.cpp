/*
 * Works on one connected descriptor with plain socket calls and keeps no state of its own.
 * setTimeouts() belongs before writeAll(), whose blocking sends it bounds; the reads pass
 * MSG_DONTWAIT and do not wait. closeAfterAnswer() gives the descriptor up, so it must not be used
 * afterwards.
 */
#include "Platform/Net/LoopbackHttpConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace platform {

void LoopbackHttpConnection::setTimeouts(int fd, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // The cap of one year keeps the conversion to time_t in range. 2.5 seconds becomes 2 and 500000
  // microseconds.
  seconds = std::min(seconds, 86400.0 * 365);
  timeval value{};
  value.tv_sec = static_cast<time_t>(seconds);
  value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

bool LoopbackHttpConnection::readAvailable(int fd, std::string& buffer, std::size_t maxBytes) {
  char chunk[4096];
  while (buffer.size() < maxBytes) {
    // With maxBytes 5000, the reads ask for at most 4096 and then 904 bytes.
    const ssize_t got = ::recv(fd, chunk, std::min(sizeof chunk, maxBytes - buffer.size()), MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

void LoopbackHttpConnection::writeAll(int fd, std::string_view bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const ssize_t sent = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    offset += static_cast<std::size_t>(sent);
  }
}

void LoopbackHttpConnection::closeAfterAnswer(int fd) {
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  // At most 16 reads of 4096 bytes, 65536 in all, so a peer that keeps sending cannot delay the
  // close.
  for (int i = 0; i < 16; ++i) {
    const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (got <= 0) break;
  }
  ::close(fd);
}

}  // namespace platform
