/*
 * Checks the call that returns a whole answer: what goes out on the wire, what comes back, and
 * which typed error stands for each failure. Most tests script a local server, send one or more
 * requests and then read the server's record of what it received. That record is also the proof
 * that a refused, redirected or cancelled request sent nothing further. The last test covers the
 * callback that may turn a connection away before the request is written to it.
 */
#include "Platform/Net/CurlHttpTransport.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Net/HttpTransportError.h"
#include "Platform/Net/LoopbackSocketOwner.h"
#include "tests/Support/FakeHttpServer.h"

namespace platform {
namespace {

using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpServer;
using Kind = HttpTransportError::Kind;

// Turns the thrown transport error into its kind so that callers can compare it in one line. When
// send returns normally the test is marked as failed and Kind::failed is returned to satisfy the
// signature; exceptions of other types pass through.
HttpTransportError::Kind failureOf(CurlHttpTransport& transport, const HttpRequest& request) {
  try {
    transport.send(request);
  } catch (const HttpTransportError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no transport error for " << request.url;
  return Kind::failed;
}

TEST(CurlHttpTransportTests, GetReturnsStatusHeadersAndBodyBytesAsReceived) {
  FakeHttpServer server;
  // The explicit length of 7 is needed because the text holds a zero byte, where a plain literal
  // would be cut off. The bytes are also not valid UTF-8, so any conversion on the way would show
  // up in the comparison.
  const std::string bytes("caf\xE9 \x00\xFF", 7);
  server.script("GET", "/v1/me?x=1", {200, bytes, {{"X-Thing", "one"}}});
  CurlHttpTransport transport;
  HttpRequest request;
  request.url = server.baseURL() + "/v1/me?x=1";
  request.headers = {{"Authorization", "Bearer abc"}};
  const HttpResponse response = transport.send(request);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, bytes);
  EXPECT_EQ(response.header("x-thing"), "one");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer abc");
  EXPECT_FALSE(seen[0].header("Content-Type"));
  EXPECT_EQ(seen[0].body, "");
}

TEST(CurlHttpTransportTests, MethodsAndBodiesGoOutAsGiven) {
  FakeHttpServer server;
  const struct {
    const char* method;
    std::optional<std::string> body;
    // A null pointer means the header must be absent, which differs from "0": a POST without a
    // body still announces a length of zero, while a DELETE without one announces nothing. The
    // first row's 11 is the byte count of {"app":"X"}.
    const char* contentLength;
  } rows[] = {
      {"PUT", std::string(R"({"app":"X"})"), "11"},
      {"POST", std::nullopt, "0"},
      {"DELETE", std::nullopt, nullptr},
      {"POST", std::string("a=b"), "3"},
  };
  // One transport serves all rows in turn, so a method, body or header left over from a PUT or
  // POST would show up in the DELETE that follows.
  CurlHttpTransport transport;
  for (const auto& row : rows) {
    server.script(row.method, "/r", {204, "", {}});
    HttpRequest request;
    request.method = row.method;
    request.url = server.baseURL() + "/r";
    request.body = row.body;
    if (row.body) request.headers = {{"Content-Type", "application/json"}};
    EXPECT_EQ(transport.send(request).status, 204) << row.method;
    const auto seen = server.requests().back();
    EXPECT_EQ(seen.method, row.method);
    EXPECT_EQ(seen.body, row.body.value_or(""));
    if (row.contentLength) {
      EXPECT_EQ(seen.header("Content-Length"), row.contentLength) << row.method;
    } else {
      EXPECT_FALSE(seen.header("Content-Length")) << row.method;
    }
    // Only the caller's content type, never libcurl's form default; no 100-continue handshake.
    EXPECT_EQ(seen.header("Content-Type"), row.body ? std::optional<std::string>("application/json") : std::nullopt);
    EXPECT_FALSE(seen.header("Expect"));
  }
}

TEST(CurlHttpTransportTests, RedirectsAreReturnedNotFollowed) {
  FakeHttpServer server;
  server.script("GET", "/a", {302, "", {{"Location", "/b"}}});
  server.script("GET", "/b", {200, "followed", {}});
  CurlHttpTransport transport;
  HttpRequest request;
  request.url = server.baseURL() + "/a";
  const auto response = transport.send(request);
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.header("Location"), "/b");
  // A count of 1 proves that /b was not asked for, even though the server has an answer ready for
  // it.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(CurlHttpTransportTests, RefusesOtherSchemesAndHeadersThatHoldLineBreaks) {
  FakeHttpServer server;
  CurlHttpTransport transport;
  // Besides foreign schemes the list holds text that is no URL and an http URL without a host; all
  // end in the same error kind.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url", "http:///x"}) {
    HttpRequest request;
    request.url = url;
    EXPECT_EQ(failureOf(transport, request), Kind::unsupportedURL) << url;
  }
  const std::pair<std::string, std::string> badHeaders[] = {
      {"Authorization", "Bearer a\r\nX-Evil: 1"},
      {"Authorization", "Bearer a\nb"},
      {"Authorization", std::string("Bearer a\0b", 10)},
      {"Bad\r\nName", "v"},
      {"", "v"},
  };
  for (const auto& header : badHeaders) {
    HttpRequest request;
    request.url = server.baseURL() + "/x";
    request.headers = {header};
    EXPECT_EQ(failureOf(transport, request), Kind::invalidHeader);
  }
  // The bad headers were aimed at this server's own address, so an empty record shows they were
  // refused before a request went out.
  EXPECT_TRUE(server.requests().empty());
}

TEST(CurlHttpTransportTests, FailuresWithoutAnAnswerAreTyped) {
  FakeHttpServer server;
  server.script("GET", "/close", {200, "", {}, std::chrono::milliseconds(0), true});
  server.script("GET", "/slow", {200, "late", {}, std::chrono::milliseconds(1000), false});
  server.script("GET", "/big", {200, std::string(4096, 'x'), {}});
  // The cap of 1024 bytes matters only for /big, whose 4096-byte body exceeds it. The other
  // answers end in different failures first.
  CurlHttpTransport transport(1024);
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/x";
  EXPECT_EQ(failureOf(transport, request), Kind::cannotConnect);
  request.url = server.baseURL() + "/close";
  EXPECT_EQ(failureOf(transport, request), Kind::noResponse);
  request.url = server.baseURL() + "/slow";
  request.timeoutSeconds = 0.3;
  EXPECT_EQ(failureOf(transport, request), Kind::timedOut);
  request.url = server.baseURL() + "/big";
  // The request object is reused, so the 0.3 s limit from the slow case has to be lifted again;
  // otherwise a time-out could hide the size error.
  request.timeoutSeconds = 10;
  EXPECT_EQ(failureOf(transport, request), Kind::responseTooLarge);
}

TEST(CurlHttpTransportTests, ACancelledWholeRequestEndsAtOnce) {
  // A generating server that would answer only after 20 s: the cancel must end the wait, not its time-out.
  FakeHttpServer server;
  server.script("POST", "/slow", {200, "late", {}, std::chrono::milliseconds(20000), false});
  CurlHttpTransport transport;
  HttpRequest request;
  request.method = "POST";
  request.url = server.baseURL() + "/slow";
  request.body = "{}";
  request.timeoutSeconds = 90;
  auto cancellation = std::make_shared<HttpCancellation>();
  // The handle is captured by value, so the thread holds its own share of it.
  std::thread canceller([cancellation] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancellation->cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  // Stays empty if the call returns without throwing, and the comparison with Kind::cancelled then
  // fails.
  std::optional<Kind> failure;
  try {
    transport.sendCancellable(request, cancellation);
  } catch (const HttpTransportError& error) {
    failure = error.kind();
  }
  const auto took = std::chrono::steady_clock::now() - started;
  canceller.join();
  EXPECT_EQ(failure, Kind::cancelled);
  // The cancel comes after about 300 ms, which leaves one second of slack for a busy machine and
  // is still far below the 20 s answer and the 90 s time-out.
  EXPECT_LT(took, std::chrono::milliseconds(1300));

  // A handle cancelled before the call sends nothing.
  const std::size_t sent = server.requests().size();
  EXPECT_THROW(transport.sendCancellable(request, cancellation), HttpTransportError);
  EXPECT_EQ(server.requests().size(), sent);
}

TEST(CurlHttpTransportTests, AConnectionTurnedAwayGetsNoRequest) {
  FakeHttpServer server;
  server.script("GET", "/x", {200, "ok", {}});
  CurlHttpTransport transport;
  HttpRequest request;
  request.url = server.baseURL() + "/x";
  request.headers = {{"Authorization", "Bearer secret"}};
  std::optional<HttpConnectionEnds> seen;
  // The callback sees both ends of the connection once it is made. Returning false must end the
  // call before the Authorization header is sent, which the server's empty record confirms below.
  request.admitConnection = [&](const HttpConnectionEnds& ends) {
    seen = ends;
    return false;
  };
  EXPECT_EQ(failureOf(transport, request), Kind::cannotConnect);
  // Must be an ASSERT, because the lines after it dereference the optional.
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->peerAddress, "127.0.0.1");
  EXPECT_EQ(seen->peerPort, server.port());
  EXPECT_EQ(seen->localAddress, "127.0.0.1");
  EXPECT_GT(seen->localPort, 0);
  EXPECT_TRUE(server.requests().empty());

  // Only the callback changes between the two calls, so the move from cannotConnect to "ok" is due
  // to its answer alone.
  request.admitConnection = [](const HttpConnectionEnds& ends) {
    return LoopbackSocketOwner::peerIsOwnLoopbackSocket(ends);
  };
  EXPECT_EQ(transport.send(request).body, "ok") << "the fake runs as this user";
}

}  // namespace
}  // namespace platform
