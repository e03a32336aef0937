/*
 * Serves scripted HTTP answers from one background thread that accepts a connection, reads a
 * request, answers it and closes. The constructor binds and starts that thread; the destructor
 * raises stopping_ and joins it. Test threads and the server thread share the scripts, the
 * responder and the recorded requests, all under mutex_. Reading a request is a free function, so
 * it also works on a connection accepted elsewhere.
 */
#include "tests/Support/FakeHttpServer.h"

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
// Covers the whole request, head and body together, not each read.
constexpr auto kReadDeadline = std::chrono::seconds(5);

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string trim(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(start, end - start);
}

// Reads more bytes into buffer; false on end, error or deadline.
bool readSome(int fd, std::string& buffer, Clock::time_point deadline) {
  // Each call gets only the time still left, so a client sending byte by byte cannot stretch the
  // deadline. The cast rounds down: under one millisecond counts as none.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
  char chunk[4096];
  const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  // Zero means the peer closed its side, negative an error.
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Codes not listed get a filler word, so 418 is sent as "418 Status" and the status line keeps its
// three parts.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::optional<std::string> FakeHttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return std::nullopt;
}

FakeHttpServer::FakeHttpServer(const std::string& loopbackAddress) : address_(loopbackAddress) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (::inet_pton(AF_INET, loopbackAddress.c_str(), &address.sin_addr) != 1 ||
      (ntohl(address.sin_addr.s_addr) >> 24) != 127)
    throw std::runtime_error("fake server: not an IPv4 loopback address");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("fake server: socket failed");
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
    ::close(listener_);
    // A constructor that throws gets no destructor call, so the socket is closed here first.
    throw std::runtime_error("fake server: bind or listen failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because serve() uses the listener at once.
  thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  // The flag must be set before the join, or serve() would never return; the listener is closed
  // only once no thread polls it.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string FakeHttpServer::baseURL() const { return "http://" + address_ + ":" + std::to_string(port_); }

void FakeHttpServer::script(const std::string& method, const std::string& target, FakeHttpAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[method + " " + target] = std::move(answer);
}

void FakeHttpServer::respond(std::function<FakeHttpAnswer(const FakeHttpRequest&)> responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<FakeHttpRequest> FakeHttpServer::requests() const {
  // The copy is made under the lock, since the server thread may be appending.
  std::lock_guard lock(mutex_);
  return requests_;
}

uint16_t FakeHttpServer::closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

void FakeHttpServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // Waits at most 20 milliseconds at a time so that stopping_ is noticed even when no client
    // connects.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

std::optional<FakeHttpRequest> readFakeHttpRequest(int connection, bool wholeBody) {
  const auto deadline = Clock::now() + kReadDeadline;
  std::string buffer;
  std::size_t headerEnd = std::string::npos;
  // Searches the buffer again after each read, so a blank line split across two reads is still
  // found.
  while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
    if (!readSome(connection, buffer, deadline)) return std::nullopt;

  FakeHttpRequest request;
  const std::string head = buffer.substr(0, headerEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const auto firstSpace = requestLine.find(' ');
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2 characters
  // from 4, "/a".
  const auto secondSpace = requestLine.find(' ', firstSpace + 1);
  request.method = requestLine.substr(0, firstSpace);
  request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    // The head was cut before its final line break, so the last header line ends at npos, which
    // also ends the loop.
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const auto colon = line.find(':');
    // Splits at the first colon only, so "Host: a:80" keeps "a:80" as its value. A line without a
    // colon is skipped.
    if (colon != std::string::npos) request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  std::size_t contentLength = 0;
  if (const auto length = request.header("Content-Length")) contentLength = std::strtoul(length->c_str(), nullptr, 10);
  // Body bytes may have arrived along with the head; the loop reads only what is still missing.
  // Without a Content-Length nothing more is read.
  request.body = buffer.substr(headerEnd + 4);
  while (request.body.size() < contentLength) {
    if (!readSome(connection, request.body, deadline)) {
      if (wholeBody) return std::nullopt;
      break;
    }
  }
  return request;
}

void FakeHttpServer::handle(int connection) {
  // Passing false means a request whose body stops short is still recorded and answered; without a
  // whole head the connection just closes.
  const std::optional<FakeHttpRequest> read = readFakeHttpRequest(connection, false);
  if (!read) return;
  const FakeHttpRequest& request = *read;

  FakeHttpAnswer answer;
  // Applies when neither a script nor the responder answers; a scripted answer brings its own
  // status, 200 by default.
  answer.status = 404;
  {
    std::lock_guard lock(mutex_);
    // Recorded before anything is sent, so a client holding its answer finds its request in
    // requests(). The lock ends before the delay, leaving other threads free to add scripts
    // meanwhile.
    requests_.push_back(request);
    const auto found = answers_.find(request.method + " " + request.target);
    // Copied, not taken out, so one script answers repeated requests; it wins over the responder.
    if (found != answers_.end()) answer = found->second;
    else if (responder_) answer = responder_(request);
  }
  // The delay is served in small steps so that a stopping server never waits it out.
  const auto answerAt = Clock::now() + answer.delay;
  while (Clock::now() < answerAt && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (answer.closeWithoutAnswer || stopping_) return;

  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
  for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
  std::size_t sent = 0;
  while (sent < out.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
    // up into an error return instead of a SIGPIPE that could end the test process.
    const ssize_t n = ::send(connection, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace strevio::test
