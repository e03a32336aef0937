#pragma once
// A scripted chat server on 127.0.0.1 (ephemeral port) that writes its answers piece by piece, with
// pauses between the pieces, and can hold the connection open afterwards to see whether the client
// closes it. One connection at a time; every request is recorded; every wait has a deadline.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/Support/FakeHttpServer.h"

namespace strevio::test {

struct FakeChatStreamAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // Written one after the other, each after its pause; the body ends when the connection closes.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces;
  // After the last piece, keep the connection open until the client closes it (or the deadline).
  bool holdOpen = false;
};

class FakeChatStreamServer {
 public:
  FakeChatStreamServer();
  ~FakeChatStreamServer();
  FakeChatStreamServer(const FakeChatStreamServer&) = delete;
  FakeChatStreamServer& operator=(const FakeChatStreamServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string baseURL() const;
  // The answer to every request from now on.
  void script(FakeChatStreamAnswer answer);
  std::vector<FakeHttpRequest> requests() const;
  // Connections whose client closed the connection while it was held open.
  int closedByClient() const { return closedByClient_.load(); }
  // Set once the server has written every piece of an answer.
  int answersWritten() const { return answersWritten_.load(); }

 private:
  void serve();
  void handle(int connection);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> closedByClient_{0};
  std::atomic<int> answersWritten_{0};
  mutable std::mutex mutex_;
  FakeChatStreamAnswer answer_;
  std::vector<FakeHttpRequest> requests_;
  std::thread thread_;
};

}  // namespace strevio::test
