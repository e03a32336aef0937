/*
 * Runs the streaming call of the transport against a local scripted server and checks the order
 * and the end of a transfer. The receiver gets the head first and then the body in pieces, and
 * either callback may end the transfer by returning false or by throwing. A shared cancellation
 * handle can end it from another thread, or before it starts. Stops and cancels come back as
 * return values, while network failures are thrown as typed errors.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Net/CurlHttpTransport.h"
#include "Platform/Net/HttpTransportError.h"
#include "tests/Support/FakeHttpServer.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using strevio::test::FakeHttpServer;

TEST(CurlHttpTransportStreamingTests, TheHeadComesBeforeTheBodyPiecesAndLargeBodiesAreNotCapped) {
  FakeHttpServer server;
  // 64 KiB is 64 times the 1024-byte cap given to the transport below, so a stream that obeyed the
  // cap could not deliver it whole.
  const std::string body(64 * 1024, 'b');
  server.script("POST", "/s", {201, body, {{"X-Balance", "4"}}});
  CurlHttpTransport transport(1024);  // the cap of whole answers does not apply to streams
  std::vector<std::string> events;
  std::string received;
  HttpStreamReceiver receiver;
  receiver.onResponse = [&](const HttpResponse& head) {
    events.push_back("head " + std::to_string(head.status) + " " + head.header("x-balance").value_or("-"));
    EXPECT_TRUE(head.body.empty());
    return true;
  };
  receiver.onBodyChunk = [&](std::string_view chunk) {
    // Consecutive pieces are folded into one entry, because how many there are depends on how the
    // bytes arrive. Reading back() relies on the head callback having added an entry first.
    if (events.back() != "body") events.push_back("body");
    received.append(chunk);
    return true;
  };
  HttpRequest request;
  request.method = "POST";
  request.url = server.baseURL() + "/s";
  request.body = "{}";
  EXPECT_EQ(transport.stream(request, receiver, std::make_shared<HttpCancellation>()), HttpStreamEnd::completed);
  EXPECT_EQ(events, (std::vector<std::string>{"head 201 4", "body"}));
  EXPECT_EQ(received, body);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body, "{}");
}

TEST(CurlHttpTransportStreamingTests, AReceiverStopIsNoErrorAndACancelledHandleSendsNothing) {
  FakeHttpServer server;
  // The body is large enough to arrive in several pieces, so a stop that was ignored would push
  // the count above 1.
  server.script("GET", "/s", {200, std::string(200000, 'x'), {}});
  server.script("GET", "/empty", {204, "", {}});
  CurlHttpTransport transport;
  HttpRequest request;
  request.url = server.baseURL() + "/s";
  std::size_t pieces = 0;
  HttpStreamReceiver stopAtFirstPiece{[](const HttpResponse&) { return true; }, [&](std::string_view) {
                                        ++pieces;
                                        return false;
                                      }};
  EXPECT_EQ(transport.stream(request, stopAtFirstPiece, nullptr), HttpStreamEnd::stoppedByReceiver);
  EXPECT_EQ(pieces, 1u);
  HttpStreamReceiver stopAtHead{[](const HttpResponse&) { return false; }, [&](std::string_view) {
                                  ADD_FAILURE() << "a body piece after the stop";
                                  return true;
                                }};
  EXPECT_EQ(transport.stream(request, stopAtHead, nullptr), HttpStreamEnd::stoppedByReceiver);
  // An answer without a body still has its head delivered.
  long status = 0;
  HttpStreamReceiver headOnly{[&](const HttpResponse& head) {
                                status = head.status;
                                return true;
                              },
                              nullptr};
  request.url = server.baseURL() + "/empty";
  EXPECT_EQ(transport.stream(request, headOnly, nullptr), HttpStreamEnd::completed);
  EXPECT_EQ(status, 204);
  // Earlier calls have already reached the server, so the cancelled call is judged by an unchanged
  // count and not by an empty list.
  const std::size_t sentBefore = server.requests().size();
  auto cancelled = std::make_shared<HttpCancellation>();
  cancelled->cancel();
  EXPECT_EQ(transport.stream(request, headOnly, cancelled), HttpStreamEnd::cancelled);
  EXPECT_EQ(server.requests().size(), sentBefore);
}

TEST(CurlHttpTransportStreamingTests, AReceiverExceptionComesOutOfTheCallAfterTheTransferIsClosed) {
  FakeHttpServer server;
  server.script("GET", "/s", {200, "body", {}});
  CurlHttpTransport transport;
  HttpRequest request;
  request.url = server.baseURL() + "/s";
  // Each receiver leaves its other callback empty, so the loop also shows that a missing head
  // callback does not keep the body from being delivered.
  HttpStreamReceiver throwingHead{[](const HttpResponse&) -> bool { throw std::runtime_error("head"); }, nullptr};
  HttpStreamReceiver throwingBody{nullptr, [](std::string_view) -> bool { throw std::runtime_error("body"); }};
  for (const auto* receiver : {&throwingHead, &throwingBody}) {
    try {
      transport.stream(request, *receiver, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      // The message tells which callback threw: the original exception has to arrive, not one
      // wrapped in a transport error.
      EXPECT_EQ(std::string(error.what()), receiver == &throwingHead ? "head" : "body");
    }
  }
}

TEST(CurlHttpTransportStreamingTests, CancellingWakesATransferThatWaitsForBytes) {
  FakeHttpServer server;
  // The answer is held back for 1500 ms and the cancel comes after about 100 ms. The 1000 ms limit
  // at the end lies between the two, so a transfer that noticed the cancel only when bytes arrived
  // would fail.
  server.script("GET", "/slow", {200, "late", {}, 1500ms, false});
  CurlHttpTransport transport;
  HttpRequest request;
  request.url = server.baseURL() + "/slow";
  auto cancellation = std::make_shared<HttpCancellation>();
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    cancellation->cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  const HttpStreamEnd end = transport.stream(request, {nullptr, nullptr}, cancellation);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // The thread must be joined before it goes out of scope, since destroying a joinable std::thread
  // ends the program. It also uses the local cancellation handle by reference.
  canceller.join();
  EXPECT_EQ(end, HttpStreamEnd::cancelled);
  // Woken at the cancel, not at the server's answer later.
  EXPECT_LT(elapsed, 1000ms);
}

TEST(CurlHttpTransportStreamingTests, FailuresReadAsThePlatformDescriptionsWithTheDetailAfter) {
  FakeHttpServer server;
  server.script("GET", "/slow", {200, "late", {}, 1200ms, false});
  server.script("GET", "/close", {200, "", {}, 0ms, true});
  CurlHttpTransport transport;
  // Each row pairs a way to fail with the error kind and the start of its message. The slow row
  // allows 1 s against an answer delayed by 1200 ms, so the time-out comes first; the other two
  // allow 10 s and must fail for their own reason.
  const struct {
    std::string url;
    double timeout;
    HttpTransportError::Kind kind;
    std::string start;
  } rows[] = {
      {"http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/x", 10,
       HttpTransportError::Kind::cannotConnect, "Could not connect to the server. ("},
      {server.baseURL() + "/slow", 1, HttpTransportError::Kind::timedOut, "The request timed out. ("},
      {server.baseURL() + "/close", 10, HttpTransportError::Kind::noResponse, "The network connection was lost. ("},
  };
  for (const auto& row : rows) {
    HttpRequest request;
    request.url = row.url;
    request.timeoutSeconds = row.timeout;
    // Each failure is produced through both stream and send, so the two calls must agree on kind
    // and wording.
    for (bool streamed : {false, true}) {
      try {
        if (streamed) transport.stream(request, {nullptr, nullptr}, nullptr);
        else transport.send(request);
        ADD_FAILURE() << "no error for " << row.url;
      } catch (const HttpTransportError& error) {
        EXPECT_EQ(error.kind(), row.kind) << row.url;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        // The text in brackets after it is left open apart from its closing bracket.
        EXPECT_EQ(std::string(error.what()).rfind(row.start, 0), 0u) << error.what();
        EXPECT_EQ(std::string(error.what()).back(), ')') << error.what();
      }
    }
  }
}

}  // namespace
}  // namespace platform
