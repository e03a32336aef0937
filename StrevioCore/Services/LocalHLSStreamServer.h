#pragma once
// The loopback HTTP/1.1 server that hands the live bridge's growing HLS stream to the media player:
// GET and HEAD on 127.0.0.1, one request per connection, every path behind a random token of the
// server instance. "/<token>/<session>/stream.m3u8" is the session's joined EVENT playlist, rebuilt on
// every request; "/<token>/<session>/p<i>/<file>" serves a pass's files with single byte ranges.
//
// The operations run one at a time under the server's own lock and may be called from any thread;
// none waits on the network, since a loopback listener is ready once it is bound. Connections are
// served by coroutines on the worker pool that share only the token and the session table, never the
// server, so they keep running after stop() and finish their request.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>

#include "Platform/Net/LoopbackConnection.h"
#include "Platform/Net/LoopbackListener.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/LocalHLSPlaylistEngine.h"
#include "StrevioCore/Models/LocalHLSSessionState.h"

namespace strevio {

class LocalHLSStreamServer {
 public:
  struct Options {
    // The whole request must arrive within this time, or the connection is closed without an answer.
    std::chrono::steady_clock::duration requestReadTimeout = std::chrono::seconds(10);
    // Its first line must arrive within this time: a player sends it at once, and a connection that
    // sends nothing must not hold a place for long.
    std::chrono::steady_clock::duration requestLineTimeout = std::chrono::seconds(2);
    // Each chunk of a response must be taken by the client within this time.
    std::chrono::steady_clock::duration sendTimeout = std::chrono::seconds(60);
    // Connections served at once. When all places are taken, the oldest connection that has not sent a
    // whole request yet makes room for the new one; when every one has, the new one is closed.
    std::size_t maxConcurrentConnections = 64;
  };

  // Files are sent in chunks of at most this many bytes, one chunk in memory per connection.
  static constexpr std::size_t kStreamChunkSize = 131072;

  // Makes the token and an empty session table; does not listen yet.
  LocalHLSStreamServer();
  explicit LocalHLSStreamServer(Options options);
  // Stops listening; connections in flight finish on their own.
  ~LocalHLSStreamServer();
  LocalHLSStreamServer(const LocalHLSStreamServer&) = delete;
  LocalHLSStreamServer& operator=(const LocalHLSStreamServer&) = delete;

  // 32 lower-case hexadecimal digits, fixed for the life of the instance.
  const std::string& sessionToken() const { return sessionToken_; }
  // 0 while not listening.
  uint16_t boundPort() const;

  // Starts listening unless already listening; returns the port. Throws LocalHLSStreamServerError.
  uint16_t ensureStarted();
  // Starts listening if needed and stores the session (pass count 1, not finished), replacing one of
  // the same identifier; returns "http://127.0.0.1:<port>/<token>/<session>/stream.m3u8". Throws
  // LocalHLSStreamServerError (badURL after storing the session, when the identifier cannot be part
  // of a URL).
  platform::Url registerSession(const std::string& sessionID, const platform::Url& rootDirectory, bool usesFMP4);
  // For a registered session only: a given pass count is stored as at least 1, a given flag as is.
  void updateSession(const std::string& sessionID, std::optional<int64_t> passCount, std::optional<bool> isFinished);
  void unregisterSession(const std::string& sessionID);
  // Stops listening and forgets every session.
  void stop();

  static LocalHLSPassPlaylist parsePassPlaylist(std::string_view text, int64_t passIndex,
                                                const platform::Url& passDirectory) {
    return LocalHLSPlaylistEngine::parsePassPlaylist(text, passIndex, passDirectory);
  }
  static LocalHLSJoinedPlaylist synthesizePlaylist(const LocalHLSSessionState& session) {
    return LocalHLSPlaylistEngine::synthesizePlaylist(session);
  }

 private:
  // Shared with the connection coroutines; the lock is held only to copy, replace or remove a record.
  struct SessionTable {
    std::mutex mutex;
    std::map<std::string, LocalHLSSessionState> sessions;
  };

  static asio::awaitable<void> handleConnection(std::shared_ptr<platform::LoopbackConnection> connection,
                                                std::string token, std::shared_ptr<SessionTable> sessions,
                                                Options options);
  static asio::awaitable<void> streamFileRange(platform::LoopbackConnection& connection, const std::string& path,
                                               int64_t offset, int64_t length, Options options);
  uint16_t ensureStartedLocked();

  Options options_;
  std::string sessionToken_;
  std::shared_ptr<SessionTable> sessions_;
  mutable std::mutex operationsMutex_;
  std::unique_ptr<platform::LoopbackListener> listener_;
  uint16_t boundPort_ = 0;
};

}  // namespace strevio
