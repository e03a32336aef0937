#include "Platform/Net/LoopbackHttpConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return Clock::now();
  // A year is more than any read waits; beyond it the conversion could overflow.
  const double bounded = std::min(seconds, 86400.0 * 365);
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

}  // namespace

void LoopbackHttpConnection::setTimeouts(int fd, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  seconds = std::min(seconds, 86400.0 * 365);
  timeval value{};
  value.tv_sec = static_cast<time_t>(seconds);
  value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

std::string LoopbackHttpConnection::readHead(int fd, std::size_t maxBytes, double readSeconds,
                                             const std::function<bool(std::string_view)>& isComplete) {
  const auto deadline = deadlineAfter(readSeconds);
  std::string buffer;
  std::vector<char> chunk(std::max<std::size_t>(maxBytes, 1));
  while (buffer.size() < maxBytes) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp(left * 1000.0, 1.0, 60000.0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = ::recv(fd, chunk.data(), maxBytes - buffer.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
    if (isComplete && isComplete(buffer)) break;
  }
  return buffer;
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
  for (int i = 0; i < 16; ++i) {
    const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (got <= 0) break;
  }
  ::close(fd);
}

}  // namespace platform
