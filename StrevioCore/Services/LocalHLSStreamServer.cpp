/*
 * Runs the loopback listener, keeps the table of sessions and serves each connection in a
 * coroutine. Registering a session starts the listener if needed, stores the record and returns a
 * URL made of port, token and identifier. A connection reads one request, has it routed against
 * the table, then sends a refusal, a playlist or file bytes. Where both locks are needed,
 * operationsMutex_ is taken before the table's mutex; connections take only the table's.
 */
#include "StrevioCore/Services/LocalHLSStreamServer.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/ReadOnlyFile.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Net/LoopbackListenerError.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Services/LocalHLSRequestReader.h"
#include "StrevioCore/Services/LocalHLSRequestRouter.h"
#include "StrevioCore/Services/LocalHLSResponseHeaders.h"
#include "StrevioCore/Services/LocalHLSStreamServerError.h"

namespace strevio {
namespace {

// A UUID's text has 36 characters; dropping its 4 hyphens leaves the 32 digits of the token.
std::string makeToken() {
  std::string token;
  for (char c : platform::Uuid().uuidString()) {
    if (c == '-') continue;
    token += platform::AsciiText::lower(c);
  }
  return token;
}

std::chrono::steady_clock::time_point after(std::chrono::steady_clock::duration duration) {
  return std::chrono::steady_clock::now() + duration;
}

// Short: the response is out; this only gives the peer a moment to take it before the close.
constexpr auto kFinishTimeout = std::chrono::seconds(1);

}  // namespace

LocalHLSStreamServer::LocalHLSStreamServer() : LocalHLSStreamServer(Options{}) {}

LocalHLSStreamServer::LocalHLSStreamServer(Options options)
    : options_(options), sessionToken_(makeToken()), sessions_(std::make_shared<SessionTable>()) {}

LocalHLSStreamServer::~LocalHLSStreamServer() { stop(); }

uint16_t LocalHLSStreamServer::boundPort() const {
  std::lock_guard lock(operationsMutex_);
  return boundPort_;
}

uint16_t LocalHLSStreamServer::ensureStarted() {
  std::lock_guard lock(operationsMutex_);
  return ensureStartedLocked();
}

// The caller must hold operationsMutex_, which is not recursive; registerSession already holds it,
// so it calls this and not ensureStarted. A failed start leaves listener_ empty and boundPort_ at
// 0, so the next call tries again.
uint16_t LocalHLSStreamServer::ensureStartedLocked() {
  if (boundPort_ != 0 && listener_) return boundPort_;
  // Captures copies and the shared table, not `this`, because a connection may outlive the server.
  auto handler = [token = sessionToken_, sessions = sessions_,
                  options = options_](std::shared_ptr<platform::LoopbackConnection> connection) {
    return handleConnection(std::move(connection), token, sessions, options);
  };
  try {
    listener_ = std::make_unique<platform::LoopbackListener>(
        std::move(handler), platform::LoopbackListener::Options{options_.maxConcurrentConnections});
  } catch (const platform::LoopbackListenerError& error) {
    throw LocalHLSStreamServerError::listenerFailed(error.what());
  }
  boundPort_ = listener_->port();
  return boundPort_;
}

platform::Url LocalHLSStreamServer::registerSession(const std::string& sessionID, const platform::Url& rootDirectory,
                                                    bool usesFMP4) {
  std::lock_guard lock(operationsMutex_);
  const uint16_t port = ensureStartedLocked();
  {
    // Held for the insertion only, so that lookups by running connections are not kept waiting
    // while the URL is built.
    std::lock_guard tableLock(sessions_->mutex);
    sessions_->sessions.insert_or_assign(sessionID, LocalHLSSessionState(sessionID, rootDirectory, usesFMP4, 1, false));
  }
  const std::string text = fmt::format("http://127.0.0.1:{}/{}/{}/stream.m3u8", port, sessionToken_, sessionID);
  // An identifier "a?b" parses, but its path ends at "a" and the rest becomes the query, so the
  // comparison below rejects it.
  auto url = platform::Url::parse(text);
  // A text that parses but says something else (a "?" or "#" in the identifier) is no playlist address.
  if (!url || url->path() != fmt::format("/{}/{}/stream.m3u8", sessionToken_, sessionID) || url->query() ||
      url->fragment()) {
    throw LocalHLSStreamServerError::badURL(text);
  }
  return *url;
}

void LocalHLSStreamServer::updateSession(const std::string& sessionID, std::optional<int64_t> passCount,
                                         std::optional<bool> isFinished) {
  std::lock_guard lock(operationsMutex_);
  std::lock_guard tableLock(sessions_->mutex);
  auto it = sessions_->sessions.find(sessionID);
  if (it == sessions_->sessions.end()) return;
  // A count of 0 or less is stored as 1; an absent one leaves the record unchanged.
  if (passCount) it->second.passCount = std::max<int64_t>(*passCount, 1);
  if (isFinished) it->second.isFinished = *isFinished;
}

void LocalHLSStreamServer::unregisterSession(const std::string& sessionID) {
  std::lock_guard lock(operationsMutex_);
  std::lock_guard tableLock(sessions_->mutex);
  sessions_->sessions.erase(sessionID);
}

// The token stays the same, so a later start serves the same token, possibly on another port.
// Sessions must be registered again. A connection still reading its request shares the emptied
// table and will find no session there.
void LocalHLSStreamServer::stop() {
  std::lock_guard lock(operationsMutex_);
  if (listener_) listener_->cancel();
  listener_.reset();
  boundPort_ = 0;
  std::lock_guard tableLock(sessions_->mutex);
  sessions_->sessions.clear();
}

// Owning parameters are taken by value because they must live in the coroutine's frame across
// every suspension.
asio::awaitable<void> LocalHLSStreamServer::handleConnection(std::shared_ptr<platform::LoopbackConnection> connection,
                                                             std::string token, std::shared_ptr<SessionTable> sessions,
                                                             Options options) {
  const auto readDeadline = after(options.requestReadTimeout);
  // Both deadlines count from the start of the connection, so a client that sends a few bytes at a
  // time gains no extra time. With the default options the first line has 2 seconds and the whole
  // request 10; the smaller wins if the line timeout is set longer.
  const auto lineDeadline = std::min(readDeadline, after(options.requestLineTimeout));
  LocalHLSRequestReader reader;
  while (!reader.isComplete()) {
    const auto deadline = reader.hasFirstLine() ? readDeadline : lineDeadline;
    auto bytes = co_await connection->receiveSome(LocalHLSRequestReader::kReceiveSize, deadline);
    if (!bytes) break;
    reader.append(*bytes);
  }
  // Done only for a whole request, since a connection without one may be closed to make room for
  // another.
  if (reader.isComplete()) connection->markRequestStarted();
  // A client that did not finish its request in time gets no answer.
  if (connection->timedOut()) {
    connection->close();
    co_return;
  }
  const std::optional<std::string> request = reader.request();
  // Returns a copy, so the mutex is released before the coroutine next suspends, and a later
  // updateSession cannot change the record while its playlist is being built.
  auto lookup = [&sessions](const std::string& sessionID) -> std::optional<LocalHLSSessionState> {
    std::lock_guard lock(sessions->mutex);
    auto it = sessions->sessions.find(sessionID);
    if (it == sessions->sessions.end()) return std::nullopt;
    return it->second;
  };
  // A missing request is passed as empty text, which the router answers with closeWithoutAnswer.
  const LocalHLSRoute route = LocalHLSRequestRouter::route(request.value_or(std::string()), token, lookup);

  switch (route.kind) {
    case LocalHLSRoute::Kind::closeWithoutAnswer:
      connection->close();
      co_return;
    case LocalHLSRoute::Kind::refuse: {
      // Named, not built inside the co_await: g++ 12 mishandles such temporaries in coroutines.
      const std::string response = LocalHLSResponseHeaders::simpleResponse(route.status);
      co_await connection->sendAll(response, after(options.sendTimeout));
      break;
    }
    case LocalHLSRoute::Kind::playlist: {
      // Built for HEAD as well, because Content-Length needs its size.
      const LocalHLSJoinedPlaylist joined = LocalHLSPlaylistEngine::synthesizePlaylist(*route.session);
      std::string response = LocalHLSResponseHeaders::playlist(joined.m3u8.size());
      if (!route.isHead) response += joined.m3u8;
      co_await connection->sendAll(response, after(options.sendTimeout));
      break;
    }
    case LocalHLSRoute::Kind::file: {
      // Without a range the whole file is sent from offset 0.
      const int64_t offset = route.range ? route.range->start : 0;
      const int64_t length = route.range ? route.range->length() : route.fileSize;
      const std::string head =
          route.range ? LocalHLSResponseHeaders::partialFile(route.contentType, *route.range, route.fileSize)
                      : LocalHLSResponseHeaders::file(route.contentType, route.fileSize);
      const bool sent = co_await connection->sendAll(head, after(options.sendTimeout));
      if (sent && !route.isHead) co_await streamFileRange(*connection, route.filePath, offset, length, options);
      break;
    }
  }
  // Reached after each kind of answer, even when sending failed; the two early exits above close
  // directly instead.
  co_await connection->finish(after(kFinishTimeout));
}

// The references stay valid because handleConnection awaits this call while its own frame holds
// the connection and the route. The head is already out, so a failure here can only cut the body
// short; no error status can follow.
asio::awaitable<void> LocalHLSStreamServer::streamFileRange(platform::LoopbackConnection& connection,
                                                            const std::string& path, int64_t offset, int64_t length,
                                                            Options options) {
  if (length <= 0) co_return;
  std::optional<platform::ReadOnlyFile> file;
  try {
    file.emplace(platform::ReadOnlyFile::open(path));
  } catch (const platform::FileError&) {
    co_return;  // gone or replaced by something that is no regular file since the headers went out
  }
  int64_t remaining = length;
  // For a length of 300000 the chunks are at most 131072, 131072 and 37856 bytes.
  while (remaining > 0) {
    const auto chunkSize = static_cast<std::size_t>(std::min<int64_t>(remaining, kStreamChunkSize));
    // A file that shrank ends the stream early; one that grew is sent only up to the announced length.
    std::string chunk;
    try {
      chunk = file->readAt(offset, chunkSize);
    } catch (const platform::FileError&) {
      co_return;
    }
    // An empty read means the end of the file; without this exit `remaining` would stop shrinking
    // and the loop would not end.
    if (chunk.empty()) co_return;
    // Each chunk gets a fresh deadline, so sendTimeout limits a stalled client, not the length of
    // the transfer.
    if (!co_await connection.sendAll(chunk, after(options.sendTimeout))) co_return;
    // Advances by the bytes read, not the bytes asked for, so a short read continues at the right
    // place.
    offset += static_cast<int64_t>(chunk.size());
    remaining -= static_cast<int64_t>(chunk.size());
  }
}

}  // namespace strevio
