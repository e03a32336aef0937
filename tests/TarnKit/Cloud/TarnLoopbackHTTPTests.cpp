/*
 * Runs the loopback server of the sign-in against real sockets: the accept loop works on its own
 * thread while the test plays the browser, slow clients or the user who cancels. The loop ends
 * with a hit, whose connection is left open for the final page, or with an error for a mismatch, a
 * refusal, a cancel or the deadline. Requests that settle nothing are answered or closed, and the
 * wait goes on. The listener, the defaults and the cancel signal belong to the fixture and are
 * shared with that thread, so the loop must have ended before the fixture is torn down.
 */
#include "TarnKit/Cloud/TarnLoopbackHTTP.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Cloud/TarnLoopbackPages.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Cloud/LoopbackTestClient.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Outcome = std::variant<TarnLoopbackCallbackHit, TarnCreditsError>;
using test::askServer;
using test::getRequest;

class TarnLoopbackHTTPTests : public testing::Test {
 protected:
  // The in-memory defaults go in before the language is set, so that the machine's own settings
  // are neither read nor changed. English is fixed because the tests compare whole pages.
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    defaults_->set(TarnLanguage::defaultsKey, std::string("en"));
    listener_ = TarnLoopbackHTTP::bindEphemeralLoopback();
  }
  // The loop leaves the listening socket open when it ends, so it is closed here, after the test
  // has waited for the loop.
  void TearDown() override {
    TarnLoopbackHTTP::closeSocket(listener_.fd);
    platform::UserDefaults::replaceStandard(nullptr);
  }

  // The accept loop on a thread of its own, as the sign-in runs it.
  std::future<Outcome> serve(double timeoutSeconds, TarnLoopbackHTTP::Limits limits = {},
                             std::string expectedState = "S") {
    // The destructor of a future from std::async blocks until its thread is done. A test that
    // leaves early therefore hangs until the loop's own timeout unless it cancels. The lambda uses
    // the fixture's socket and signal through this, while the state and limits are copies.
    return std::async(std::launch::async, [this, timeoutSeconds, limits, expectedState] {
      return TarnLoopbackHTTP::blockingAcceptLoop(listener_.fd, expectedState, timeoutSeconds, signal_, limits);
    });
  }

  static Outcome wait(std::future<Outcome>& running) {
    // Longer than the 20 seconds many tests give the loop, so such a loop reaches its own deadline
    // first and the test sees an error instead of an abort.
    if (running.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "the loop did not end";
      std::abort();  // the thread would outlive the test's sockets
    }
    return running.get();
  }

  // Expects an error. If the loop accepted a callback instead, the open connection is closed here
  // and a failure is recorded; the notSignedIn returned then is a kind that none of these tests
  // expects.
  static TarnCreditsError errorOf(const Outcome& outcome) {
    if (const auto* error = std::get_if<TarnCreditsError>(&outcome)) return *error;
    ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
    ADD_FAILURE() << "the loop accepted a callback";
    return TarnCreditsError::notSignedIn();
  }

  // Declared first, so it is set up before the other members and destroyed after them.
  strevio::test::ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  TarnLoopbackHTTP::Listener listener_;
  // One signal for the whole test: once cancelled, it also ends loops that are started later.
  TarnLoopbackCancelSignal signal_;
};

TEST_F(TarnLoopbackHTTPTests, TheListenerIsOnTheLoopbackAddressWithAnEphemeralPort) {
  EXPECT_GE(listener_.fd, 0);
  EXPECT_GT(listener_.port, 0);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ASSERT_EQ(::getsockname(listener_.fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
  // The kernel reports the address in network byte order and INADDR_LOOPBACK is in host order,
  // hence the conversion.
  EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
}

TEST_F(TarnLoopbackHTTPTests, FaviconAndRobotsGetNoContentThenTheCallbackIsAccepted) {
  auto running = serve(20);
  EXPECT_EQ(askServer(listener_.port, getRequest("/favicon.ico")), TarnLoopbackPages::noContentResponse());
  EXPECT_EQ(askServer(listener_.port, getRequest("/robots.txt")), TarnLoopbackPages::noContentResponse());
  // Connected by hand and not through askServer, because this connection has to stay open after
  // the loop has returned.
  const int browser = test::connectLoopback(listener_.port);
  ASSERT_GE(browser, 0);
  test::sendAll(browser, getRequest("/?code=%20the-code%20&state=S"));
  const Outcome outcome = wait(running);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  const auto& hit = std::get<TarnLoopbackCallbackHit>(outcome);
  EXPECT_EQ(hit.code, "the-code");
  // The browser's connection stays open for the final page.
  TarnLoopbackHTTP::writeRawResponse(hit.clientFD, "done");
  // The read on the next line returns only when the server's side has closed, so the answer must
  // be finished first.
  TarnLoopbackHTTP::closeAfterAnswer(hit.clientFD);
  EXPECT_EQ(test::readUntilClosed(browser), "done");
  ::close(browser);
}

TEST_F(TarnLoopbackHTTPTests, PagesThatLetTheWaitGoOn) {
  // Bytes that are not UTF-8 keep the server reading until the request's time is up.
  TarnLoopbackHTTP::Limits limits;
  // Keeps the test short: the request with bytes that are not UTF-8 never counts as complete and
  // is dropped after half a second instead of the default time.
  limits.requestReadSeconds = 0.5;
  auto running = serve(20, limits);
  EXPECT_EQ(askServer(listener_.port, getRequest("/?state=S")),
            TarnLoopbackPages::missingCodeResponse(TarnLanguage::en));
  EXPECT_EQ(askServer(listener_.port, getRequest("/%zz")), TarnLoopbackPages::invalidRequestResponse(TarnLanguage::en));
  // No target: closed without an answer.
  EXPECT_EQ(askServer(listener_.port, "NONSENSE\r\n\r\n"), "");
  EXPECT_EQ(askServer(listener_.port, "\xff\xfe /x HTTP/1.1\r\n\r\n"), "");
  const int browser = test::connectLoopback(listener_.port);
  test::sendAll(browser, getRequest("/?code=c2&state=S"));
  const Outcome outcome = wait(running);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, "c2");
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  ::close(browser);
}

TEST_F(TarnLoopbackHTTPTests, CallbacksThatEndTheSignIn) {
  const std::string mismatch = "OAuth state mismatch during loopback sign-in.";
  // Each outcome is told twice: the browser gets the page, and the caller of the loop gets the
  // error text. The state "%20" is trimmed to nothing and counts as a mismatch. A declined error
  // carries the decoded text as it is, "<b>No</b>", so whoever displays it must do the escaping.
  const struct {
    std::string target;
    std::string page;
    std::string error;
  } rows[] = {
      {"/?code=c", TarnLoopbackPages::stateMismatchResponse(TarnLanguage::en), mismatch},
      {"/?code=c&state=%20", TarnLoopbackPages::stateMismatchResponse(TarnLanguage::en), mismatch},
      {"/?code=c&state=T", TarnLoopbackPages::stateMismatchResponse(TarnLanguage::en), mismatch},
      {"/?error=access_denied&state=S", TarnLoopbackPages::declinedResponse(TarnLanguage::en, "access_denied"),
       "access_denied"},
      {"/?error=x&error_description=%3Cb%3ENo%3C%2Fb%3E&state=S",
       TarnLoopbackPages::declinedResponse(TarnLanguage::en, "<b>No</b>"), "<b>No</b>"},
      // Without the right state the error's text is not shown or passed on.
      {"/?error=Visit%20evil.example", TarnLoopbackPages::stateMismatchResponse(TarnLanguage::en), mismatch},
      {"/?error=x&state=T", TarnLoopbackPages::stateMismatchResponse(TarnLanguage::en), mismatch},
  };
  for (const auto& row : rows) {
    // A new loop for each row on the same listener, which works because a loop that ends does not
    // close the listening socket.
    auto running = serve(20);
    EXPECT_EQ(askServer(listener_.port, getRequest(row.target)), row.page) << row.target;
    const TarnCreditsError error = errorOf(wait(running));
    EXPECT_EQ(error.kind(), TarnCreditsError::Kind::signInFailed) << row.target;
    EXPECT_EQ(error.message(), row.error) << row.target;
  }
}

TEST_F(TarnLoopbackHTTPTests, TheStateMismatchTextInTurkish) {
  // Set after SetUp and before the loop starts. Both the page and the error message must follow
  // the language.
  defaults_->set(TarnLanguage::defaultsKey, std::string("tr"));
  auto running = serve(20);
  EXPECT_EQ(askServer(listener_.port, getRequest("/?code=c&state=T")),
            TarnLoopbackPages::stateMismatchResponse(TarnLanguage::tr));
  EXPECT_EQ(errorOf(wait(running)).message(), "Geri çağrı güvenlik doğrulaması başarısız oldu.");
}

TEST_F(TarnLoopbackHTTPTests, CancellingWakesTheLoopThroughThePipe) {
  // The poll waits up to a minute; only the pipe can end this wait early.
  auto running = serve(300);
  // Gives the loop time to enter its poll; the zero wait that follows shows that it is still
  // running, so it is the cancel that ends it.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(running.wait_for(0s), std::future_status::timeout);
  signal_.cancel();
  ASSERT_EQ(running.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(errorOf(running.get()).kind(), TarnCreditsError::Kind::signInCancelled);
}

TEST_F(TarnLoopbackHTTPTests, ASignalCancelledBeforehandEndsTheLoopAtOnce) {
  signal_.cancel();
  // Cancelling twice is allowed and changes nothing.
  signal_.cancel();
  auto running = serve(300);
  EXPECT_EQ(errorOf(wait(running)).kind(), TarnCreditsError::Kind::signInCancelled);
}

TEST_F(TarnLoopbackHTTPTests, TheDeadlineEndsTheWait) {
  // With no client at all the loop must wake up for its own deadline, not just when a connection
  // arrives.
  auto running = serve(0.3);
  EXPECT_EQ(errorOf(wait(running)).kind(), TarnCreditsError::Kind::signInTimedOut);
  // A timeout of 0 has passed before the first poll; it must end the loop and not be taken as
  // waiting without limit.
  auto already = serve(0);
  EXPECT_EQ(errorOf(wait(already)).kind(), TarnCreditsError::Kind::signInTimedOut);
}

TEST_F(TarnLoopbackHTTPTests, ASlowClientCannotHoldTheServer) {
  // A client that sends one byte of its request line at a time, for longer than the sign-in waits.
  std::atomic<bool> stop{false};
  // Connected before the loop starts, so that the slow client is ahead of the browser in the
  // queue.
  const int slow = test::connectLoopback(listener_.port);
  ASSERT_GE(slow, 0);
  std::thread trickle([&] {
    // Eight seconds outlast the six the loop is given, so a server that waited for this client
    // would time out. The bytes never contain a line end; sending stops early once the server has
    // closed the connection.
    const auto end = std::chrono::steady_clock::now() + 8s;
    while (!stop && std::chrono::steady_clock::now() < end) {
      if (!test::sendAll(slow, "G")) break;
      std::this_thread::sleep_for(50ms);
    }
  });
  TarnLoopbackHTTP::Limits limits;
  limits.requestReadSeconds = 0.5;
  auto running = serve(6, limits);
  std::this_thread::sleep_for(100ms);
  const int browser = test::connectLoopback(listener_.port);
  test::sendAll(browser, getRequest("/?code=c3&state=S"));
  const Outcome outcome = wait(running);
  // The thread is stopped and joined before its socket is closed, as it could otherwise write to a
  // descriptor number that has been reused. It also comes before the ASSERT, because leaving with
  // a joinable thread ends the process.
  stop = true;
  trickle.join();
  ::close(slow);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, "c3");
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  ::close(browser);
}

TEST_F(TarnLoopbackHTTPTests, ARequestLineBeyondTheBufferIsReadFromItsFirst8192Bytes) {
  auto running = serve(20);
  const std::string head = "GET /?state=S&code=";
  const int browser = test::connectLoopback(listener_.port);
  ASSERT_GE(browser, 0);
  // 19 + 9000 = 9019 bytes are sent. A full buffer of 8192 counts as a complete request, so the
  // callback is accepted with 8173 letters of code and does not wait for the read limit.
  test::sendAll(browser, head + std::string(9000, 'k'));  // no line end at all
  const Outcome outcome = wait(running);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, std::string(8192 - head.size(), 'k'));
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  ::close(browser);
}

TEST_F(TarnLoopbackHTTPTests, WritingToAClosedPeerRaisesNoSignal) {
  // A local socket pair knows at once that its peer is closed, so even the first write meets the
  // error; over TCP it might still succeed.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ::close(pair[1]);
  // Without MSG_NOSIGNAL this would end the test process with SIGPIPE.
  TarnLoopbackHTTP::writeRawResponse(pair[0], std::string(100000, 'x'));
  // A second write to the broken connection must also return quietly.
  TarnLoopbackHTTP::writeRawResponse(pair[0], "again");
  ::close(pair[0]);
  SUCCEED();
}

TEST_F(TarnLoopbackHTTPTests, ReadingARequestIsBoundedInTimeAndNeverParsesAHalfLine) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // The parser alone would take "/half" from these bytes, as its own tests show. The reader must
  // not offer them to it, since without a line end the target may have been cut short.
  test::sendAll(pair[1], "GET /half");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TarnLoopbackHTTP::readRequestTarget(pair[0], 0.2), std::nullopt);
  // Far above the 0.2 seconds allowed, so that a busy machine does not fail the test while a read
  // without limit still does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ::close(pair[0]);
  ::close(pair[1]);
  // Both ends of the first pair are closed, so a new one is needed.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  test::sendAll(pair[1], "GET /whole HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(TarnLoopbackHTTP::readRequestTarget(pair[0], 0.2), std::optional<std::string>("/whole"));
  ::close(pair[0]);
  ::close(pair[1]);
}

// Cancels the loop when a test leaves early, so that the loop's thread ends with it.
struct CancelOnExit {
  TarnLoopbackCancelSignal& signal;
  ~CancelOnExit() { signal.cancel(); }
};

// Waits a bounded time for the loop; on failure it cancels the loop so that the test can end.
Outcome waitOrCancel(std::future<Outcome>& running, std::chrono::milliseconds limit, TarnLoopbackCancelSignal& signal,
                     bool& inTime) {
  // Reported through inTime and not as a failure here, so that callers can first stop their
  // threads. After a cancel the outcome is normally signInCancelled.
  inTime = running.wait_for(limit) == std::future_status::ready;
  if (!inTime) signal.cancel();
  // Also covers the time the loop needs to react to the cancel. Only a loop that ignores it for a
  // minute ends the process.
  if (running.wait_for(60s) != std::future_status::ready) std::abort();  // the thread would outlive the sockets
  return running.get();
}

TEST_F(TarnLoopbackHTTPTests, TheCallbackIsAnsweredAtOnceBehindThirtyIdleConnections) {
  auto running = serve(60);
  // Declared after the future, so it is destroyed before it: the loop is cancelled first, and the
  // future's destructor then has little to wait for. The other order would block for up to the
  // loop's 60 seconds.
  const CancelOnExit cancelOnExit{signal_};
  std::vector<int> idle;
  for (int i = 0; i < 30; ++i) {
    // Each connect has its own limit, so a server that stops accepting shows up as a count below
    // 30 and not as a hang.
    const int fd = test::connectLoopback(listener_.port, 3s);
    if (fd >= 0) idle.push_back(fd);
  }
  ASSERT_EQ(idle.size(), 30u);
  // Time for the loop to take in the idle connections before the clock starts.
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  const int browser = test::connectLoopback(listener_.port, 3s);
  ASSERT_GE(browser, 0);
  test::sendAll(browser, getRequest("/?code=c30&state=S"));
  bool inTime = false;
  const Outcome outcome = waitOrCancel(running, 3s, signal_, inTime);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(inTime);
  // Stricter than the 3 seconds of waiting above: the callback must not wait behind the idle
  // connections, not even for one of their time limits.
  EXPECT_LT(took, 1s);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, "c30");
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  // The idle connections were closed when the sign-in's wait ended.
  const auto closing = std::chrono::steady_clock::now();
  // An empty read means that the connection was closed without an answer. The short time shows
  // that the server closed it and that the read did not just reach its own limit.
  EXPECT_EQ(test::readUntilClosed(idle.front(), 2s), "");
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 1s);
  for (const int fd : idle) ::close(fd);
  ::close(browser);
}

TEST_F(TarnLoopbackHTTPTests, IdleConnectionsBeyondTheRoomAreClosedAfterTheirFirstByteTime) {
  TarnLoopbackHTTP::Limits limits;
  // The two idle clients fill the room. The browser's connection is completed by the kernel, which
  // also holds its request, but the loop cannot take it until an idle one is dropped after 0.3
  // seconds.
  limits.maxConnections = 2;
  limits.firstByteSeconds = 0.3;
  auto running = serve(30, limits);
  const CancelOnExit cancelOnExit{signal_};
  const int first = test::connectLoopback(listener_.port);
  const int second = test::connectLoopback(listener_.port);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Lets both idle clients be accepted before the browser connects, so that the room really is
  // full.
  std::this_thread::sleep_for(100ms);
  const int browser = test::connectLoopback(listener_.port);  // waits in the listening queue
  ASSERT_GE(browser, 0);
  test::sendAll(browser, getRequest("/?code=late&state=S"));
  bool inTime = false;
  const Outcome outcome = waitOrCancel(running, 5s, signal_, inTime);
  EXPECT_TRUE(inTime);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, "late");
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  EXPECT_EQ(test::readUntilClosed(first, 2s), "");  // closed without an answer
  for (const int fd : {first, second, browser}) ::close(fd);
}

TEST_F(TarnLoopbackHTTPTests, ABrowserSendingItsCallbackByteByByteSignsIn) {
  // A tenth of a second per byte: the request line alone takes about seven seconds.
  const std::string state(40, 'q');
  // Run with the default limits on purpose: they must leave room for a client this slow as long as
  // it keeps sending.
  auto running = serve(60, {}, state);
  const int browser = test::connectLoopback(listener_.port);
  ASSERT_GE(browser, 0);
  const std::string request = getRequest("/?code=slow&state=" + state);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (const char byte : request) {
      // The loop may return at the line end while headers are still being sent, so the thread also
      // stops on the flag or on a failed send.
      if (stop || !test::sendAll(browser, std::string_view(&byte, 1))) break;
      std::this_thread::sleep_for(100ms);
    }
  });
  bool inTime = false;
  const Outcome outcome = waitOrCancel(running, 20s, signal_, inTime);
  stop = true;
  // Joined before the ASSERT below, which would otherwise leave the function with a joinable
  // thread and end the process.
  trickle.join();
  EXPECT_TRUE(inTime);
  // The text after the macro is evaluated only when the check fails, so errorOf does not close the
  // accepted connection on success.
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome)) << errorOf(outcome).message();
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, "slow");
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  ::close(browser);
}

TEST_F(TarnLoopbackHTTPTests, AHeadWithoutALineEndByItsDeadlineIsClosedUnparsedAndTheWaitGoesOn) {
  TarnLoopbackHTTP::Limits limits;
  limits.requestReadSeconds = 0.5;
  auto running = serve(30, limits);
  const int half = test::connectLoopback(listener_.port);
  ASSERT_GE(half, 0);
  test::sendAll(half, "GET /?code=cut&state=S");  // would be a valid callback if parsed in part
  // Closed without an answer once the half second is over, although the bytes received would pass
  // as a callback.
  EXPECT_EQ(test::readUntilClosed(half, 5s), "");
  // A wait of zero merely asks whether the loop has ended; it must still be running and able to
  // take the complete callback that follows.
  EXPECT_EQ(running.wait_for(0s), std::future_status::timeout);
  const int browser = test::connectLoopback(listener_.port);
  test::sendAll(browser, getRequest("/?code=whole&state=S"));
  const Outcome outcome = wait(running);
  ASSERT_TRUE(std::holds_alternative<TarnLoopbackCallbackHit>(outcome));
  EXPECT_EQ(std::get<TarnLoopbackCallbackHit>(outcome).code, "whole");
  ::close(std::get<TarnLoopbackCallbackHit>(outcome).clientFD);
  ::close(half);
  ::close(browser);
}

}  // namespace
}  // namespace tarn
