/*
 * Opens a loopback listening socket and waits on it with poll. After bindEphemeral() the caller
 * repeats either waitForConnection(), which waits and accepts in one call, or waitForActivity()
 * with its own list of connections, followed by acceptWaiting() when one is reported. Nothing is
 * remembered between calls: descriptors are passed as plain integers, and the caller has to close
 * those it receives.
 */
#include "Platform/Net/LoopbackHttpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace platform {

LoopbackHttpListener::Bound LoopbackHttpListener::bindEphemeral(BindFailure* failure) {
  auto fail = [&](Step step, int fd) {
    // Saved first, because close() may overwrite errno.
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
  // Connections are served side by side; a queue this long takes a burst of them (a browser's spare
  // ones, or another process's) without dropping the callback's and making it wait for a retry.
  if (::listen(fd, 64) != 0) return fail(Step::listen, fd);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // The system chose the port at bind time, so it has to be read back from the socket.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || ntohs(bound.sin_port) == 0)
    return fail(Step::port, fd);
  return Bound{fd, ntohs(bound.sin_port)};
}

LoopbackHttpListener::Wait LoopbackHttpListener::waitForConnection(int listenFD, int wakeFD, double waitSeconds) {
  const Activity activity = waitForActivity(listenFD, true, wakeFD, {}, waitSeconds);
  if (activity.outcome != WaitOutcome::idle) return Wait{activity.outcome, -1, activity.error};
  if (!activity.connectionWaiting) return Wait{};
  return acceptWaiting(listenFD);
}

LoopbackHttpListener::Activity LoopbackHttpListener::waitForActivity(int listenFD, bool listening, int wakeFD,
                                                                     const std::vector<int>& connections,
                                                                     double waitSeconds) {
  // 2.5 becomes 2500 and 120 becomes 60000; NaN and infinities become 1. The lower bound matters
  // because poll would return at once on 0 and wait without limit on a negative value.
  const double ms = std::isfinite(waitSeconds) ? std::clamp(waitSeconds * 1000.0, 1.0, 60000.0) : 1.0;
  // poll skips entries with a negative descriptor, so every entry keeps its place.
  std::vector<pollfd> entries;
  entries.reserve(connections.size() + 2);
  entries.push_back({listening ? listenFD : -1, POLLIN, 0});
  entries.push_back({wakeFD, POLLIN, 0});
  for (const int fd : connections) entries.push_back({fd, POLLIN, 0});
  Activity activity;
  const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(ms));
  if (ready < 0) {
    // An interrupting signal is no failure: the outcome stays idle with nothing marked ready, and
    // the caller simply waits again.
    if (errno != EINTR) {
      activity.outcome = WaitOutcome::pollFailed;
      activity.error = errno;
    }
    return activity;
  }
  if (ready == 0) {
    activity.outcome = WaitOutcome::timedOut;
    return activity;
  }
  // A wake-up outranks whatever else is ready in this round. Nothing is lost, as poll consumes
  // nothing and reports the rest next time. The descriptor is not read here either, so it stays
  // readable until someone drains it.
  if (wakeFD >= 0 && (entries[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    activity.outcome = WaitOutcome::woken;
    return activity;
  }
  activity.connectionWaiting = entries[0].fd >= 0 && (entries[0].revents & POLLIN) != 0;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    // Connection i sits at entry i + 2, after the listener and the wake-up. Errors and hang-ups
    // count as readable, so that the caller's next read discovers them.
    if ((entries[i + 2].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0)
      activity.readable.push_back(connections[i]);
  }
  return activity;
}

LoopbackHttpListener::Wait LoopbackHttpListener::acceptWaiting(int listenFD) {
  // On Linux the new socket does not inherit the listener's non-blocking mode, so it is blocking.
  const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
  if (client >= 0) return Wait{WaitOutcome::accepted, client, 0};
  // The connection may have vanished since poll reported it; that is idle, not a failure of the
  // listener.
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return Wait{};
  return Wait{WaitOutcome::acceptFailed, -1, errno};
}

void LoopbackHttpListener::close(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
