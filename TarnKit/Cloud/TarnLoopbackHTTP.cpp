#include "TarnKit/Cloud/TarnLoopbackHTTP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "TarnKit/Cloud/TarnLoopbackCallbackRequest.h"
#include "TarnKit/Cloud/TarnLoopbackPages.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return Clock::now();
  // A day is more than any sign-in waits; beyond it the conversion could overflow.
  const double bounded = std::min(seconds, 86400.0 * 365);
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

double secondsUntil(Clock::time_point deadline) {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

int pollMilliseconds(double secondsLeft, int lowest, int highest) {
  const double ms = std::clamp(secondsLeft * 1000.0, static_cast<double>(lowest), static_cast<double>(highest));
  return static_cast<int>(ms);
}

void setTimeouts(int fd, double seconds) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(seconds);
  value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

TarnCreditsError failure(std::string_view en, std::string_view tr) {
  return TarnCreditsError::signInFailed(tarnText(en, tr, TarnLanguage::current()));
}

}  // namespace

void TarnLoopbackHTTP::closeSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

void TarnLoopbackHTTP::closeAfterAnswer(int fd) {
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 16; ++i) {
    const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (got <= 0) break;
  }
  ::close(fd);
}

TarnLoopbackHTTP::Listener TarnLoopbackHTTP::bindEphemeralLoopback() {
  // Non-blocking, so that a connection that goes away between poll and accept cannot block the loop.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw failure("Could not open local loopback socket.", "Yerel bağlantı soketi açılamadı.");
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw failure("Could not bind loopback callback port.", "Yerel geri çağrı portu bağlanamadı.");
  }
  if (::listen(fd, 8) != 0) {
    ::close(fd);
    throw failure("Could not listen on loopback callback port.", "Yerel geri çağrı portu dinlenemedi.");
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || ntohs(bound.sin_port) == 0) {
    ::close(fd);
    throw failure("Could not determine assigned loopback port.", "Atanan yerel port okunamadı.");
  }
  return Listener{fd, ntohs(bound.sin_port)};
}

std::optional<std::string> TarnLoopbackHTTP::readRequestTarget(int fd, double readSeconds) {
  const auto deadline = deadlineAfter(readSeconds);
  std::string buffer;
  char chunk[TarnLoopbackCallbackRequest::maxRequestBytes];
  while (buffer.size() < TarnLoopbackCallbackRequest::maxRequestBytes) {
    const double left = secondsUntil(deadline);
    if (left <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, pollMilliseconds(left, 1, 60000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const std::size_t want = TarnLoopbackCallbackRequest::maxRequestBytes - buffer.size();
    const ssize_t got = ::recv(fd, chunk, want, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(got));
    if (TarnLoopbackCallbackRequest::isComplete(buffer)) break;
  }
  return TarnLoopbackCallbackRequest::requestTarget(buffer);
}

void TarnLoopbackHTTP::writeRawResponse(int fd, std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const ssize_t sent = ::send(fd, text.data() + offset, text.size() - offset, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    offset += static_cast<std::size_t>(sent);
  }
}

std::variant<TarnLoopbackCallbackHit, TarnCreditsError> TarnLoopbackHTTP::blockingAcceptLoop(
    int listenFD, const std::string& expectedState, double timeoutSeconds, TarnLoopbackCancelSignal& cancelSignal,
    Limits limits) {
  using Action = TarnLoopbackCallbackRequest::Action;
  const auto deadline = deadlineAfter(timeoutSeconds);
  const TarnLanguage language = TarnLanguage::current();
  if (cancelSignal.isCancelled()) return TarnCreditsError::signInCancelled();

  while (true) {
    const double left = secondsUntil(deadline);
    if (left <= 0) return TarnCreditsError::signInTimedOut();
    const int pipeFD = cancelSignal.readFD();
    pollfd entries[2] = {{listenFD, POLLIN, 0}, {pipeFD, POLLIN, 0}};
    const nfds_t count = pipeFD >= 0 ? 2 : 1;
    const int ready = ::poll(entries, count, pollMilliseconds(left, 100, 60000));
    if (ready < 0) {
      if (errno != EINTR) return TarnCreditsError::signInFailed("Loopback poll error (" + std::to_string(errno) + ").");
    } else {
      if (cancelSignal.isCancelled() || (count == 2 && (entries[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0))
        return TarnCreditsError::signInCancelled();
      if (ready > 0 && (entries[0].revents & POLLIN) != 0) {
        const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
          if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
            return TarnCreditsError::signInFailed("Loopback accept error (" + std::to_string(errno) + ").");
        } else {
          setTimeouts(client, limits.socketTimeoutSeconds);
          const auto target = readRequestTarget(client, limits.requestReadSeconds);
          TarnLoopbackCallbackRequest request = TarnLoopbackCallbackRequest::evaluate(target, expectedState);
          switch (request.action) {
            case Action::closeWithoutAnswer:
              ::close(client);
              break;
            case Action::invalidRequest:
              writeRawResponse(client, TarnLoopbackPages::invalidRequestResponse(language));
              closeAfterAnswer(client);
              break;
            case Action::noContent:
              writeRawResponse(client, TarnLoopbackPages::noContentResponse());
              closeAfterAnswer(client);
              break;
            case Action::missingCode:
              writeRawResponse(client, TarnLoopbackPages::missingCodeResponse(language));
              closeAfterAnswer(client);
              break;
            case Action::declined:
              writeRawResponse(client, TarnLoopbackPages::declinedResponse(language, request.errorText));
              closeAfterAnswer(client);
              return TarnCreditsError::signInFailed(request.errorText);
            case Action::stateMismatch:
              writeRawResponse(client, TarnLoopbackPages::stateMismatchResponse(language));
              closeAfterAnswer(client);
              return TarnCreditsError::signInFailed(tarnText("OAuth state mismatch during loopback sign-in.",
                                                             "Geri çağrı güvenlik doğrulaması başarısız oldu.",
                                                             language));
            case Action::accepted:
              return TarnLoopbackCallbackHit{std::move(request.code), client};
          }
        }
      }
    }
    if (cancelSignal.isCancelled()) return TarnCreditsError::signInCancelled();
  }
}

}  // namespace tarn
