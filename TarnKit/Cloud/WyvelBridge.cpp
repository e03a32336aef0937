#include "TarnKit/Cloud/WyvelBridge.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"
#include "Platform/Net/LoopbackSocketOwner.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/WyvelBridgeError.h"
#include "TarnKit/Cloud/WyvelReply.h"

namespace tarn {
namespace {

const std::string aiClientName = "esquel";
constexpr double lookupTimeoutSeconds = 30;
constexpr double externalOpenTimeoutSeconds = 8;
constexpr double externalReleaseTimeoutSeconds = 4;
// Counted in graphemes after trimming, so 15 characters and a newline are still too short.
constexpr std::size_t minimumTokenLength = 16;

std::string joined(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A missing, ill-formed or too short file gives nullopt rather than an error, which lets readToken
// go on to its next candidate.
std::optional<std::string> readTokenFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad() || !platform::UnicodeText::isValidUTF8(bytes)) return std::nullopt;
  // Editors and shell tools often end a file with a newline, which must not get into the
  // Authorization header.
  std::string token = platform::UnicodeText::trimmingWhitespaceAndNewlines(bytes);
  if (platform::UnicodeText::graphemeCount(token) < minimumTokenLength) return std::nullopt;
  return token;
}

// Any program may listen on the port first; only one run by this user is the agent browser. Checked on
// each connection before its first request, so that neither the token nor a page address reaches
// another user's listener, and its answers are never read.
bool isOwnAgentBrowser(const platform::HttpConnectionEnds& ends) {
  return platform::LoopbackSocketOwner::peerIsOwnLoopbackSocket(ends);
}

std::optional<std::string> endpoint(int port, const std::string& path) {
  const std::string text = "http://127.0.0.1:" + std::to_string(port) + path;
  if (!platform::Url::parse(text)) return std::nullopt;
  return text;
}

}  // namespace

WyvelBridge::WyvelBridge(int port, std::optional<std::string> baseDirectory,
                         std::shared_ptr<platform::HttpTransport> session)
    : port_(port), session_(std::move(session)), strand_(asio::make_strand(platform::WorkerPool::shared())) {
  // An explicit folder leaves legacyFallbackDirectory_ empty, so such a bridge never picks up a
  // token from the home folder.
  if (baseDirectory) {
    baseDirectory_ = std::move(*baseDirectory);
  } else {
    const std::string home = platform::FilePaths::homeDirectory();
    baseDirectory_ = joined(home, ".wyvel");
    legacyFallbackDirectory_ = joined(home, ".brisquel");
  }
}

WyvelBridge& WyvelBridge::shared() {
  static WyvelBridge bridge(defaultPort, std::nullopt, platform::HttpTransport::shared());
  return bridge;
}

platform::Url WyvelBridge::tokenFileURL() const { return platform::Url::fileURL(joined(baseDirectory_, "token")); }

std::optional<std::string> WyvelBridge::readToken() const {
  // A base file that exists but is rejected also leads on to the legacy folder.
  if (auto token = readTokenFile(joined(baseDirectory_, "token"))) return token;
  if (legacyFallbackDirectory_) return readTokenFile(joined(*legacyFallbackDirectory_, "token"));
  return std::nullopt;
}

// The inner coroutine does not start until it is spawned on the strand. It works through this
// object, so the bridge must outlive the await; the same holds for the other public operations.
asio::awaitable<WyvelHealth> WyvelBridge::checkHealth() const { return onOwnExecutor(checkHealthHere()); }

asio::awaitable<nlohmann::json> WyvelBridge::call(std::string path, std::string method,
                                                  std::optional<nlohmann::json> body, double timeoutSeconds) const {
  return onOwnExecutor(callHere(std::move(path), std::move(method), std::move(body), timeoutSeconds));
}

asio::awaitable<std::string> WyvelBridge::ephemeralWebLookup(std::string url, std::string agentId) const {
  return onOwnExecutor(ephemeralWebLookupHere(std::move(url), std::move(agentId)));
}

asio::awaitable<bool> WyvelBridge::openExternalLink(std::string url, std::string agentId, bool bringToFront) const {
  return onOwnExecutor(openExternalLinkHere(std::move(url), std::move(agentId), bringToFront));
}

asio::awaitable<WyvelHealth> WyvelBridge::checkHealthHere() const {
  const auto url = endpoint(port_, "/api/health");
  if (!url) co_return WyvelHealth{};
  platform::HttpRequest request;
  request.method = "GET";
  request.url = *url;
  request.timeoutSeconds = healthTimeoutSeconds;
  request.admitConnection = isOwnAgentBrowser;
  // The lambda owns copies of the transport pointer and the request, since it runs on another
  // thread. Turning every exception into nullopt here makes a refused connection or a timeout come
  // out as a default WyvelHealth.
  auto work = [session = session_, request]() -> std::optional<platform::HttpResponse> {
    try {
      return session->send(request);
    } catch (...) {
      return std::nullopt;
    }
  };
  const std::optional<platform::HttpResponse> response = co_await platform::runOnWorker(std::move(work));
  if (!response) co_return WyvelHealth{};
  co_return WyvelReply::healthFrom(response->status, response->body);
}

asio::awaitable<nlohmann::json> WyvelBridge::callHere(std::string path, std::string method,
                                                      std::optional<nlohmann::json> body, double timeoutSeconds) const {
  // The token is looked up before the path is checked, so without a token the caller gets
  // tokenNotFound even for a bad path.
  const auto token = readToken();
  if (!token) throw WyvelBridgeError::tokenNotFound();
  // "api/x" becomes "/api/x" and an empty path "/"; without the slash the path would run into the
  // port number, as in "47891api/x".
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  const auto url = endpoint(port_, path);
  if (!url) throw WyvelBridgeError::invalidEndpointPath();

  platform::HttpRequest request;
  request.method = method;
  request.url = *url;
  request.timeoutSeconds = timeoutSeconds;
  request.admitConnection = isOwnAgentBrowser;
  request.headers = {{"Authorization", "Bearer " + *token}, {"Content-Type", "application/json"}};
  // Only an exact "GET" drops the body; the agent browser reads bodies of every other method.
  if (body && method != "GET") request.body = platform::JsonWriter::write(*body);

  // Nothing is caught here, so transport errors reach the caller as they were thrown.
  auto work = [session = session_, request] { return session->send(request); };
  const platform::HttpResponse response = co_await platform::runOnWorker(std::move(work));
  if (response.status < 100) throw WyvelBridgeError::noHTTPResponse();
  // Read before the status is judged, because the error description for a non-2xx reply also draws
  // on this object.
  nlohmann::json object = WyvelReply::objectFromBody(response.body);
  if (response.status >= 200 && response.status <= 299) co_return object;
  throw WyvelBridgeError(response.status, WyvelReply::errorDescription(response.status, object));
}

// Takes the bridge and the body by value because a detached run can outlast the caller's
// coroutine; the copy shares the same transport and strand.
asio::awaitable<void> WyvelBridge::releaseQuietly(WyvelBridge bridge, nlohmann::json body, double timeoutSeconds) {
  try {
    co_await bridge.callHere("/api/agent/release", "POST", std::move(body), timeoutSeconds);
  } catch (...) {
    // The agent browser drops idle agents itself; a failed release changes nothing for the caller.
  }
}

asio::awaitable<std::string> WyvelBridge::ephemeralWebLookupHere(std::string url, std::string agentId) const {
  nlohmann::json openBody = nlohmann::json::object();
  openBody["agentId"] = agentId;
  openBody["url"] = url;
  openBody["ephemeral"] = true;
  openBody["snapshot"] = true;
  openBody["tokenMode"] = "max";
  openBody["focus"] = false;
  openBody["aiClient"] = aiClientName;
  // If this throws, the lookup ends here and no release is sent.
  const nlohmann::json opened = co_await callHere("/api/agent/open", "POST", std::move(openBody), lookupTimeoutSeconds);

  nlohmann::json releaseBody = nlohmann::json::object();
  releaseBody["agentId"] = agentId;
  releaseBody["deleteProfile"] = true;
  const auto startRelease = [&] {
    // Not awaited: the caller has its text, and the release's outcome changes nothing for it.
    asio::co_spawn(strand_, releaseQuietly(*this, releaseBody, lookupTimeoutSeconds), asio::detached);
  };
  // When the open reply already carries the text, the second request is spared.
  if (auto text = WyvelReply::openedCompactText(opened)) {
    startRelease();
    co_return std::move(*text);
  }
  std::optional<nlohmann::json> snapshot;
  // Holds the snapshot's exception so that the release is started on the failure path too, before
  // the caller sees the error.
  std::exception_ptr failure;
  nlohmann::json snapshotBody = nlohmann::json::object();
  snapshotBody["agentId"] = agentId;
  snapshotBody["format"] = "compact";
  try {
    snapshot = co_await callHere("/api/agent/snapshot", "POST", std::move(snapshotBody), lookupTimeoutSeconds);
  } catch (...) {
    failure = std::current_exception();
  }
  // Must come after the snapshot has finished, since that request still needs the agent being
  // released.
  startRelease();
  if (failure) std::rethrow_exception(failure);
  if (auto text = WyvelReply::snapshotText(*snapshot)) co_return std::move(*text);
  co_return "Loaded " + url + " via Wyvel.";
}

// The three requests run one after another with timeouts of 1.5, 8 and 4 seconds, 13.5 in all.
asio::awaitable<bool> WyvelBridge::openExternalLinkHere(std::string url, std::string agentId,
                                                       bool bringToFront) const {
  const WyvelHealth health = co_await checkHealthHere();
  if (!health.running) co_return false;
  bool opened = true;
  nlohmann::json openBody = nlohmann::json::object();
  openBody["agentId"] = agentId;
  openBody["url"] = url;
  openBody["focus"] = bringToFront;
  openBody["aiClient"] = aiClientName;
  nlohmann::json releaseBody = nlohmann::json::object();
  releaseBody["agentId"] = agentId;
  try {
    co_await callHere("/api/agent/open", "POST", std::move(openBody), externalOpenTimeoutSeconds);
  } catch (...) {
    // Any failure of the open call, a missing token included, becomes false instead of an
    // exception.
    opened = false;
  }
  if (!opened) co_return false;
  // Awaited, unlike the release after a lookup, so the result arrives only once this request has
  // ended. Its failure is swallowed and the answer stays true. The body has no deleteProfile.
  co_await releaseQuietly(*this, std::move(releaseBody), externalReleaseTimeoutSeconds);
  co_return true;
}

}  // namespace tarn
