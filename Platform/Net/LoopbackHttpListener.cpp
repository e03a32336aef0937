#include "Platform/Net/LoopbackHttpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace platform {

LoopbackHttpListener::Bound LoopbackHttpListener::bindEphemeral(BindFailure* failure) {
  auto fail = [&](Step step, int fd) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (failure) *failure = BindFailure{step, error};
    return Bound{};
  };
  // Non-blocking, so that a connection that goes away between poll and accept cannot block the loop.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(Step::open, -1);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(Step::bind, fd);
  if (::listen(fd, 8) != 0) return fail(Step::listen, fd);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || ntohs(bound.sin_port) == 0)
    return fail(Step::port, fd);
  return Bound{fd, ntohs(bound.sin_port)};
}

LoopbackHttpListener::Wait LoopbackHttpListener::waitForConnection(int listenFD, int wakeFD, double waitSeconds) {
  const double ms = std::isfinite(waitSeconds) ? std::clamp(waitSeconds * 1000.0, 1.0, 60000.0) : 1.0;
  pollfd entries[2] = {{listenFD, POLLIN, 0}, {wakeFD, POLLIN, 0}};
  const nfds_t count = wakeFD >= 0 ? 2 : 1;
  const int ready = ::poll(entries, count, static_cast<int>(ms));
  if (ready < 0) {
    if (errno == EINTR) return Wait{};
    return Wait{WaitOutcome::pollFailed, -1, errno};
  }
  if (ready == 0) return Wait{WaitOutcome::timedOut, -1, 0};
  if (count == 2 && (entries[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0) return Wait{WaitOutcome::woken, -1, 0};
  if ((entries[0].revents & POLLIN) == 0) return Wait{};
  const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
  if (client >= 0) return Wait{WaitOutcome::accepted, client, 0};
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return Wait{};
  return Wait{WaitOutcome::acceptFailed, -1, errno};
}

void LoopbackHttpListener::close(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
