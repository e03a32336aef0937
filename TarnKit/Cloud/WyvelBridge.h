#pragma once
// The client of the maker's agent browser, which serves an HTTP API on 127.0.0.1: whether it runs,
// authenticated JSON calls, reading a page through a throw-away agent, and opening an external link.
//
// The bridge holds no mutable state: the token is read from its file on every call, so a rotated
// token is picked up at once. Operations run on the bridge's own strand of the worker pool and
// resume the awaiting coroutine on its executor; the blocking requests run on other pool threads, so
// the strand is free for another operation while one waits for the network.
//
// Every connection is checked before its first request: a listener on the port that another user
// runs is treated as no agent browser at all (the health check says not running, calls fail with
// platform::HttpTransportError cannotConnect), so the token never reaches it.
#include <memory>
#include <optional>
#include <string>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "Platform/Net/HttpTransport.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/WyvelHealth.h"

namespace tarn {

class WyvelBridge {
 public:
  static constexpr int defaultPort = 47891;
  static constexpr double healthTimeoutSeconds = 1.5;

  // Without a base folder: ~/.wyvel, with ~/.brisquel searched second; with one: only that folder.
  WyvelBridge(int port, std::optional<std::string> baseDirectory, std::shared_ptr<platform::HttpTransport> session);

  // Port 47891, the home folder's token files and the shared transport; made on first use.
  static WyvelBridge& shared();

  int port() const { return port_; }
  const std::string& baseDirectory() const { return baseDirectory_; }
  const std::optional<std::string>& legacyFallbackDirectory() const { return legacyFallbackDirectory_; }
  // The base folder's "token" file.
  platform::Url tokenFileURL() const;

  // The first token file, base then legacy, whose trimmed UTF-8 text has 16 or more characters.
  std::optional<std::string> readToken() const;

  // GET /api/health without authorisation, 1.5 s. Never fails.
  asio::awaitable<WyvelHealth> checkHealth() const;

  // An authenticated JSON call; returns the reply's object (the empty one for a body that is not an
  // object). Throws WyvelBridgeError (401 no token, 400 bad path, 502, or the HTTP status for a
  // non-2xx reply), platform::JsonEncodingError for a body that cannot be written, and
  // platform::HttpTransportError unchanged.
  asio::awaitable<nlohmann::json> call(std::string path, std::string method, std::optional<nlohmann::json> body,
                                       double timeoutSeconds) const;

  // Opens the page in a throw-away agent and returns its compact text; once the open call succeeded
  // the agent is released (its profile deleted) in a separate task that is not waited for.
  asio::awaitable<std::string> ephemeralWebLookup(std::string url, std::string agentId) const;

  // Hands the link to the agent browser and releases the agent; false when it is not running or the
  // open call failed. Never fails.
  asio::awaitable<bool> openExternalLink(std::string url, std::string agentId, bool bringToFront) const;

 private:
  using Strand = asio::strand<asio::thread_pool::executor_type>;

  // Runs the operation on the bridge's strand and resumes the caller where it awaited.
  template <typename T>
  asio::awaitable<T> onOwnExecutor(asio::awaitable<T> operation) const {
    co_return co_await asio::co_spawn(strand_, std::move(operation), asio::use_awaitable);
  }
  asio::awaitable<WyvelHealth> checkHealthHere() const;
  asio::awaitable<nlohmann::json> callHere(std::string path, std::string method, std::optional<nlohmann::json> body,
                                           double timeoutSeconds) const;
  asio::awaitable<std::string> ephemeralWebLookupHere(std::string url, std::string agentId) const;
  asio::awaitable<bool> openExternalLinkHere(std::string url, std::string agentId, bool bringToFront) const;
  static asio::awaitable<void> releaseQuietly(WyvelBridge bridge, nlohmann::json body, double timeoutSeconds);

  int port_;
  std::string baseDirectory_;
  std::optional<std::string> legacyFallbackDirectory_;
  std::shared_ptr<platform::HttpTransport> session_;
  Strand strand_;
};

}  // namespace tarn
