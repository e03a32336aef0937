/*
 * Exercises a loopback listener and the helpers that read, answer and close its connections, using
 * real sockets in a single thread. A listener is bound to a port picked by the system, a client
 * connects, and the wait calls report whether a connection, readable bytes, a wake-up or a
 * time-out ended the wait. Socket pairs stand in for connections where no listener is needed. The
 * tests own the descriptors and close them by hand.
 */
#include "Platform/Net/LoopbackHttpListener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "Platform/Net/LoopbackHttpConnection.h"
#include "Platform/Net/LoopbackWakePipe.h"

namespace {

using platform::LoopbackHttpConnection;
using platform::LoopbackHttpListener;
using Outcome = LoopbackHttpListener::WaitOutcome;

// Returns a connected descriptor that the caller must close, or -1 after closing its own. The
// kernel completes the handshake for a listening socket by itself, so this returns before anyone
// accepts, and one thread can play both sides.
int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(LoopbackHttpListenerTests, AcceptsOnLoopbackReadsTheHeadAndAnswers) {
  const auto bound = LoopbackHttpListener::bindEphemeral(nullptr);
  ASSERT_GE(bound.fd, 0);
  ASSERT_NE(bound.port, 0);
  const int client = connectTo(bound.port);
  ASSERT_GE(client, 0);
  const std::string request = "GET /x HTTP/1.1\r\n\r\nextra";
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));

  const auto wait = LoopbackHttpListener::waitForConnection(bound.fd, -1, 5);
  ASSERT_EQ(wait.outcome, Outcome::accepted);
  // The flag is false and the wake descriptor is -1, so only the accepted connection is watched.
  // The client has already sent its request, so the wait need not last the full 5 seconds.
  const auto activity = LoopbackHttpListener::waitForActivity(bound.fd, false, -1, {wait.acceptedFD}, 5);
  EXPECT_EQ(activity.readable, std::vector<int>{wait.acceptedFD});
  std::string head;
  // The limit of 8 cuts the longer request after "GET /x H"; the rest is left unread.
  EXPECT_TRUE(LoopbackHttpConnection::readAvailable(wait.acceptedFD, head, 8));
  EXPECT_EQ(head, "GET /x H");  // never more than asked
  LoopbackHttpConnection::writeAll(wait.acceptedFD, "ok");
  LoopbackHttpConnection::closeAfterAnswer(wait.acceptedFD);
  char reply[8] = {};
  EXPECT_EQ(::recv(client, reply, sizeof reply, 0), 2);
  EXPECT_EQ(std::string(reply, 2), "ok");
  ::close(client);
  LoopbackHttpListener::close(bound.fd);
}

TEST(LoopbackHttpListenerTests, AWakeUpEndsTheWaitAndAQuietListenerTimesOut) {
  const auto bound = LoopbackHttpListener::bindEphemeral(nullptr);
  ASSERT_GE(bound.fd, 0);
  platform::LoopbackWakePipe pipe;
  EXPECT_EQ(LoopbackHttpListener::waitForConnection(bound.fd, pipe.readFD(), 0.05).outcome, Outcome::timedOut);
  // Two wakes before a single wait must count as one wake-up and not block the caller.
  pipe.wake();
  pipe.wake();
  EXPECT_TRUE(pipe.isWoken());
  EXPECT_EQ(LoopbackHttpListener::waitForConnection(bound.fd, pipe.readFD(), 5).outcome, Outcome::woken);
  pipe.close();
  EXPECT_EQ(pipe.readFD(), -1);
  // Closing the pipe drops its descriptor but not the fact that it was woken, so a late check
  // still sees the wake-up.
  EXPECT_TRUE(pipe.isWoken());
  LoopbackHttpListener::close(bound.fd);
}

TEST(LoopbackHttpListenerTests, ReadingTakesWhatArrivedWithoutWaitingAndSeesTheClose) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::string buffer;
  // True means the peer is still connected, not that bytes arrived, so callers must look at the
  // buffer to tell.
  EXPECT_TRUE(LoopbackHttpConnection::readAvailable(pair[0], buffer, 100));  // nothing yet: no wait
  EXPECT_EQ(buffer, "");
  const std::string bytes = "abc\n";
  ASSERT_EQ(::send(pair[1], bytes.data(), bytes.size(), MSG_NOSIGNAL), 4);
  EXPECT_TRUE(LoopbackHttpConnection::readAvailable(pair[0], buffer, 100));
  EXPECT_EQ(buffer, "abc\n");
  ::close(pair[1]);
  // False reports the close by the peer. Bytes gathered earlier stay in the buffer, so a complete
  // request can still be used.
  EXPECT_FALSE(LoopbackHttpConnection::readAvailable(pair[0], buffer, 100));
  EXPECT_EQ(buffer, "abc\n");
  ::close(pair[0]);
}

TEST(LoopbackHttpListenerTests, ActivityNamesTheConnectionsWithBytesAndLeavesTheListenerAloneWhenAsked) {
  const auto bound = LoopbackHttpListener::bindEphemeral(nullptr);
  ASSERT_GE(bound.fd, 0);
  int quiet[2];
  int talking[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, quiet), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, talking), 0);
  const int client = connectTo(bound.port);
  ASSERT_GE(client, 0);
  // A connection is waiting, but the listener is not asked about: nothing to report.
  EXPECT_EQ(LoopbackHttpListener::waitForActivity(bound.fd, false, -1, {quiet[0], talking[0]}, 0.05).outcome,
            Outcome::timedOut);
  ASSERT_EQ(::send(talking[1], "x", 1, MSG_NOSIGNAL), 1);
  // Now the listener is watched too, and one wait reports both the waiting connection and the one
  // readable pair. It accepts nothing itself: the outcome is idle, and taking the connection is
  // left to acceptWaiting.
  const auto activity = LoopbackHttpListener::waitForActivity(bound.fd, true, -1, {quiet[0], talking[0]}, 5);
  EXPECT_EQ(activity.outcome, Outcome::idle);
  EXPECT_TRUE(activity.connectionWaiting);
  EXPECT_EQ(activity.readable, std::vector<int>{talking[0]});
  const auto accepted = LoopbackHttpListener::acceptWaiting(bound.fd);
  EXPECT_EQ(accepted.outcome, Outcome::accepted);
  // Only one client connected, so the queue is empty after the first accept.
  EXPECT_EQ(LoopbackHttpListener::acceptWaiting(bound.fd).outcome, Outcome::idle);  // never blocks
  for (const int fd : {quiet[0], quiet[1], talking[0], talking[1], client, accepted.acceptedFD}) ::close(fd);
  LoopbackHttpListener::close(bound.fd);
}

}  // namespace
