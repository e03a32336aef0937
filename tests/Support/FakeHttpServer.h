#pragma once
// A scripted HTTP server on 127.0.0.1 (or another loopback address) with an ephemeral port, for tests
// of HTTP clients. It answers one connection at a time (Connection: close), records every request, and
// stops by itself when destroyed. Every read and wait is bounded by a deadline.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace strevio::test {

struct FakeHttpRequest {
  std::string method;
  std::string target;  // the path with its query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (ASCII letter case ignored).
  std::optional<std::string> header(const std::string& name) const;
};

struct FakeHttpAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // waited before answering
  bool closeWithoutAnswer = false;
};

// Reads one request from a connection within five seconds: the head, then as much of the body as its
// Content-Length names. nullopt when no whole head arrives, or (with wholeBody) the body stops short.
std::optional<FakeHttpRequest> readFakeHttpRequest(int connection, bool wholeBody);

class FakeHttpServer {
 public:
  FakeHttpServer() : FakeHttpServer("127.0.0.1") {}
  // Listens on that IPv4 address, one of 127/8.
  explicit FakeHttpServer(const std::string& loopbackAddress);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://<address>:<port>"
  std::string baseURL() const;

  // The answer to "<METHOD> <target>" (the target as sent, query included). Unscripted requests get 404.
  void script(const std::string& method, const std::string& target, FakeHttpAnswer answer);
  std::vector<FakeHttpRequest> requests() const;
  // Answers computed from the request (a fake peer with state of its own); called on the server's
  // thread, under its lock (so it must not call the server), for requests that no script matches.
  void respond(std::function<FakeHttpAnswer(const FakeHttpRequest&)> responder);

  // A port on 127.0.0.1 that nothing listens on (bound and closed at once).
  static uint16_t closedPort();

 private:
  void serve();
  void handle(int connection);

  std::string address_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, FakeHttpAnswer> answers_;
  std::function<FakeHttpAnswer(const FakeHttpRequest&)> responder_;
  std::vector<FakeHttpRequest> requests_;
  std::thread thread_;
};

}  // namespace strevio::test
