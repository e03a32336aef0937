#include "TarnKit/Cloud/TarnLoopbackHTTP.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Net/LoopbackHttpConnection.h"
#include "Platform/Net/LoopbackHttpListener.h"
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

TarnCreditsError failure(std::string_view en, std::string_view tr) {
  return TarnCreditsError::signInFailed(tarnText(en, tr, TarnLanguage::current()));
}

}  // namespace

void TarnLoopbackHTTP::closeSocket(int fd) { platform::LoopbackHttpListener::close(fd); }

void TarnLoopbackHTTP::closeAfterAnswer(int fd) { platform::LoopbackHttpConnection::closeAfterAnswer(fd); }

TarnLoopbackHTTP::Listener TarnLoopbackHTTP::bindEphemeralLoopback() {
  using Step = platform::LoopbackHttpListener::Step;
  platform::LoopbackHttpListener::BindFailure why{Step::open, 0};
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
  const std::string head = platform::LoopbackHttpConnection::readHead(
      fd, TarnLoopbackCallbackRequest::maxRequestBytes, readSeconds, TarnLoopbackCallbackRequest::isComplete);
  return TarnLoopbackCallbackRequest::requestTarget(head);
}

void TarnLoopbackHTTP::writeRawResponse(int fd, std::string_view text) {
  platform::LoopbackHttpConnection::writeAll(fd, text);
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
    using Outcome = platform::LoopbackHttpListener::WaitOutcome;
    // Rounds of at least 100 ms, so that a near deadline does not spin.
    const auto wait =
        platform::LoopbackHttpListener::waitForConnection(listenFD, cancelSignal.readFD(), std::max(left, 0.1));
    if (wait.outcome == Outcome::pollFailed)
      return TarnCreditsError::signInFailed("Loopback poll error (" + std::to_string(wait.error) + ").");
    if (cancelSignal.isCancelled() || wait.outcome == Outcome::woken) {
      platform::LoopbackHttpListener::close(wait.acceptedFD);
      return TarnCreditsError::signInCancelled();
    }
    if (wait.outcome == Outcome::acceptFailed)
      return TarnCreditsError::signInFailed("Loopback accept error (" + std::to_string(wait.error) + ").");
    if (wait.outcome == Outcome::accepted) {
      const int client = wait.acceptedFD;
      platform::LoopbackHttpConnection::setTimeouts(client, limits.socketTimeoutSeconds);
      const auto target = readRequestTarget(client, limits.requestReadSeconds);
      TarnLoopbackCallbackRequest request = TarnLoopbackCallbackRequest::evaluate(target, expectedState);
      switch (request.action) {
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
          writeRawResponse(client, TarnLoopbackPages::declinedResponse(language, request.errorText));
          closeAfterAnswer(client);
          return TarnCreditsError::signInFailed(request.errorText);
        case Action::stateMismatch:
          writeRawResponse(client, TarnLoopbackPages::stateMismatchResponse(language));
          closeAfterAnswer(client);
          return TarnCreditsError::signInFailed(tarnText("OAuth state mismatch during loopback sign-in.",
                                                         "Geri çağrı güvenlik doğrulaması başarısız oldu.", language));
        case Action::accepted:
          return TarnLoopbackCallbackHit{std::move(request.code), client};
      }
    }
    if (cancelSignal.isCancelled()) return TarnCreditsError::signInCancelled();
  }
}

}  // namespace tarn
