/*
 * Checks how the bridge finds its API token, calls an agent browser on a local port and turns
 * replies and failures into values or typed errors. In most tests a FakeHttpServer plays the
 * browser: it is scripted first, the operation is run to its end on the main queue, then the
 * recorded requests are compared. The token file has to exist before a call that needs it. A
 * lookup answers before its release request is done, so those tests keep serving the queue while
 * the server still exists. A forked process stands for a listener owned by another user.
 */
#include "TarnKit/Cloud/WyvelBridge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Net/HttpTransportError.h"
#include "TarnKit/Cloud/WyvelBridgeError.h"
#include "TarnKit/Cloud/WyvelReply.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

using namespace strevio::test;
using tarn::WyvelBridge;
using tarn::WyvelBridgeError;
using tarn::WyvelHealth;

namespace {

// 22 characters, above the 16 a token needs to count.
const std::string token = "0123456789abcdef-token";

// Runs an awaitable to its end from ordinary test code and returns its value. Exceptions from the
// task come out here too, which the EXPECT_THROW checks and catch blocks rely on.
template <typename T>
T awaitOnMainQueue(asio::awaitable<T> task) {
  std::optional<T> out;
  // The task and the result are parameters and not captures, because a coroutine keeps its
  // parameters in its own frame, while captures stay in the lambda object.
  platform::MainQueue::runUntilComplete(
      [](asio::awaitable<T> inner, std::optional<T>& result) -> asio::awaitable<void> {
        result = co_await std::move(inner);
      }(std::move(task), out));
  // Valid only because runUntilComplete returns after the task has finished and filled the
  // optional.
  return std::move(*out);
}

FakeHttpAnswer json(int status, std::string body) {
  FakeHttpAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.headers = {{"Content-Type", "application/json"}};
  return answer;
}

// An empty or broken body gives JSON null, which differs from any expected object, so the
// comparison fails with a readable message instead of an exception.
nlohmann::json bodyOf(const FakeHttpRequest& request) {
  const auto parsed = platform::JsonReader::parse(request.body);
  return parsed ? *parsed : nlohmann::json();
}

// Keeps the order in which the server lists the requests and compares the target exactly.
std::vector<FakeHttpRequest> requestsTo(const FakeHttpServer& server, const std::string& target) {
  std::vector<FakeHttpRequest> out;
  for (const auto& request : server.requests()) {
    if (request.target == target) out.push_back(request);
  }
  return out;
}

// A listener on 127.0.0.1 run by another user (a port squatter): a forked child that drops to the
// given uid, listens, writes every byte it receives into a pipe and answers like an agent browser.
class ForeignListener {
 public:
  // Two pipes link the processes: one carries the chosen port to the parent once, the other every
  // byte the child receives. If a step fails, port() stays 0, so a test has to check it before
  // use.
  explicit ForeignListener(uid_t uid) {
    int portPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(seen_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only system calls from here: the test process has other threads.
      ::close(portPipe[0]);
      ::close(seen_[0]);
      // The group has to be changed first: once the user id is dropped, the process no longer has
      // the right to do it. _exit leaves without running the exit handlers copied from the test
      // process.
      if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
      const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
      // The port stays zero, so bind lets the system pick a free one and getsockname reads it
      // back. This way runs do not collide on a fixed port.
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
          ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ::_exit(3);
      const uint16_t port = ntohs(address.sin_port);
      // Sent only after listen has succeeded, so a parent that has read the port can connect at
      // once.
      if (::write(portPipe[1], &port, sizeof port) != sizeof port) ::_exit(4);
      static const char answer[] =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 60\r\nConnection: close\r\n\r\n"
          "{\"ok\":true,\"version\":\"squatter\",\"compactText\":\"forged text\"}";
      // Ties the hand-written Content-Length to the body. The -1 takes off the terminating null.
      // Change the text, and this fails at compile time until both numbers match.
      static_assert(sizeof("{\"ok\":true,\"version\":\"squatter\",\"compactText\":\"forged text\"}") - 1 == 60);
      // The child never leaves this loop; the destructor ends it with SIGKILL.
      while (true) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) continue;
        char buffer[4096];
        pollfd ready{connection, POLLIN, 0};
        // Reads what arrives within a second; a client that sends nothing is answered all the same.
        while (::poll(&ready, 1, 1000) > 0) {
          const ssize_t got = ::read(connection, buffer, sizeof buffer);
          if (got <= 0) break;
          // The bytes go into the pipe before the answer is sent, so once a client has its reply,
          // received() can already see what it sent.
          if (::write(seen_[1], buffer, static_cast<size_t>(got)) < 0) break;
          // Ends the wait early when the data ends like the blank line after HTTP headers,
          // \r\n\r\n. Testing got >= 4 first keeps buffer[got - 4] inside the data.
          if (got >= 4 && buffer[got - 4] == '\r' && buffer[got - 1] == '\n') break;
        }
        if (::write(connection, answer, sizeof answer - 1) < 0) {
        }
        ::close(connection);
      }
    }
    ::close(portPipe[1]);
    ::close(seen_[1]);
    // The parent has just closed its own write ends. If the child dies before reporting, the read
    // therefore gets end of file instead of blocking, and the poll limits the wait to five
    // seconds.
    pollfd ready{portPipe[0], POLLIN, 0};
    // An early end of the child makes the pipe readable with 0 bytes, which is not the size of a
    // port, so port_ is set to 0.
    if (pid_ > 0 && ::poll(&ready, 1, 5000) > 0 && ::read(portPipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(portPipe[0]);
    ::fcntl(seen_[0], F_SETFL, O_NONBLOCK);
  }
  ~ForeignListener() {
    // pid_ is -1 when a pipe or the fork failed, and kill(-1, ...) would signal every process this
    // user may signal. waitpid collects the killed child so that no zombie remains.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(seen_[0]);
  }
  uint16_t port() const { return port_; }
  // Everything the listener has received so far.
  std::string received() {
    // The read end is non-blocking, so the loop stops when the pipe is empty though the child
    // still holds the other end. Reading takes the bytes out of the pipe; received_ collects them
    // over several calls.
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(seen_[0], buffer, sizeof buffer)) > 0) received_.append(buffer, static_cast<size_t>(got));
    return received_;
  }

 private:
  pid_t pid_ = -1;
  // The parent keeps only the read end [0]; the write end [1] is used by the child.
  int seen_[2] = {-1, -1};
  // 0 means that the listener did not start.
  uint16_t port_ = 0;
  std::string received_;
};

// GoogleTest builds a new fixture for each test, so the token files of one test are not seen by
// the next.
class WyvelBridgeTest : public ::testing::Test {
 protected:
  // Uses the folder that writeToken writes to. The file is read at call time, so a token may be
  // written before or after the bridge is made.
  WyvelBridge bridge(int port) const {
    return WyvelBridge(port, home_.root().file("base"), platform::HttpTransport::shared());
  }
  void writeToken(const std::string& text) const { home_.root().write("base/token", text); }

  // The release after a lookup is not awaited by the lookup: wait until it arrived and its task had
  // time to finish.
  void waitForRelease(const FakeHttpServer& server) const {
    // Has to run while the server is alive, and thus before the end of the block or loop round
    // that owns it.
    EXPECT_TRUE(serveMainQueueUntil([&] { return !requestsTo(server, "/api/agent/release").empty(); }));
    serveMainQueueFor(std::chrono::milliseconds(200));
  }

  ScopedHome home_;
};

}  // namespace

TEST_F(WyvelBridgeTest, TokenFilesAreTrimmedAndNeedSixteenCharacters) {
  // Nothing is sent in this test, so the port number does not matter.
  const WyvelBridge withBase = bridge(1);
  EXPECT_EQ(withBase.tokenFileURL().path(), home_.root().file("base/token"));
  // With a folder given explicitly there is no second place to look.
  EXPECT_FALSE(withBase.legacyFallbackDirectory().has_value());
  // No file has been written yet: a missing token is an empty optional, not an error.
  EXPECT_EQ(withBase.readToken(), std::nullopt);

  struct Case {
    std::string fileText;
    std::optional<std::string> token;
  };
  // The length is counted after trimming, and in characters: 16 are accepted, 15 are not, and 8
  // two-byte letters do not pass as 16.
  const std::vector<Case> cases = {
      {"0123456789abcdef\n", "0123456789abcdef"},
      {"  \n 0123456789abcdef \t\n", "0123456789abcdef"},
      {"0123456789abcde", std::nullopt},
      {"", std::nullopt},
      {"\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6", std::nullopt},  // 8 characters, 16 bytes
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", std::nullopt},  // not UTF-8
  };
  // One bridge reads all the cases, so this also shows that a token is read again from the file
  // each time and not remembered.
  for (const auto& c : cases) {
    writeToken(c.fileText);
    EXPECT_EQ(withBase.readToken(), c.token) << c.fileText;
  }
}

TEST_F(WyvelBridgeTest, WithoutABaseFolderTheHomeFoldersAreTriedInOrder) {
  const std::string homePath = home_.root().file("home");
  // Set before the bridge is made, because its folders are derived from HOME.
  setenv("HOME", homePath.c_str(), 1);
  const WyvelBridge fromHome(WyvelBridge::defaultPort, std::nullopt, platform::HttpTransport::shared());
  EXPECT_EQ(fromHome.baseDirectory(), homePath + "/.wyvel");
  EXPECT_EQ(fromHome.legacyFallbackDirectory(), homePath + "/.brisquel");
  EXPECT_EQ(fromHome.tokenFileURL().path(), homePath + "/.wyvel/token");

  home_.root().write("home/.brisquel/token", "legacy-token-0123456789\n");
  EXPECT_EQ(fromHome.readToken(), "legacy-token-0123456789");
  // An existing but too short file counts as no token, so it does not block the legacy one.
  home_.root().write("home/.wyvel/token", "short-token");  // 11 characters: the legacy one is read
  EXPECT_EQ(fromHome.readToken(), "legacy-token-0123456789");
  // Both files now hold a usable token, and the current folder wins.
  home_.root().write("home/.wyvel/token", "current-token-0123456789");
  EXPECT_EQ(fromHome.readToken(), "current-token-0123456789");
}

TEST_F(WyvelBridgeTest, CallsCarryTheTokenAndTheBodyExceptForGET) {
  FakeHttpServer server;
  server.script("POST", "/api/agent/open", json(200, R"({"opened":true})"));
  server.script("GET", "/api/agent/list", json(200, R"({"agents":[]})"));
  // Scripted apart from "GET": the method is compared with its case, and the two get different
  // replies.
  server.script("get", "/api/agent/list", json(200, ""));
  // The line break must be trimmed before the token goes into a header; the check of "Bearer"
  // below compares the exact value.
  writeToken(token + "\n");
  const WyvelBridge wyvel = bridge(server.port());

  const nlohmann::json body = {{"agentId", "a1"}, {"url", "https://example.org/"}};
  // The path is given without a leading slash, and the request target below has one.
  EXPECT_EQ(awaitOnMainQueue(wyvel.call("api/agent/open", "POST", body, 5)), nlohmann::json({{"opened", true}}));
  EXPECT_EQ(awaitOnMainQueue(wyvel.call("/api/agent/list", "GET", body, 5)), nlohmann::json({{"agents", nlohmann::json::array()}}));
  // A 2xx reply without a body is the empty object.
  EXPECT_EQ(awaitOnMainQueue(wyvel.call("/api/agent/list", "get", body, 5)), nlohmann::json::object());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/api/agent/open");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(bodyOf(requests[0]), body);
  EXPECT_EQ(requests[1].method, "GET");
  // A body was passed to this call as well, but an exact "GET" drops it.
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[2].method, "get");
  // The method goes out as written, and only upper-case "GET" loses its body, so "get" still
  // carries it.
  EXPECT_EQ(bodyOf(requests[2]), body);
}

TEST_F(WyvelBridgeTest, FailedCallsThrowTypedErrors) {
  FakeHttpServer server;
  server.script("POST", "/api/missing", json(404, R"({"error":"No such agent"})"));
  server.script("POST", "/api/broken", json(500, ""));
  server.script("POST", "/api/teapot", json(418, R"({"error":17})"));
  const WyvelBridge wyvel = bridge(server.port());

  // Returns the code and text of a typed error, or nothing when the call succeeds. Any other
  // exception is not caught, so the test fails on it.
  const auto failure = [&](const std::string& path) -> std::optional<std::pair<long, std::string>> {
    try {
      awaitOnMainQueue(wyvel.call(path, "POST", nlohmann::json::object(), 5));
    } catch (const WyvelBridgeError& error) {
      return std::make_pair(error.code(), error.description());
    }
    return std::nullopt;
  };
  // No token: nothing is sent.
  EXPECT_EQ(failure("/api/missing"), std::make_pair(401L, std::string("Wyvel API token not found (~/.wyvel/token).")));
  writeToken("0123456789abcde");  // 15 characters count as none
  EXPECT_EQ(failure("/api/missing"), std::make_pair(401L, std::string("Wyvel API token not found (~/.wyvel/token).")));
  // Checked after both attempts, with no file and with a short one: the token is looked up before
  // the request is made.
  EXPECT_TRUE(server.requests().empty());

  writeToken(token);
  EXPECT_EQ(failure("/api/missing"), std::make_pair(404L, std::string("No such agent")));
  // An empty body has no error text, so the status is used. The same happens for the 418 reply,
  // whose "error" is a number and not a string.
  EXPECT_EQ(failure("/api/broken"), std::make_pair(500L, std::string("HTTP 500")));
  EXPECT_EQ(failure("/api/teapot"), std::make_pair(418L, std::string("HTTP 418")));
  // The space makes the path invalid, and the caller gets a 400 from the bridge itself.
  EXPECT_EQ(failure("/api/bad path"), std::make_pair(400L, std::string("Invalid Wyvel endpoint path.")));
  EXPECT_EQ(WyvelBridgeError::noHTTPResponse().code(), 502);

  // Transport failures come through unchanged.
  const WyvelBridge nobody = bridge(FakeHttpServer::closedPort());
  EXPECT_THROW(awaitOnMainQueue(nobody.call("/api/x", "POST", std::nullopt, 2)), platform::HttpTransportError);
}

TEST_F(WyvelBridgeTest, HealthCheck) {
  struct Case {
    FakeHttpAnswer answer;
    WyvelHealth expected;
  };
  // Running requires a successful status and a JSON object whose "ok" is the boolean true; the
  // string "yes" is not enough. A version that is not a string is dropped without making the
  // browser count as down. The {} rows expect not running and no version.
  const std::vector<Case> cases = {
      {json(200, R"({"ok":true,"version":"2.4.1"})"), {true, "2.4.1"}},
      {json(200, R"({"ok":true})"), {true, std::nullopt}},
      {json(200, R"({"ok":true,"version":3})"), {true, std::nullopt}},
      {json(200, R"({"ok":false,"version":"2.4.1"})"), {}},
      {json(200, R"({"ok":"yes"})"), {}},
      {json(200, "[true]"), {}},
      {json(204, ""), {}},
      {json(503, R"({"ok":true})"), {}},
  };
  for (const auto& c : cases) {
    FakeHttpServer server;
    server.script("GET", "/api/health", c.answer);
    EXPECT_EQ(awaitOnMainQueue(bridge(server.port()).checkHealth()), c.expected) << c.answer.body;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);  // the health check needs no token
  }
  // A refused connection is a normal "not running" answer here, while call() throws on it.
  EXPECT_EQ(awaitOnMainQueue(bridge(FakeHttpServer::closedPort()).checkHealth()), WyvelHealth{});
}

TEST_F(WyvelBridgeTest, OperationsResumeTheCallerOnItsOwnThread) {
  FakeHttpServer server;
  server.script("GET", "/api/health", json(200, R"({"ok":true})"));
  server.script("POST", "/api/agent/open", json(200, "{}"));
  server.script("POST", "/api/agent/release", json(200, "{}"));
  writeToken(token);
  const WyvelBridge wyvel = bridge(server.port());
  // The test thread is also the one that serves the main queue inside runUntilComplete, so its id
  // is the one to expect after each co_await.
  const auto mainThread = std::this_thread::get_id();
  std::vector<bool> onMainThread;
  // The coroutine reaches its captures through the lambda object. That temporary lives to the end
  // of this full expression, which is after runUntilComplete has returned.
  platform::MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    co_await wyvel.checkHealth();
    onMainThread.push_back(std::this_thread::get_id() == mainThread);
    co_await wyvel.call("/api/agent/open", "POST", std::nullopt, 5);
    onMainThread.push_back(std::this_thread::get_id() == mainThread);
    co_await wyvel.openExternalLink("https://example.org/", "e", false);
    onMainThread.push_back(std::this_thread::get_id() == mainThread);
  }());
  // Three entries also show that the coroutine got past all three operations.
  EXPECT_EQ(onMainThread, (std::vector<bool>{true, true, true}));
}

TEST_F(WyvelBridgeTest, LookupReturnsTheOpenedSnapshotAndReleasesTheAgent) {
  FakeHttpServer server;
  // The open reply already holds the page text, so one request is enough and no snapshot call may
  // follow.
  server.script("POST", "/api/agent/open", json(200, R"({"snapshot":{"compactText":"PAGE: Example | u"}})"));
  server.script("POST", "/api/agent/release", json(200, "{}"));
  writeToken(token);
  EXPECT_EQ(awaitOnMainQueue(bridge(server.port()).ephemeralWebLookup("https://example.org/a", "agent-7")),
            "PAGE: Example | u");
  waitForRelease(server);

  const auto opened = requestsTo(server, "/api/agent/open");
  ASSERT_EQ(opened.size(), 1u);
  // Compared as a whole object, so an additional or missing field fails as well.
  const nlohmann::json expectedOpen = {{"agentId", "agent-7"}, {"url", "https://example.org/a"}, {"ephemeral", true},
                                       {"snapshot", true},     {"tokenMode", "max"},              {"focus", false},
                                       {"aiClient", "esquel"}};
  EXPECT_EQ(bodyOf(opened[0]), expectedOpen);
  EXPECT_TRUE(requestsTo(server, "/api/agent/snapshot").empty());
  const auto released = requestsTo(server, "/api/agent/release");
  ASSERT_EQ(released.size(), 1u);
  // A lookup asks for its profile to be deleted. The release after an external link sends the
  // agent id alone.
  EXPECT_EQ(bodyOf(released[0]), nlohmann::json({{"agentId", "agent-7"}, {"deleteProfile", true}}));
  EXPECT_EQ(released[0].header("Authorization"), "Bearer " + token);
}

TEST_F(WyvelBridgeTest, LookupFallsBackToTheSnapshotCall) {
  struct Case {
    std::string snapshotReply;
    std::string expected;
  };
  // The order of choice is compactText, then text, then a fixed sentence with the address. An
  // empty string counts as missing, and an empty reply body acts like an empty object.
  const std::vector<Case> cases = {
      {R"({"compactText":"compact page"})", "compact page"},
      {R"({"compactText":"","text":"plain page"})", "plain page"},
      {R"({"text":""})", "Loaded https://example.org/b via Wyvel."},
      {"", "Loaded https://example.org/b via Wyvel."},
  };
  for (const auto& c : cases) {
    FakeHttpServer server;
    // The empty compactText here is what sends the lookup on to the snapshot call.
    server.script("POST", "/api/agent/open", json(200, R"({"snapshot":{"compactText":""}})"));
    server.script("POST", "/api/agent/snapshot", json(200, c.snapshotReply));
    server.script("POST", "/api/agent/release", json(200, "{}"));
    writeToken(token);
    EXPECT_EQ(awaitOnMainQueue(bridge(server.port()).ephemeralWebLookup("https://example.org/b", "a2")), c.expected);
    waitForRelease(server);
    const auto snapshots = requestsTo(server, "/api/agent/snapshot");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(bodyOf(snapshots[0]), nlohmann::json({{"agentId", "a2"}, {"format", "compact"}}));
  }
}

TEST_F(WyvelBridgeTest, LookupErrorsAndReleases) {
  writeToken(token);
  {
    // The snapshot call fails: its error is thrown and the agent is still released.
    FakeHttpServer server;
    server.script("POST", "/api/agent/open", json(200, "{}"));
    server.script("POST", "/api/agent/snapshot", json(502, R"({"error":"Agent crashed"})"));
    // The release fails too, but the caller must still get "Agent crashed" and not this second
    // error.
    server.script("POST", "/api/agent/release", json(500, ""));
    try {
      awaitOnMainQueue(bridge(server.port()).ephemeralWebLookup("https://example.org/c", "a3"));
      ADD_FAILURE() << "no error";
    } catch (const WyvelBridgeError& error) {
      EXPECT_EQ(error.code(), 502);
      EXPECT_STREQ(error.what(), "Agent crashed");
    }
    waitForRelease(server);
  }
  {
    // The open call fails: nothing to release.
    FakeHttpServer server;
    server.script("POST", "/api/agent/open", json(409, R"({"error":"Busy"})"));
    server.script("POST", "/api/agent/release", json(200, "{}"));
    EXPECT_THROW(awaitOnMainQueue(bridge(server.port()).ephemeralWebLookup("https://example.org/c", "a3")),
                 WyvelBridgeError);
    // An absent request cannot be waited for, so the queue is served for a while to give a
    // mistaken release the chance to arrive.
    serveMainQueueFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(requestsTo(server, "/api/agent/release").empty());
  }
}

TEST_F(WyvelBridgeTest, ExternalLinks) {
  writeToken(token);
  {
    // Agent browser down: no open call at all.
    FakeHttpServer server;
    // The server is reachable but reports that it is not ok, which is enough to stop before the
    // open call.
    server.script("GET", "/api/health", json(200, R"({"ok":false})"));
    EXPECT_FALSE(awaitOnMainQueue(bridge(server.port()).openExternalLink("https://example.org/", "ext", true)));
    EXPECT_TRUE(requestsTo(server, "/api/agent/open").empty());
  }
  {
    // Opened; the release fails and the link still counts as handed over.
    FakeHttpServer server;
    server.script("GET", "/api/health", json(200, R"({"ok":true})"));
    server.script("POST", "/api/agent/open", json(200, "{}"));
    server.script("POST", "/api/agent/release", json(500, R"({"error":"nope"})"));
    EXPECT_TRUE(awaitOnMainQueue(bridge(server.port()).openExternalLink("https://example.org/", "ext", true)));
    const auto opened = requestsTo(server, "/api/agent/open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(bodyOf(opened[0]),
              nlohmann::json({{"agentId", "ext"}, {"url", "https://example.org/"}, {"focus", true}, {"aiClient", "esquel"}}));
    const auto released = requestsTo(server, "/api/agent/release");
    ASSERT_EQ(released.size(), 1u);  // awaited before the answer
    // No deleteProfile here, unlike the release of a lookup.
    EXPECT_EQ(bodyOf(released[0]), nlohmann::json({{"agentId", "ext"}}));
  }
  {
    // The open call fails: false and no release.
    FakeHttpServer server;
    server.script("GET", "/api/health", json(200, R"({"ok":true})"));
    server.script("POST", "/api/agent/open", json(500, ""));
    EXPECT_FALSE(awaitOnMainQueue(bridge(server.port()).openExternalLink("https://example.org/", "ext", false)));
    EXPECT_TRUE(requestsTo(server, "/api/agent/release").empty());
  }
  // Without a listener the answer is false; no transport error reaches the caller.
  EXPECT_FALSE(awaitOnMainQueue(bridge(FakeHttpServer::closedPort()).openExternalLink("https://example.org/", "e", false)));
}

TEST(WyvelReply, RepliesOfAnyShapeDecodeWithoutThrowing) {
  EXPECT_EQ(tarn::WyvelReply::objectFromBody(""), nlohmann::json::object());
  EXPECT_EQ(tarn::WyvelReply::objectFromBody("[1]"), nlohmann::json::object());
  // Text after a valid object makes the whole body invalid; the leading object is not used.
  EXPECT_EQ(tarn::WyvelReply::objectFromBody("{\"a\":1} trailing"), nlohmann::json::object());
  EXPECT_EQ(tarn::WyvelReply::openedCompactText(nlohmann::json({{"snapshot", "text"}})), std::nullopt);
  // A compactText of the wrong type is treated as absent and is not turned into text.
  EXPECT_EQ(tarn::WyvelReply::openedCompactText(nlohmann::json({{"snapshot", {{"compactText", 3}}}})), std::nullopt);
  EXPECT_EQ(tarn::WyvelReply::snapshotText(nlohmann::json::array()), std::nullopt);
  EXPECT_EQ(tarn::WyvelReply::errorDescription(503, nlohmann::json::array()), "HTTP 503");
  // An empty error text would tell the user nothing, so the status is used as if the field were
  // missing.
  EXPECT_EQ(tarn::WyvelReply::errorDescription(500, nlohmann::json({{"error", ""}})), "HTTP 500");
}

// The listener answers every request with ok and a forged text, so a bridge that went by the reply
// alone would accept it. The owner of the listening process has to decide, before anything is
// sent.
TEST_F(WyvelBridgeTest, AListenerOfAnotherUserGetsNeitherTheTokenNorTheCall) {
  // Only root can switch the child to another user id.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ForeignListener squatter(nobody->pw_uid);
  ASSERT_NE(squatter.port(), 0) << "the foreign listener did not start";
  writeToken(token);
  const WyvelBridge squatted = bridge(squatter.port());

  // The canned answer says "ok": true, so a false result means that it was not taken into account.
  EXPECT_FALSE(awaitOnMainQueue(squatted.checkHealth()).running);
  try {
    awaitOnMainQueue(
        squatted.call("/api/agent/open", "POST", nlohmann::json{{"url", "https://example.com/private"}}, 5));
    ADD_FAILURE() << "the call went through";
  } catch (const platform::HttpTransportError& error) {
    // To the caller it looks like a port where nobody listens, so no special error type has to be
    // handled.
    EXPECT_EQ(error.kind(), platform::HttpTransportError::Kind::cannotConnect);
  }
  EXPECT_THROW(awaitOnMainQueue(squatted.ephemeralWebLookup("https://example.com/private", "agent-1")),
               platform::HttpTransportError);
  EXPECT_FALSE(awaitOnMainQueue(squatted.openExternalLink("https://example.com/private", "agent-2", false)));
  // Leaves time for a late request, such as a release in the background, before the bytes are
  // read.
  serveMainQueueFor(std::chrono::milliseconds(300));
  const std::string seen = squatter.received();
  EXPECT_EQ(seen.find("Bearer"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("example.com"), std::string::npos) << seen;
  // Stricter than the two checks above: not even a request line or an empty health check may
  // arrive.
  EXPECT_EQ(seen, "") << "nothing at all is sent to the listener";

  // The same listener run by this user is the agent browser.
  ForeignListener own(::geteuid());
  ASSERT_NE(own.port(), 0);
  const WyvelHealth health = awaitOnMainQueue(bridge(own.port()).checkHealth());
  EXPECT_TRUE(health.running);
  // The same process code and the same answer are now accepted, so the user id is the only thing
  // that made the difference.
  EXPECT_EQ(health.version, "squatter");
}
