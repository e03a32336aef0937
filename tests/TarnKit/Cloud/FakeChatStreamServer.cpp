/*
 * One background thread accepts connections and answers each to its end before taking the next.
 * For every request it records what was read, copies the current script under the mutex, then
 * writes the head and the pieces without holding the lock. The test thread meanwhile changes the
 * script, reads the requests and watches the atomic counters. Shutdown depends on the thread
 * polling with short timeouts and rechecking stopping_.
 */
#include "tests/TarnKit/Cloud/FakeChatStreamServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace strevio::test {

namespace {

using Clock = std::chrono::steady_clock;
// Bounds a held connection, so a client that never closes cannot block the server thread for good.
constexpr auto kHoldDeadline = std::chrono::seconds(10);

// send may take part of the bytes, so it loops from where it stopped. MSG_NOSIGNAL turns a closed
// peer into a false result instead of a SIGPIPE that would end the test process.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FakeChatStreamServer::FakeChatStreamServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("fake chat server: socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
    ::close(listener_);
    throw std::runtime_error("fake chat server: bind or listen failed");
  }
  // The port was bound as 0, so the kernel chose one; it has to be read back for baseURL().
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last: the socket already listens, so a client may connect as soon as the constructor
  // returns.
  thread_ = std::thread([this] { serve(); });
}

FakeChatStreamServer::~FakeChatStreamServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // Waits out an answer in progress, including its pauses. The listener is closed after the join
  // so that serve() never polls a descriptor number that has been reused.
  thread_.join();
  ::close(listener_);
}

std::string FakeChatStreamServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeChatStreamServer::script(FakeChatStreamAnswer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<FakeHttpRequest> FakeChatStreamServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeChatStreamServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

void FakeChatStreamServer::handle(int connection) {
  const std::optional<FakeHttpRequest> read = readFakeHttpRequest(connection, true);
  if (!read) return;
  const FakeHttpRequest& request = *read;

  FakeChatStreamAnswer answer;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // A copy, so script() can replace the answer while this one is still being written.
    answer = answer_;
  }
  std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " Status\r\n";
  for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
  response += "Connection: close\r\n\r\n";
  if (!writeAll(connection, response)) return;
  for (const auto& [pause, bytes] : answer.pieces) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    if (!writeAll(connection, bytes)) {
      // A client that leaves between pieces counts too. The first write after its close may still
      // succeed, so this can show one piece late.
      closedByClient_++;
      return;
    }
  }
  // Raised before the hold, so a test can wait for the full answer and then check whether the
  // client closes.
  answersWritten_++;
  if (!answer.holdOpen) return;
  // The client closes its end: the socket reads as ended (or reset).
  const auto holdUntil = Clock::now() + kHoldDeadline;
  std::string ignored;
  while (Clock::now() < holdUntil && !stopping_) {
    pollfd p{connection, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char chunk[256];
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    // Zero is an orderly close and a negative value a reset. Bytes that do arrive are dropped, and
    // running into the deadline leaves the counter alone.
    if (n <= 0) {
      closedByClient_++;
      return;
    }
  }
}

}  // namespace strevio::test
