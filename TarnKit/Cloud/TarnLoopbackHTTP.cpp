/*
 * Runs the loopback server as one polling loop instead of a thread for each connection. Each round
 * waits for activity, reads what came, accepts new connections, and then judges each pending
 * request as arriving, ready or expired. A ready one goes to TarnLoopbackCallbackRequest, whose
 * action decides whether a page is sent and whether the loop ends. A caller first binds a
 * listener, then passes its descriptor to the loop, and on a hit writes the final page and closes
 * that connection itself.
 */
#include "TarnKit/Cloud/TarnLoopbackHTTP.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Net/LoopbackHttpConnection.h"
#include "Platform/Net/LoopbackHttpListener.h"
#include "TarnKit/Cloud/TarnLoopbackCallbackRequest.h"
#include "TarnKit/Cloud/TarnLoopbackPages.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

using Clock = std::chrono::steady_clock;

// NaN, infinity, zero and negative values all give the start itself, a deadline that has already
// come.
Clock::time_point after(Clock::time_point start, double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return start;
  // A year is more than any sign-in waits; beyond it the conversion could overflow.
  const double bounded = std::min(seconds, 86400.0 * 365);
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

// Goes negative once the deadline has passed; the accept loop tests for that to time out.
double secondsUntil(Clock::time_point deadline) {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

TarnCreditsError failure(std::string_view en, std::string_view tr) {
  return TarnCreditsError::signInFailed(tarnText(en, tr, TarnLanguage::current()));
}

// One accepted connection whose request head is still arriving.
struct PendingRequest {
  int fd = -1;
  std::string head;
  Clock::time_point openedAt;
  // Moves only when the head grows, so an activity report without new bytes does not lengthen the
  // wait.
  Clock::time_point lastByteAt;
  bool peerClosed = false;
};

enum class HeadState { arriving, ready, expired };

// When the head stops waiting for more bytes: at the first byte's time, the pause after the last byte
// or the whole head's time, whichever comes first.
Clock::time_point expiryOf(const PendingRequest& request, const TarnLoopbackHTTP::Limits& limits) {
  // With the default limits, a connection opened at 0 s expires at 2 s if it stays silent. A byte
  // at 1.5 s moves that to 6.5 s, and one at 58 s moves it to 60 s, not 63 s, because the
  // whole-head limit holds.
  const Clock::time_point whole = after(request.openedAt, limits.requestReadSeconds);
  const Clock::time_point pause = request.head.empty() ? after(request.openedAt, limits.firstByteSeconds)
                                                       : after(request.lastByteAt, limits.socketTimeoutSeconds);
  return std::min(whole, pause);
}

// A head is parsed when its first line has ended (or the buffer is full) or the peer has closed; one
// whose time ran out first is never parsed in part.
HeadState stateOf(const PendingRequest& request, const TarnLoopbackHTTP::Limits& limits, Clock::time_point now) {
  // Ready is tested before expiry, so a head completed in the same round in which its time ran out
  // is still parsed.
  if (request.peerClosed || TarnLoopbackCallbackRequest::isComplete(request.head)) return HeadState::ready;
  return now >= expiryOf(request, limits) ? HeadState::expired : HeadState::arriving;
}

void readInto(PendingRequest& request, Clock::time_point now) {
  const std::size_t before = request.head.size();
  if (!platform::LoopbackHttpConnection::readAvailable(request.fd, request.head,
                                                       TarnLoopbackCallbackRequest::maxRequestBytes))
    request.peerClosed = true;
  if (request.head.size() > before) request.lastByteAt = now;
}

PendingRequest opened(int fd, Clock::time_point now) { return PendingRequest{fd, {}, now, now, false}; }

}  // namespace

void TarnLoopbackHTTP::closeSocket(int fd) { platform::LoopbackHttpListener::close(fd); }

void TarnLoopbackHTTP::closeAfterAnswer(int fd) { platform::LoopbackHttpConnection::closeAfterAnswer(fd); }

TarnLoopbackHTTP::Listener TarnLoopbackHTTP::bindEphemeralLoopback() {
  using Step = platform::LoopbackHttpListener::Step;
  platform::LoopbackHttpListener::BindFailure why{Step::open, 0};
  // The failed step comes back through why and chooses the message; a failed port lookup leaves
  // the switch for the throw at the end.
  const auto bound = platform::LoopbackHttpListener::bindEphemeral(&why);
  if (bound.fd >= 0) return Listener{bound.fd, bound.port};
  switch (why.step) {
    case Step::open:
      throw failure("Could not open local loopback socket.", "Yerel bağlantı soketi açılamadı.");
    case Step::bind:
      throw failure("Could not bind loopback callback port.", "Yerel geri çağrı portu bağlanamadı.");
    case Step::listen:
      throw failure("Could not listen on loopback callback port.", "Yerel geri çağrı portu dinlenemedi.");
    case Step::port:
      break;
  }
  throw failure("Could not determine assigned loopback port.", "Atanan yerel port okunamadı.");
}

std::optional<std::string> TarnLoopbackHTTP::readRequestTarget(int fd, double readSeconds) {
  Limits limits;
  // With all three limits equal, the whole-head time decides: for 3 s and a last byte at 2 s, the
  // pause would end at 5 s but the head expires at 3 s. The method does not close the descriptor,
  // which stays with the caller.
  limits.firstByteSeconds = limits.socketTimeoutSeconds = limits.requestReadSeconds = readSeconds;
  PendingRequest request = opened(fd, Clock::now());
  while (true) {
    const auto now = Clock::now();
    readInto(request, now);
    const HeadState state = stateOf(request, limits, now);
    if (state == HeadState::expired) return std::nullopt;
    if (state == HeadState::ready) return TarnLoopbackCallbackRequest::requestTarget(request.head);
    const auto wait =
        platform::LoopbackHttpListener::waitForActivity(-1, false, -1, {fd}, secondsUntil(expiryOf(request, limits)));
    if (wait.outcome == platform::LoopbackHttpListener::WaitOutcome::pollFailed) return std::nullopt;
  }
}

void TarnLoopbackHTTP::writeRawResponse(int fd, std::string_view text) {
  platform::LoopbackHttpConnection::writeAll(fd, text);
}

std::variant<TarnLoopbackCallbackHit, TarnCreditsError> TarnLoopbackHTTP::blockingAcceptLoop(
    int listenFD, const std::string& expectedState, double timeoutSeconds, TarnLoopbackCancelSignal& cancelSignal,
    Limits limits) {
  using Action = TarnLoopbackCallbackRequest::Action;
  using Outcome = platform::LoopbackHttpListener::WaitOutcome;
  const auto deadline = after(Clock::now(), timeoutSeconds);
  // Read once, so that all pages of one sign-in use the same language.
  const TarnLanguage language = TarnLanguage::current();
  // With a capacity of 0 no connection could ever be accepted.
  const std::size_t capacity = std::max<std::size_t>(limits.maxConnections, 1);
  if (cancelSignal.isCancelled()) return TarnCreditsError::signInCancelled();

  std::vector<PendingRequest> pending;
  // Every way out closes the connections still being read; a hit's own connection has left the list.
  auto ending = [&pending](auto result) -> std::variant<TarnLoopbackCallbackHit, TarnCreditsError> {
    for (const auto& request : pending) platform::LoopbackHttpListener::close(request.fd);
    pending.clear();
    return result;
  };

  while (true) {
    const double left = secondsUntil(deadline);
    if (left <= 0) return ending(TarnCreditsError::signInTimedOut());
    // Rounds of at least 100 ms for the sign-in's own deadline, so that a near deadline does not spin;
    // a connection's expiry ends the round earlier.
    double wait = std::max(left, 0.1);
    std::vector<int> reading;
    for (const auto& request : pending) {
      reading.push_back(request.fd);
      // The soonest expiry sets the round: with 40 s left for the sign-in and 1.2 s left for one
      // head, the wait is 1.2 s.
      wait = std::min(wait, secondsUntil(expiryOf(request, limits)));
    }
    // A full list turns off the watch for new connections, as none could be taken this round. The
    // 1 ms floor keeps the wait above zero when an expiry has already passed.
    const auto activity = platform::LoopbackHttpListener::waitForActivity(
        listenFD, pending.size() < capacity, cancelSignal.readFD(), reading, std::max(wait, 0.001));
    if (activity.outcome == Outcome::pollFailed)
      return ending(TarnCreditsError::signInFailed("Loopback poll error (" + std::to_string(activity.error) + ")."));
    // Tested before any reading, so a cancel wins over a callback that arrived in the same round.
    if (cancelSignal.isCancelled() || activity.outcome == Outcome::woken)
      return ending(TarnCreditsError::signInCancelled());

    // One time serves the whole round, so the read stamps and the expiry tests agree.
    const auto now = Clock::now();
    for (auto& request : pending) {
      if (std::find(activity.readable.begin(), activity.readable.end(), request.fd) != activity.readable.end())
        readInto(request, now);
    }
    // Take every waiting connection there is room for; a browser often sends its request with the
    // connection, so read at once.
    while (activity.connectionWaiting && pending.size() < capacity) {
      const auto accepted = platform::LoopbackHttpListener::acceptWaiting(listenFD);
      if (accepted.outcome == Outcome::acceptFailed)
        return ending(
            TarnCreditsError::signInFailed("Loopback accept error (" + std::to_string(accepted.error) + ")."));
      // Any other outcome only ends the accepting for this round; the sign-in goes on.
      if (accepted.outcome != Outcome::accepted) break;
      platform::LoopbackHttpConnection::setTimeouts(accepted.acceptedFD, limits.socketTimeoutSeconds);
      // Put in the list before the first read, so that from here on ending closes it if the loop
      // returns.
      pending.push_back(opened(accepted.acceptedFD, now));
      readInto(pending.back(), now);
    }

    // Requests in the order their connections came.
    for (std::size_t i = 0; i < pending.size();) {
      const HeadState state = stateOf(pending[i], limits, now);
      if (state == HeadState::arriving) {
        ++i;
        continue;
      }
      const PendingRequest request = std::move(pending[i]);
      // Taken out before it is judged, so ending cannot close the descriptor a second time or
      // close an accepted one. The index stays, because the next request moves into this place.
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      const int client = request.fd;
      if (state == HeadState::expired) {
        platform::LoopbackHttpListener::close(client);  // no line end in time: not parsed, not answered
        continue;
      }
      TarnLoopbackCallbackRequest decision = TarnLoopbackCallbackRequest::evaluate(
          TarnLoopbackCallbackRequest::requestTarget(request.head), expectedState);
      // The first four actions leave the loop waiting; declined, stateMismatch and accepted end
      // it.
      switch (decision.action) {
        case Action::closeWithoutAnswer:
          platform::LoopbackHttpListener::close(client);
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
          writeRawResponse(client, TarnLoopbackPages::declinedResponse(language, decision.errorText));
          closeAfterAnswer(client);
          // The error carries the text as received; only the page holds the escaped form.
          return ending(TarnCreditsError::signInFailed(decision.errorText));
        case Action::stateMismatch:
          writeRawResponse(client, TarnLoopbackPages::stateMismatchResponse(language));
          closeAfterAnswer(client);
          return ending(
              TarnCreditsError::signInFailed(tarnText("OAuth state mismatch during loopback sign-in.",
                                                      "Geri çağrı güvenlik doğrulaması başarısız oldu.", language)));
        case Action::accepted:
          // Returns before the cancel test below, so a hit wins over a cancel that comes while
          // requests are being judged.
          return ending(TarnLoopbackCallbackHit{std::move(decision.code), client});
      }
    }
    if (cancelSignal.isCancelled()) return ending(TarnCreditsError::signInCancelled());
  }
}

}  // namespace tarn
