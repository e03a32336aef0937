#include "StrevioCore/Services/LocalHLSStreamServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "StrevioCore/Services/LocalHLSStreamServerError.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using test::TemporaryDirectory;
using namespace std::chrono_literals;

// ---- a blocking client with deadlines on every call ----

class Client {
 public:
  explicit Client(uint16_t port, std::chrono::milliseconds timeout = 10s) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { closeNow(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything until the server closes; `closed` tells whether it did (rather than the timeout).
  std::string readToEnd(bool* closed = nullptr) {
    std::string out;
    char buffer[65536];
    while (true) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (closed) *closed = n == 0 || errno == ECONNRESET;
      return out;
    }
  }
  std::string read(std::size_t count) {
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
      const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  void closeNow() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string roundTrip(uint16_t port, std::string_view request) {
  Client client(port);
  if (!client.connected() || !client.send(request)) return "<no connection>";
  return client.readToEnd();
}

std::string get(uint16_t port, const std::string& path, const std::string& extraHeaders = "") {
  return roundTrip(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
}

std::string refusalText(const char* status) {
  return fmt::format("HTTP/1.1 {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status);
}

// 0..255 repeating, so that every range has recognisable bytes.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

const std::string kEmptyPlaylist =
    "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:EVENT\n";

std::string playlistHead(std::size_t length) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl; charset=utf-8\r\nContent-Length: {}\r\n"
      "Cache-Control: no-cache, no-store, must-revalidate\r\nConnection: close\r\n\r\n",
      length);
}

// A started server with one session "s" rooted in a temporary folder.
struct ServedSession {
  explicit ServedSession(LocalHLSStreamServer::Options options = {}) : server(options) {
    url = server.registerSession("s", platform::Url::fileURL(root.path(), true), false);
    port = server.boundPort();
    base = "/" + server.sessionToken() + "/s/";
  }
  TemporaryDirectory root;
  LocalHLSStreamServer server;
  std::optional<platform::Url> url;
  uint16_t port = 0;
  std::string base;
};

// ---- the server's own operations ----

TEST(LocalHLSStreamServer, TokenIs32LowerCaseHexDigitsPerInstance) {
  LocalHLSStreamServer a, b;
  for (const auto* server : {&a, &b}) {
    const std::string& token = server->sessionToken();
    ASSERT_EQ(token.size(), 32u);
    for (char c : token) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << token;
  }
  EXPECT_NE(a.sessionToken(), b.sessionToken());
  EXPECT_EQ(a.boundPort(), 0);
}

TEST(LocalHLSStreamServer, RegisterGivesThePlaylistURLAndStartsListening) {
  TemporaryDirectory root;
  LocalHLSStreamServer server;
  const platform::Url url = server.registerSession("abc123", platform::Url::fileURL(root.path(), true), false);
  ASSERT_NE(server.boundPort(), 0);
  EXPECT_EQ(url.absoluteString(),
            fmt::format("http://127.0.0.1:{}/{}/abc123/stream.m3u8", server.boundPort(), server.sessionToken()));
  EXPECT_EQ(url.path(), "/" + server.sessionToken() + "/abc123/stream.m3u8");
}

TEST(LocalHLSStreamServer, EnsureStartedKeepsItsPortUntilStopped) {
  LocalHLSStreamServer server;
  const uint16_t first = server.ensureStarted();
  ASSERT_NE(first, 0);
  EXPECT_EQ(server.ensureStarted(), first);
  EXPECT_EQ(server.boundPort(), first);
  server.stop();
  EXPECT_EQ(server.boundPort(), 0);
  const uint16_t second = server.ensureStarted();
  ASSERT_NE(second, 0);
  const std::string token = server.sessionToken();
  // Listening again, with the same token.
  EXPECT_EQ(roundTrip(second, "GET /" + token + "/none/stream.m3u8 HTTP/1.1\r\n\r\n"), refusalText("404 Not Found"));
}

TEST(LocalHLSStreamServer, StopForgetsSessionsAndStopsListening) {
  ServedSession served;
  EXPECT_EQ(get(served.port, served.base + "stream.m3u8"), playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
  served.server.stop();
  Client client(served.port, 2s);
  EXPECT_FALSE(client.connected());
  const uint16_t port = served.server.ensureStarted();
  EXPECT_EQ(get(port, served.base + "stream.m3u8"), refusalText("404 Not Found"));
}

TEST(LocalHLSStreamServer, IdentifierThatCannotBeInAURLFailsButStaysStored) {
  TemporaryDirectory root;
  LocalHLSStreamServer server;
  for (const char* id : {"a\"b", "a b", "a?b", "a#b"}) {
    try {
      server.registerSession(id, platform::Url::fileURL(root.path(), true), false);
      ADD_FAILURE() << id << " gave a URL";
    } catch (const LocalHLSStreamServerError& error) {
      EXPECT_EQ(error.kind(), LocalHLSStreamServerError::Kind::badURL) << id;
    }
  }
  // The raw identifier still finds its session: path elements are not decoded.
  const std::string response = get(server.boundPort(), "/" + server.sessionToken() + "/a\"b/stream.m3u8");
  EXPECT_EQ(response, playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
}

TEST(LocalHLSStreamServer, UpdateSessionStoresAtLeastOnePassAndTheFinishedFlag) {
  ServedSession served;
  served.root.write("p0/stream.m3u8", "#EXTINF:2,\na.ts\n");
  served.root.write("p0/a.ts", "x");
  served.root.write("p1/stream.m3u8", "#EXTINF:3,\nb.ts\n");
  served.root.write("p1/b.ts", "x");
  auto playlist = [&] {
    const std::string response = get(served.port, served.base + "stream.m3u8");
    return response.substr(response.find("\r\n\r\n") + 4);
  };
  const std::string onePass = kEmptyPlaylist + "#EXTINF:2.000,\np0/a.ts\n";
  const std::string twoPasses = onePass + "#EXT-X-DISCONTINUITY\n#EXTINF:3.000,\np1/b.ts\n";
  EXPECT_EQ(playlist(), onePass);
  served.server.updateSession("s", 2, std::nullopt);
  EXPECT_EQ(playlist(), twoPasses);
  served.server.updateSession("s", std::nullopt, std::nullopt);
  EXPECT_EQ(playlist(), twoPasses);
  served.server.updateSession("s", std::nullopt, true);
  EXPECT_EQ(playlist(), twoPasses + "#EXT-X-ENDLIST\n");
  served.server.updateSession("s", 0, false);
  EXPECT_EQ(playlist(), onePass);
  served.server.updateSession("s", -5, std::nullopt);
  EXPECT_EQ(playlist(), onePass);
  served.server.updateSession("other", 2, true);
  EXPECT_EQ(get(served.port, "/" + served.server.sessionToken() + "/other/stream.m3u8"), refusalText("404 Not Found"));
  served.server.unregisterSession("s");
  served.server.unregisterSession("never");
  EXPECT_EQ(get(served.port, served.base + "stream.m3u8"), refusalText("404 Not Found"));
}

// ---- responses, byte for byte ----

TEST(LocalHLSStreamServer, PlaylistGetAndHead) {
  ServedSession served;
  EXPECT_EQ(get(served.port, served.base + "stream.m3u8"), playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
  EXPECT_EQ(roundTrip(served.port, "HEAD " + served.base + "stream.m3u8 HTTP/1.1\r\n\r\n"),
            playlistHead(kEmptyPlaylist.size()));
  // Rebuilt on every request: a segment written meanwhile shows at once.
  served.root.write("p0/stream.m3u8", "#EXTINF:6.000000,\nseg0.ts\n");
  served.root.write("p0/seg0.ts", "x");
  const std::string withSegment = kEmptyPlaylist + "#EXTINF:6.000,\np0/seg0.ts\n";
  EXPECT_EQ(get(served.port, served.base + "stream.m3u8?_HLS_msn=3"), playlistHead(withSegment.size()) + withSegment);
  EXPECT_EQ(roundTrip(served.port, "get " + served.base + "stream.m3u8 HTTP/1.1\r\n\r\n"),
            playlistHead(withSegment.size()) + withSegment);
}

TEST(LocalHLSStreamServer, SegmentWithAndWithoutRanges) {
  ServedSession served;
  const std::string bytes = patternBytes(1000);
  served.root.write("p0/seg0.ts", bytes);
  auto whole = [&](const char* type) {
    return fmt::format(
               "HTTP/1.1 200 OK\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\nContent-Length: 1000\r\n"
               "Cache-Control: public, max-age=3600\r\nConnection: close\r\n\r\n",
               type) +
           bytes;
  };
  auto part = [&](int64_t start, int64_t end) {
    return fmt::format(
               "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp2t\r\nAccept-Ranges: bytes\r\n"
               "Content-Range: bytes {}-{}/1000\r\nContent-Length: {}\r\nCache-Control: public, max-age=3600\r\n"
               "Connection: close\r\n\r\n",
               start, end, end - start + 1) +
           bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1));
  };
  struct Row {
    std::string headers;
    std::string expected;
  };
  const Row rows[] = {
      {"", whole("video/mp2t")},
      {"Range: bytes=0-99\r\n", part(0, 99)},
      {"Range: bytes=900-\r\n", part(900, 999)},
      {"Range: bytes=-100\r\n", part(900, 999)},
      {"Range: bytes=-5000\r\n", part(0, 999)},
      {"Range: bytes=990-5000\r\n", part(990, 999)},
      {"Range: bytes=999-999\r\n", part(999, 999)},
      {"Range: bytes=0-1,5-6\r\n", part(0, 1)},
      {"RANGE: BYTES=10-19\r\n", part(10, 19)},
      {"range:bytes=10-19\r\n", part(10, 19)},
      {"  Range:   bytes=10-19  \r\n", part(10, 19)},
      {"Range: bytes=10-19\r\nRange: bytes=20-29\r\n", part(10, 19)},
      {"Range: bytes=1000-\r\n", whole("video/mp2t")},
      {"Range: bytes=5-2\r\n", whole("video/mp2t")},
      {"Range: bytes=a-b\r\n", whole("video/mp2t")},
      {"Range: items=0-1\r\n", whole("video/mp2t")},
      {"Range: bytes=-0\r\n", whole("video/mp2t")},
      {"Range: bytes=-\r\n", whole("video/mp2t")},
      {"Range: bytes=1-2-3\r\n", whole("video/mp2t")},
      {"Range: bytes=0-99999999999999999999\r\n", whole("video/mp2t")},
      {"Range: bytes=-99999999999999999999\r\n", whole("video/mp2t")},
      {"Range: bytes=99999999999999999999-\r\n", whole("video/mp2t")},
      {"X-Range: bytes=0-1\r\n", whole("video/mp2t")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(get(served.port, served.base + "p0/seg0.ts", row.headers), row.expected) << row.headers;
  }
  // HEAD: the same head, Content-Length included, no body.
  const std::string head = whole("video/mp2t").substr(0, whole("video/mp2t").size() - 1000);
  EXPECT_EQ(roundTrip(served.port, "HEAD " + served.base + "p0/seg0.ts HTTP/1.1\r\n\r\n"), head);
  const std::string partial = part(0, 99);
  EXPECT_EQ(roundTrip(served.port, "HEAD " + served.base + "p0/seg0.ts HTTP/1.1\r\nRange: bytes=0-99\r\n\r\n"),
            partial.substr(0, partial.size() - 100));
}

TEST(LocalHLSStreamServer, ContentTypesByEnding) {
  ServedSession served;
  struct Row {
    const char* name;
    const char* type;
  };
  const Row rows[] = {
      {"a.ts", "video/mp2t"},
      {"A.TS", "video/mp2t"},
      {"a.m4s", "video/iso.segment"},
      {"init.mp4", "video/mp4"},
      {"stream.m3u8", "application/vnd.apple.mpegurl"},
      {"a.vtt", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
  };
  for (const auto& row : rows) {
    served.root.write(std::string("p3/") + row.name, "12345");
    const std::string response = get(served.port, served.base + "p3/" + row.name);
    EXPECT_NE(response.find(fmt::format("\r\nContent-Type: {}\r\n", row.type)), std::string::npos) << response;
  }
}

TEST(LocalHLSStreamServer, ZeroByteSegmentIsAnEmptyWholeFile) {
  ServedSession served;
  served.root.write("p0/empty.ts", "");
  const std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nAccept-Ranges: bytes\r\nContent-Length: 0\r\n"
      "Cache-Control: public, max-age=3600\r\nConnection: close\r\n\r\n";
  for (const char* headers : {"", "Range: bytes=0-0\r\n", "Range: bytes=-1\r\n", "Range: bytes=0-\r\n"}) {
    EXPECT_EQ(get(served.port, served.base + "p0/empty.ts", headers), expected) << headers;
  }
}

TEST(LocalHLSStreamServer, Refusals) {
  ServedSession served;
  LocalHLSStreamServer other;
  other.ensureStarted();
  served.root.write("p0/seg0.ts", "bytes");
  served.root.write("p0/stream.m3u8", "#EXTINF:2,\nseg0.ts\n");
  served.root.write("secret.txt", "secret");
  ASSERT_EQ(::mkfifo(served.root.file("p0/fifo.ts").c_str(), 0600), 0);
  const std::string& token = served.server.sessionToken();
  std::string upperToken = token;
  for (char& c : upperToken) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool tokenHasLetter = upperToken != token;

  struct Row {
    std::string request;
    const char* status;
  };
  std::vector<Row> rows = {
      {"GET\r\n\r\n", "400 Bad Request"},
      {"GET    \r\n\r\n", "400 Bad Request"},
      {"POST " + served.base + "stream.m3u8 HTTP/1.1\r\n\r\n", "405 Method Not Allowed"},
      {"OPTIONS * HTTP/1.1\r\n\r\n", "405 Method Not Allowed"},
      {"GET /" + token + "/s HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET /" + other.sessionToken() + "/s/stream.m3u8 HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET /" + token.substr(1) + "/s/stream.m3u8 HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET /" + token + "x/s/stream.m3u8 HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET " + served.base + "./stream.m3u8 HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET " + served.base + "p0/../../s/stream.m3u8 HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET " + served.base + "p0/.. HTTP/1.1\r\n\r\n", "403 Forbidden"},
      {"GET /" + token + "/nosuch/stream.m3u8 HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET /" + token + "/nosuch/p0/seg0.ts HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "index.m3u8 HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p0/missing.ts HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p1/seg0.ts HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p-1/seg0.ts HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p0/seg0.ts/more HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p0/fifo.ts HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p0 HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "px/seg0.ts HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET " + served.base + "p/seg0.ts HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET " + served.base + "q0/seg0.ts HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET " + served.base + "p0/..%5Csecret.txt HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"GET " + served.base + "p0/a\\b.ts HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET " + served.base + "p0/%2e%2e HTTP/1.1\r\n\r\n", "404 Not Found"},
      // The file system would end the name at the NUL and serve the pass playlist as a segment.
      {"GET " + served.base + std::string("p0/stream.m3u8\0.ts", 18) + " HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET " + served.base + std::string("p0/seg0.ts\0", 11) + " HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET " + served.base + "p0/seg0.ts\x01 HTTP/1.1\r\n\r\n", "400 Bad Request"},
  };
  if (tokenHasLetter) rows.push_back({"GET /" + upperToken + "/s/stream.m3u8 HTTP/1.1\r\n\r\n", "403 Forbidden"});
  for (const auto& row : rows) EXPECT_EQ(roundTrip(served.port, row.request), refusalText(row.status)) << row.request;

  // Served: "p1" passes the pass check, repeated slashes change nothing, and a query is ignored.
  served.root.write("p1/x.ts", "ab");
  EXPECT_NE(get(served.port, served.base + "p1/x.ts").find("200 OK"), std::string::npos);
  EXPECT_NE(get(served.port, "//" + token + "//s//p0//seg0.ts?x=1/../..").find("200 OK"), std::string::npos);
}

TEST(LocalHLSStreamServer, NonUTF8RequestIsClosedWithoutAnswer) {
  ServedSession served;
  bool closed = false;
  Client client(served.port);
  ASSERT_TRUE(client.send("GET " + served.base + "stream.m3u8\xFF HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(client.readToEnd(&closed), "");
  EXPECT_TRUE(closed);
}

TEST(LocalHLSStreamServer, RequestOverSixteenKiBWithoutBlankLineIsParsedFromWhatCame) {
  ServedSession served;
  const std::string request = "GET " + served.base + "stream.m3u8 HTTP/1.1\r\nX-Padding: " + std::string(40000, 'a');
  Client client(served.port);
  ASSERT_TRUE(client.send(request));
  EXPECT_EQ(client.readToEnd(), playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
}

TEST(LocalHLSStreamServer, SilentClientIsClosedAfterTheReadDeadline) {
  LocalHLSStreamServer::Options options;
  options.requestReadTimeout = 200ms;
  ServedSession served(options);
  struct Row {
    const char* what;
    std::string sent;
  };
  const Row rows[] = {
      {"nothing", ""},
      {"a request line without the blank line", "GET " + served.base + "stream.m3u8 HTTP/1.1\r\n"},
  };
  for (const auto& row : rows) {
    Client client(served.port);
    ASSERT_TRUE(client.connected());
    if (!row.sent.empty()) {
      ASSERT_TRUE(client.send(row.sent));
    }
    bool closed = false;
    EXPECT_EQ(client.readToEnd(&closed), "") << row.what;
    EXPECT_TRUE(closed) << row.what << ": still open after the client's own 10 s limit";
  }
  EXPECT_EQ(get(served.port, served.base + "stream.m3u8"), playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
}

TEST(LocalHLSStreamServer, ClientThatLeavesMidFileDoesNotHurtTheServer) {
  ServedSession served;
  const std::string big = patternBytes(24 * 1024 * 1024);
  served.root.write("p0/big.ts", big);
  for (int round = 0; round < 3; ++round) {
    Client client(served.port);
    ASSERT_TRUE(client.send("GET " + served.base + "p0/big.ts HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(client.read(5000).size(), 5000u);
    client.closeNow();
  }
  // Give the server a moment to hit the closed peer while sending, then check it still answers in full.
  std::this_thread::sleep_for(100ms);
  const std::string response = get(served.port, served.base + "p0/big.ts", "Range: bytes=-100\r\n");
  EXPECT_TRUE(response.ends_with(big.substr(big.size() - 100)));
  EXPECT_NE(response.find("206 Partial Content"), std::string::npos);
}

TEST(LocalHLSStreamServer, TwoHundredConcurrentClients) {
  ServedSession served;
  const std::string segment = patternBytes(300 * 1000);
  served.root.write("p0/seg0.ts", segment);
  served.root.write("p0/stream.m3u8", "#EXTINF:2,\nseg0.ts\n");
  const std::string playlist = kEmptyPlaylist + "#EXTINF:2.000,\np0/seg0.ts\n";
  const std::string expectedPlaylist = playlistHead(playlist.size()) + playlist;
  const std::string expectedSegment =
      "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nAccept-Ranges: bytes\r\nContent-Length: 300000\r\n"
      "Cache-Control: public, max-age=3600\r\nConnection: close\r\n\r\n" +
      segment;

  std::atomic<int> correct{0};
  std::atomic<int> turnedAway{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 200; ++i) {
    clients.emplace_back([&, i] {
      const bool wantsSegment = i % 2 == 0;
      const std::string path = served.base + (wantsSegment ? "p0/seg0.ts" : "stream.m3u8");
      // Past the cap of connections served at once, a connection is closed unanswered: try again, a bounded
      // number of times.
      for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string response = get(served.port, path);
        if (response.empty()) {
          turnedAway.fetch_add(1);
          std::this_thread::sleep_for(20ms);
          continue;
        }
        if (response == (wantsSegment ? expectedSegment : expectedPlaylist)) correct.fetch_add(1);
        return;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(correct.load(), 200) << turnedAway.load() << " connections were turned away";
}

TEST(LocalHLSStreamServer, WhenEveryPlaceServesARequestANewConnectionIsClosedAtOnce) {
  LocalHLSStreamServer::Options options;
  options.maxConcurrentConnections = 2;
  ServedSession served(options);
  // Far more than the loopback socket buffers hold: both downloads stay in their sends.
  served.root.write("p0/big.ts", patternBytes(64 * 1024 * 1024));
  std::vector<std::unique_ptr<Client>> busy;
  for (int i = 0; i < 2; ++i) {
    busy.push_back(std::make_unique<Client>(served.port));
    ASSERT_TRUE(busy.back()->send("GET " + served.base + "p0/big.ts HTTP/1.1\r\n\r\n"));
    // The head arrives once the request has been read, so the next connection comes after it.
    ASSERT_FALSE(busy.back()->read(16).empty());
  }
  const auto start = std::chrono::steady_clock::now();
  Client extra(served.port, 5s);
  ASSERT_TRUE(extra.send("GET " + served.base + "stream.m3u8 HTTP/1.1\r\n\r\n"));
  bool closed = false;
  EXPECT_EQ(extra.readToEnd(&closed), "");
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // Once one download leaves, requests are served again.
  busy.front()->closeNow();
  std::string response;
  for (int attempt = 0; attempt < 100 && response.empty(); ++attempt) {
    response = get(served.port, served.base + "stream.m3u8");
    if (response.empty()) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(response, playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
}

TEST(LocalHLSStreamServer, TwoHundredIdleConnectionsCannotKeepAPlayerFromItsStream) {
  ServedSession served;
  const std::string segment = patternBytes(200 * 1000);
  served.root.write("p0/seg0.ts", segment);
  served.root.write("p0/stream.m3u8", "#EXTINF:2,\nseg0.ts\n");
  const std::string playlist = kEmptyPlaylist + "#EXTINF:2.000,\np0/seg0.ts\n";
  // Any local process may open connections and send nothing, or only the start of a request line.
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<Client>(served.port, 10s));
    ASSERT_TRUE(idle.back()->connected()) << i;
    if (i % 2 == 1) {
      ASSERT_TRUE(idle.back()->send("GET /"));
    }
  }
  // A player keeps fetching its playlist and segments, one connection per request, without retrying.
  int served200 = 0;
  for (int request = 0; request < 25; ++request) {
    const bool wantsSegment = request % 2 == 1;
    const std::string response = get(served.port, served.base + (wantsSegment ? "p0/seg0.ts" : "stream.m3u8"));
    if (response.starts_with("HTTP/1.1 200 OK") &&
        response.ends_with(wantsSegment ? segment : playlist)) {
      ++served200;
    }
  }
  EXPECT_EQ(served200, 25);
  // An idle connection does not keep its place for long: it is closed within the request-line deadline.
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  EXPECT_EQ(idle.back()->readToEnd(&closed), "");
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(LocalHLSStreamServer, ClientThatStopsReadingLosesItsConnectionAfterTheSendDeadline) {
  LocalHLSStreamServer::Options options;
  options.maxConcurrentConnections = 1;
  options.sendTimeout = 300ms;
  ServedSession served(options);
  // Far more than the loopback socket buffers hold, so the server's sends stall.
  served.root.write("p0/big.ts", patternBytes(64 * 1024 * 1024));
  Client stalled(served.port);
  ASSERT_TRUE(stalled.send("GET " + served.base + "p0/big.ts HTTP/1.1\r\n\r\n"));
  // The stalled client holds the only slot until its send deadline passes; then others are served.
  std::string response;
  for (int attempt = 0; attempt < 200 && response.empty(); ++attempt) {
    response = get(served.port, served.base + "stream.m3u8");
    if (response.empty()) std::this_thread::sleep_for(25ms);
  }
  EXPECT_EQ(response, playlistHead(kEmptyPlaylist.size()) + kEmptyPlaylist);
  bool closed = false;
  EXPECT_LT(stalled.readToEnd(&closed).size(), 64u * 1024 * 1024);
  EXPECT_TRUE(closed);
}

// ---- real players ----

std::optional<double> lastProgressTime(const std::string& log) {
  const std::size_t at = log.rfind("time=");
  if (at == std::string::npos) return std::nullopt;
  int h = 0, m = 0;
  double s = 0;
  if (std::sscanf(log.c_str() + at, "time=%d:%d:%lf", &h, &m, &s) != 3) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s;
}

TEST(LocalHLSStreamServer, FFprobeAndFFmpegReadAServedSession) {
  const auto ffprobe = test::findProgram("ffprobe");
  const auto ffmpeg = test::findProgram("ffmpeg");
  if (!ffprobe || !ffmpeg) GTEST_SKIP() << "ffmpeg or ffprobe is missing";
  struct Row {
    const char* what;
    std::vector<std::string> passArguments;
    bool fmp4;
  };
  const Row rows[] = {
      {"MPEG-TS, two passes", {"-hls_segment_filename", "seg%d.ts"}, false},
      {"fMP4, two passes", {"-hls_segment_type", "fmp4", "-hls_segment_filename", "seg%d.m4s"}, true},
  };
  for (const auto& row : rows) {
    TemporaryDirectory root;
    // Two passes of 3 s each, as the bridge writes them: one folder per pass, segments named in it.
    for (int pass = 0; pass < 2; ++pass) {
      const std::string folder = root.file(fmt::format("p{}", pass));
      platform::FileIO::createDirectories(folder);
      std::vector<std::string> arguments = {
          "-f",       "lavfi",     "-i",        "testsrc2=size=160x120:rate=25:duration=3",
          "-f",       "lavfi",     "-i",        "sine=frequency=440:sample_rate=48000:duration=3",
          "-c:v",     "libx264",   "-preset",   "ultrafast",
          "-pix_fmt", "yuv420p",   "-g",        "25",
          "-c:a",     "aac",       "-shortest", "-f",
          "hls",      "-hls_time", "1",         "-hls_playlist_type",
          "event"};
      for (const auto& argument : row.passArguments) {
        arguments.push_back(argument.starts_with("seg") ? folder + "/" + argument : argument);
      }
      arguments.push_back(folder + "/stream.m3u8");
      if (!test::runFFmpeg(arguments)) GTEST_SKIP() << "ffmpeg cannot write HLS";
    }
    LocalHLSStreamServer server;
    const platform::Url url = server.registerSession("e2e", platform::Url::fileURL(root.path(), true), row.fmp4);
    server.updateSession("e2e", 2, true);

    const test::ProcessOutput probe = test::runProgram(
        *ffprobe, {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", url.absoluteString()});
    ASSERT_EQ(probe.exitCode, 0) << row.what << "\n" << probe.err;
    // The first pass ended by itself, so its last second is held back for the pass after it: 2 + 3 s.
    const double duration = std::stod(probe.out);
    EXPECT_NEAR(duration, 5.0, 0.3) << row.what << ": " << probe.out;

    const test::ProcessOutput decode =
        test::runProgram(*ffmpeg, {"-hide_banner", "-nostdin", "-i", url.absoluteString(), "-f", "null", "-"});
    ASSERT_EQ(decode.exitCode, 0) << row.what << "\n" << decode.err;
    const auto decoded = lastProgressTime(decode.err);
    ASSERT_TRUE(decoded) << decode.err;
    EXPECT_NEAR(*decoded, 5.0, 0.3) << row.what;
  }
}

}  // namespace
}  // namespace strevio
