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
constexpr auto kReadDeadline = std::chrono::seconds(5);
constexpr auto kHoldDeadline = std::chrono::seconds(10);

std::string trim(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(start, end - start);
}

bool readSome(int fd, std::string& buffer, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
  char chunk[4096];
  const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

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
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeChatStreamServer::~FakeChatStreamServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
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
  const auto deadline = Clock::now() + kReadDeadline;
  std::string buffer;
  std::size_t headEnd = std::string::npos;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
    if (!readSome(connection, buffer, deadline)) return;

  FakeHttpRequest request;
  const std::string head = buffer.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const auto firstSpace = requestLine.find(' ');
  const auto secondSpace = requestLine.find(' ', firstSpace + 1);
  request.method = requestLine.substr(0, firstSpace);
  request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  std::size_t contentLength = 0;
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = trim(line.substr(0, colon));
    const std::string value = trim(line.substr(colon + 1));
    request.headers.emplace_back(name, value);
    std::string lowered = name;
    for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lowered == "content-length")
      contentLength = static_cast<std::size_t>(std::strtoull(value.c_str(), nullptr, 10));
  }
  request.body = buffer.substr(headEnd + 4);
  while (request.body.size() < contentLength)
    if (!readSome(connection, request.body, deadline)) return;

  FakeChatStreamAnswer answer;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    answer = answer_;
  }
  std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " Status\r\n";
  for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
  response += "Connection: close\r\n\r\n";
  if (!writeAll(connection, response)) return;
  for (const auto& [pause, bytes] : answer.pieces) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    if (!writeAll(connection, bytes)) {
      closedByClient_++;
      return;
    }
  }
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
    if (n <= 0) {
      closedByClient_++;
      return;
    }
  }
}

}  // namespace strevio::test
