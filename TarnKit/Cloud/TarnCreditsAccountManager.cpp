/*
 * Keeps the gateway's sign-in token in private JSON files and uses it for profile, budget, model
 * and logout requests. Tokens are stored under a key made from the resolved gateway address, so
 * another gateway means another token. mapMutex_ covers work on the files, while network requests
 * run outside it. Browser sign-in listens on a loopback port, sends the user to the portal with a
 * PKCE challenge and redeems the returned code with the verifier. Device sign-in is polled
 * instead. Both end in saveToken.
 */
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>

#include <fmt/format.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/LoopbackHost.h"
#include "TarnKit/Cloud/TarnCreditsAccountStore.h"
#include "TarnKit/Cloud/TarnCreditsDeployment.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "TarnKit/Cloud/TarnLoopbackHTTP.h"
#include "TarnKit/Cloud/TarnLoopbackPages.h"
#include "TarnKit/Cloud/TarnPKCECrypto.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

namespace {

constexpr std::string_view kAccountFileName = "account.json";
constexpr std::string_view kMissingApp = "Missing app identifier.";

std::string trimmed(std::string_view text) { return std::string(platform::TextScanning::trimWhitespaceAndNewlines(text)); }

// The result is a view into the argument, which must outlive it. Slashes inside stay: "//a/b/"
// gives "a/b".
std::string_view trimmingSlashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// A variable that is set but empty comes back as an empty string, not as absent; the constructor
// relies on that difference.
std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The length is given because a view made from the pointer alone would stop before the NUL and
// never look for it.
bool holdsLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions. The fixed widths make the
// stamps sort by time.
std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace

// Picks the account files once, for the life of the object: the accountDirectory argument first,
// then the environment, then the user's data folder. A null session means the shared transport.
TarnCreditsAccountManager::TarnCreditsAccountManager(std::optional<std::string> accountDirectory,
                                                     std::optional<std::string> legacyKestrowDirectory,
                                                     std::optional<std::string> gatewayURLOverride,
                                                     std::shared_ptr<platform::HttpTransport> session)
    : gatewayURLOverride_(std::move(gatewayURLOverride)),
      session_(session ? std::move(session) : platform::HttpTransport::shared()) {
  using platform::FilePaths::appending;
  using platform::FilePaths::makeAbsolute;
  // A set VEYRA_ACCOUNT_DIR is the only candidate, even when blank.
  std::optional<std::string> candidate = environmentValue("VEYRA_ACCOUNT_DIR");
  if (!candidate) candidate = environmentValue("KESTROW_ACCOUNT_DIR");
  if (accountDirectory) {
    primaryAccountFile_ = appending(makeAbsolute(*accountDirectory), kAccountFileName);
    if (legacyKestrowDirectory)
      legacyKestrowAccountFile_ = appending(makeAbsolute(*legacyKestrowDirectory), kAccountFileName);
  } else if (candidate && !trimmed(*candidate).empty()) {
    // No legacy file is set on this branch, so tokens are read from and written to this one
    // folder.
    primaryAccountFile_ = appending(makeAbsolute(*candidate), kAccountFileName);
  } else {
    // A blank variable ends up here too, just as if none were set.
    const std::string support = platform::FilePaths::dataHome();
    primaryAccountFile_ = appending(appending(support, "Veyra"), kAccountFileName);
    legacyKestrowAccountFile_ = appending(appending(support, "com.kestrow.kestrow"), kAccountFileName);
  }
  // A writer killed mid-save leaves a temporary that may hold tokens: it goes now, not at the next save.
  platform::FileIO::removeAbandonedTemporaries(platform::FilePaths::deletingLastComponent(primaryAccountFile_));
}

TarnCreditsAccountManager& TarnCreditsAccountManager::shared() {
  static TarnCreditsAccountManager instance;
  return instance;
}

const std::string& TarnCreditsAccountManager::defaultGatewayURL() { return TarnCreditsDeployment::defaultGatewayURL(); }

const std::string& TarnCreditsAccountManager::defaultPortalURL() { return TarnCreditsDeployment::defaultPortalURL(); }

const std::string& TarnCreditsAccountManager::defaultPortalHost() { return TarnCreditsDeployment::defaultPortalHost(); }

// MARK: - Addresses and headers

std::string TarnCreditsAccountManager::resolvedGatewayURL(const std::optional<std::string>& override) {
  // Listed in order of precedence. A blank entry counts as absent, so an override of spaces falls
  // through to the environment and then to the user defaults.
  std::optional<std::string> candidates[3];
  candidates[0] = override;
  candidates[1] = environmentValue("VEYRA_API_URL");
  candidates[2] = platform::UserDefaults::standard()->string(gatewayURLDefaultsKey);
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    const std::string value = trimmed(*candidate);
    // The result is also part of the token key, so "base/" and "base" must come out the same or a
    // saved token would not be found again. It also lets paths that start with "/" be appended
    // directly.
    if (!value.empty()) return std::string(trimmingSlashes(value));
  }
  return defaultGatewayURL();
}

// Makes text fit for a single header line by dropping control characters. Bytes below 0x20 and
// 0x7F never occur inside a multi-byte UTF-8 character, so dropping them leaves the other
// characters whole.
std::string TarnCreditsAccountManager::strippingControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        // Both bytes go; dropping only the first would leave a stray continuation byte and broken
        // UTF-8.
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string TarnCreditsAccountManager::currentAppHeader() {
  const platform::Bundle& bundle = platform::Bundle::main();
  const std::string name = TarnFeedbackService::resolvedCurrentAppName(bundle, "Veyra");
  const std::string version = TarnAppVersion::current(bundle, "1.0.0", "100").shortVersion;
  // Used as the X-Veyra-App header and as the client value of the connect address, so a change of
  // form shows in both.
  return strippingControlCharacters(name + "/" + version + " macOS");
}

std::optional<platform::Url> TarnCreditsAccountManager::topUpURL(std::string_view portalBase, TarnLanguage language) {
  const std::string path = language == TarnLanguage::tr ? "/kredi" : "/en/credits";
  return platform::Url::parse(std::string(trimmingSlashes(portalBase)) + path);
}

std::optional<platform::Url> TarnCreditsAccountManager::budgetsURL(std::string_view portalBase, TarnLanguage language) {
  const std::string path = language == TarnLanguage::tr ? "/kullanim" : "/en/usage";
  return platform::Url::parse(std::string(trimmingSlashes(portalBase)) + path);
}

// Both request senders build their address here, before anything is sent. Plain http passes only
// for a loopback host, and an address without a host is refused whatever its scheme.
platform::Url TarnCreditsAccountManager::secureEndpoint(std::string_view base, std::string_view path) {
  const auto url = platform::Url::parse(std::string(base) + std::string(path));
  if (!url) throw TarnCreditsError::invalidGatewayURL();
  const std::string scheme = url->scheme();
  const auto host = url->host();
  if (!host || host->empty()) throw TarnCreditsError::invalidGatewayURL();
  if (scheme == "https") return *url;
  if (scheme == "http" && platform::isLoopbackHost(*host)) return *url;
  throw TarnCreditsError::invalidGatewayURL();
}

std::string TarnCreditsAccountManager::tokenKey(std::string_view gatewayURL) {
  return std::string(tokenKeyPrefix) + std::string(gatewayURL);
}

// MARK: - The account map

TarnCreditsAccountManager::LoadedMap TarnCreditsAccountManager::readMap(const std::string& path) {
  LoadedMap loaded;
  const platform::FileStatus status = platform::FileIO::status(path);
  if (!status.exists) return loaded;
  // Set ahead of the reading, so each early return below reports unreadable. Only a parsed JSON
  // object changes it to present; an empty file or a JSON array therefore counts as unreadable.
  loaded.state = MapState::unreadable;
  std::string bytes;
  try {
    bytes = platform::FileIO::readFile(path);
  } catch (const platform::FileError&) {
    return loaded;
  }
  auto value = platform::JsonReader::parse(bytes);
  if (!value || !value->is_object()) return loaded;
  loaded.state = MapState::present;
  loaded.map = std::move(*value);
  return loaded;
}

// A missing key, a value that is not text and a blank one all count as no token, which lets
// savedToken go on to the legacy file.
std::optional<std::string> TarnCreditsAccountManager::tokenFrom(const LoadedMap& loaded, const std::string& key) {
  if (loaded.state != MapState::present) return std::nullopt;
  const auto found = loaded.map.find(key);
  if (found == loaded.map.end() || !found->is_string()) return std::nullopt;
  std::string token = trimmed(found->get_ref<const std::string&>());
  if (token.empty()) return std::nullopt;
  return token;
}

// Renames an unreadable map within its folder, so that saveToken can start a new one without
// destroying the old content. False tells saveToken to leave that path alone.
bool TarnCreditsAccountManager::keepAside(const std::string& path) {
  // Only a file is moved: a folder or device at the map's path is left alone, and no map is written there.
  if (!platform::FileIO::status(path).isRegularFile) return false;
  const std::string stem = path + ".unreadable-" + utcStamp();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The first try uses the bare stamp; later ones add "-1" up to "-99", for several files set
    // aside within the same second.
    const std::string target = attempt == 0 ? stem : fmt::format("{}-{}", stem, attempt);
    // rename replaces an existing target, so a taken name must be skipped to keep the earlier
    // copy.
    if (platform::FileIO::exists(target)) continue;
    return std::rename(path.c_str(), target.c_str()) == 0;
  }
  return false;
}

// Saving is best effort: a failure returns quietly and the caller is not told. A sign-in therefore
// still returns its token when the disk refuses the write.
void TarnCreditsAccountManager::persistPrivateMap(const nlohmann::json& map, const std::string& path) {
  const std::string folder = platform::FilePaths::deletingLastComponent(path);
  try {
    platform::FileIO::createDirectories(folder, 0700);
  } catch (const platform::FileError&) {
    return;
  }
  ::chmod(folder.c_str(), 0700);  // a failure leaves the folder as it was
  // The whole map is encoded before the file is touched, so a map that cannot be encoded leaves
  // the old file as it was.
  std::string bytes;
  try {
    bytes = platform::JsonWriter::write(map, platform::JsonStyle::pretty);
  } catch (const platform::JsonEncodingError&) {
    return;
  }
  try {
    // Created 0600 from the first byte; an existing file is made 0600 too.
    platform::FileIO::writePrivateFileAtomically(path, bytes);
  } catch (const platform::FileError&) {
  }
}

std::optional<std::string> TarnCreditsAccountManager::savedToken() {
  const std::string key = tokenKey(resolvedGatewayURL(gatewayURLOverride_));
  std::lock_guard lock(mapMutex_);
  // The primary file wins. The legacy file counts only when the primary has no usable token for
  // this gateway, and a token found there is not copied over.
  if (auto token = tokenFrom(readMap(primaryAccountFile_), key)) return token;
  if (legacyKestrowAccountFile_)
    if (auto token = tokenFrom(readMap(*legacyKestrowAccountFile_), key)) return token;
  return std::nullopt;
}

void TarnCreditsAccountManager::saveToken(std::string_view token) {
  const std::string value = trimmed(token);
  // A blank token is ignored and does not erase the stored one; removal is the work of
  // clearLocalToken.
  if (value.empty()) return;
  const std::string key = tokenKey(resolvedGatewayURL(gatewayURLOverride_));
  // Held from reading to writing, so two threads using this manager cannot write back maps that
  // lack each other's change.
  std::lock_guard lock(mapMutex_);
  auto store = [&](const std::string& path) {
    LoadedMap loaded = readMap(path);
    // The map is shared with sibling products: a file that cannot be read as one is kept, not lost.
    if (loaded.state == MapState::unreadable && !keepAside(path)) return;
    // A missing map, or one just set aside, starts as an empty object. A present one keeps its
    // other keys, and only this gateway's entry changes.
    if (loaded.state != MapState::present) loaded.map = nlohmann::json::object();
    loaded.map[key] = value;
    persistPrivateMap(loaded.map, path);
  };
  store(primaryAccountFile_);
  if (legacyKestrowAccountFile_) store(*legacyKestrowAccountFile_);
}

void TarnCreditsAccountManager::clearLocalToken() {
  const std::string key = tokenKey(resolvedGatewayURL(gatewayURLOverride_));
  std::lock_guard lock(mapMutex_);
  auto clear = [&](const std::string& path) {
    LoadedMap loaded = readMap(path);
    // Nothing is written when the key is not there, so signing out creates no file and leaves an
    // unreadable one untouched.
    if (loaded.state != MapState::present || !loaded.map.contains(key)) return;
    loaded.map.erase(key);
    persistPrivateMap(loaded.map, path);
  };
  clear(primaryAccountFile_);
  // Both files must lose the key, otherwise savedToken would find the legacy copy and the user
  // would still be signed in.
  if (legacyKestrowAccountFile_) clear(*legacyKestrowAccountFile_);
}

// MARK: - Requests

std::string TarnCreditsAccountManager::chooseToken(const std::optional<std::string>& tokenOverride) {
  // A given override is final: if it cannot be used, the call fails as not signed in and does not
  // fall back to the saved token.
  std::optional<std::string> token = tokenOverride ? tokenOverride : savedToken();
  // A token that would break the header line is as good as none.
  if (!token || holdsLineBreakOrNul(*token)) throw TarnCreditsError::notSignedIn();
  return *token;
}

// Sends one request with the token and returns only 2xx answers; other outcomes are thrown, so
// callers can decode the body straight away.
platform::HttpResponse TarnCreditsAccountManager::sendAuthorized(std::string_view method, std::string_view path,
                                                                 const std::string& token,
                                                                 std::optional<std::string> jsonBody,
                                                                 double timeoutSeconds) {
  // Comes before the token is put into a header, so a refused gateway address throws with nothing
  // sent.
  const platform::Url url = secureEndpoint(resolvedGatewayURL(gatewayURLOverride_), path);
  platform::HttpRequest request;
  request.method = std::string(method);
  request.url = url.absoluteString();
  request.timeoutSeconds = timeoutSeconds;
  request.headers.emplace_back("Authorization", "Bearer " + token);
  request.headers.emplace_back("X-Veyra-App", currentAppHeader());
  if (jsonBody) request.headers.emplace_back("Content-Type", "application/json");
  request.body = std::move(jsonBody);
  platform::HttpResponse response = session_->send(request);
  if (response.status == 0) throw TarnCreditsError::serverError(0, "No HTTP response");
  // Tested ahead of the general range check, which would otherwise report an expired sign-in as an
  // ordinary server error.
  if (response.status == 401) throw TarnCreditsError::unauthorized();
  if (response.status < 200 || response.status > 299)
    throw TarnCreditsError::serverError(
        response.status, platform::TextScanning::isValidUTF8(response.body) ? response.body : std::string());
  return response;
}

TarnCreditAccountProfile TarnCreditsAccountManager::fetchProfile(const std::optional<std::string>& tokenOverride) {
  const std::string token = chooseToken(tokenOverride);
  const auto response = sendAuthorized("GET", "/v1/me", token, std::nullopt, profileTimeoutSeconds);
  return TarnCreditAccountProfile::decode(response.body);
}

std::optional<TarnAppBudgetStatus> TarnCreditsAccountManager::saveAppBudget(
    std::string_view app, std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
    std::optional<double> lowBalanceThresholdCredits, const std::optional<std::string>& tokenOverride) {
  const std::string token = chooseToken(tokenOverride);
  const std::string name = trimmed(app);
  // Reported with status 400 like a refusal by the gateway, but no request is sent.
  if (name.empty()) throw TarnCreditsError::serverError(400, std::string(kMissingApp));

  // A cap that is not above 0 (NaN included) goes out as null: no cap.
  auto capValue = [](std::optional<double> value) -> nlohmann::json {
    if (value && *value > 0) return *value;
    return nullptr;
  };
  nlohmann::json body = nlohmann::json::object();
  body["app"] = name;
  body["daily_limit_credits"] = capValue(dailyLimitCredits);
  body["monthly_limit_credits"] = capValue(monthlyLimitCredits);
  // Both caps are always in the body, but an absent threshold leaves its key out. A threshold of 0
  // is present, so it goes out as null.
  if (lowBalanceThresholdCredits) body["low_balance_threshold_credits"] = capValue(lowBalanceThresholdCredits);
  std::string bytes = platform::JsonWriter::write(body);

  const auto response = sendAuthorized("PUT", "/v1/app-budgets", token, std::move(bytes), budgetTimeoutSeconds);
  // Failures have thrown by now. An empty result means the gateway accepted the budget but its
  // answer held none that could be read.
  return TarnAppBudgetStatus::fromSaveAnswer(response.body);
}

void TarnCreditsAccountManager::deleteAppBudget(std::string_view app, const std::optional<std::string>& tokenOverride) {
  const std::string token = chooseToken(tokenOverride);
  const std::string name = trimmed(app);
  if (name.empty()) throw TarnCreditsError::serverError(400, std::string(kMissingApp));
  // One path segment: the path characters without "/", "?" and "#".
  const std::string segment = platform::Url::percentEncode(name, "!$&'()*+,;=:@");
  // A name such as "a/b" travels as "a%2Fb"; with a bare slash the request would address a
  // different path. The response is not needed, since a failure throws.
  sendAuthorized("DELETE", "/v1/app-budgets/" + segment, token, std::nullopt, budgetTimeoutSeconds);
}

TarnGatewayAIModelsResponse TarnCreditsAccountManager::fetchAvailableAIProviders(
    const std::optional<std::string>& tokenOverride) {
  const std::string token = chooseToken(tokenOverride);
  const auto response = sendAuthorized("GET", "/v1/ai/models", token, std::nullopt, modelsTimeoutSeconds);
  return TarnGatewayAIModelsResponse::decode(response.body);
}

// The logout request goes first because it needs the token that clearLocalToken removes. The
// separate try blocks make sure that a failure while reading or sending does not stop the removal.
// An exception that escaped this noexcept function would end the program.
void TarnCreditsAccountManager::signOut() noexcept {
  try {
    const auto token = savedToken();
    if (token && !holdsLineBreakOrNul(*token)) {
      try {
        sendAuthorized("POST", "/v1/logout", *token, std::nullopt, logoutTimeoutSeconds);
      } catch (...) {
        // The gateway's answer does not matter: the local token goes either way.
      }
    }
  } catch (...) {
  }
  try {
    clearLocalToken();
  } catch (...) {
  }
}

// MARK: - Sign-in

namespace {

// Takes the promise by value, so the coroutine's own copy keeps it alive even after the waiting
// thread has given up.
asio::awaitable<void> refreshSharedStore(std::shared_ptr<std::promise<void>> done) {
  try {
    co_await TarnCreditsAccountStore::shared().refresh();
  } catch (...) {
    // The store publishes its own failures; a cancelled refresh has nothing to report.
  }
  // Reached after success and after failure alike; otherwise the waiter would sit out its full
  // time limit.
  done->set_value();
}

// The shared store lives on the main queue: the refresh runs there while this thread waits for it,
// bounded, since nothing guarantees that the main queue is being served.
void refreshSharedStoreAndWait() {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  platform::MainQueue::post([done] { platform::MainTask::spawn(refreshSharedStore(done)); });
  // Waiting on the main queue's own thread would block the very refresh being waited for. Here the
  // refresh stays queued and runs after this call returns.
  if (platform::MainQueue::context().get_executor().running_in_this_thread()) return;
  // When the time runs out the sign-in simply goes on; the refresh is not cancelled and may still
  // finish.
  finished.wait_for(std::chrono::seconds(60));
}

}  // namespace

void TarnCreditsAccountManager::setBrowserOpener(TarnBrowserOpener opener) {
  std::lock_guard lock(openerMutex_);
  browserOpener_ = std::move(opener);
}

std::optional<platform::Url> TarnCreditsAccountManager::connectURL(std::string_view portalBase,
                                                                   std::string_view redirectURI,
                                                                   std::string_view challenge, std::string_view state,
                                                                   std::string_view client) {
  const std::string page = std::string(trimmingSlashes(portalBase)) + "/baglan";
  const auto base = platform::Url::parse(page);
  // The query is appended as text, so the base must not bring its own. With a base such as
  // "portal?x=1", the added "/baglan" would land in the query instead of the path.
  if (!base || base->scheme().empty() || !base->host() || base->query() || base->fragment()) return std::nullopt;
  // Query values are encoded as the query set allows, minus the separators "&" and "=" and "+" (which
  // form-style readers take for a blank).
  constexpr std::string_view allowed = "!$'()*,;:@/?";
  auto item = [&](std::string_view name, std::string_view value) {
    return std::string(name) + "=" + platform::Url::percentEncode(value, allowed);
  };
  // S256 tells the portal that the challenge is the SHA-256 of a verifier, which redeemConnectCode
  // later presents. Encoding turns a client of "Veyra/1.0.0 macOS" into "Veyra/1.0.0%20macOS".
  const std::string query = item("redirect_uri", redirectURI) + "&" + item("code_challenge", challenge) + "&" +
                            item("code_challenge_method", "S256") + "&" + item("state", state) + "&" +
                            item("client", client);
  return platform::Url::parse(page + "?" + query);
}

// Runs the whole browser sign-in on the calling thread and returns the token, already passed to
// saveToken. The order matters: listen, build the address, announce it, open the browser, wait for
// the callback, redeem, answer the browser.
std::string TarnCreditsAccountManager::startOneClickSignIn(
    std::string_view portalBase, double timeoutSeconds, bool openBrowser, bool syncSharedStore,
    const std::function<void(const platform::Url&)>& onConnectURLReady,
    std::shared_ptr<TarnLoopbackCancelSignal> cancelSignal) {
  // The verifier stays in this process until the code is redeemed, and only its hash goes into the
  // address. A code seen by someone else is of no use without it.
  const std::string verifier = TarnPKCECrypto::randomBase64URL(32);
  const std::string challenge = TarnPKCECrypto::sha256Base64URL(verifier);
  const std::string state = TarnPKCECrypto::randomBase64URL(16);

  // Bound before the address is built, because the port is part of the redirect, and before the
  // browser starts, so that an early callback finds a listener.
  const TarnLoopbackHTTP::Listener listener = TarnLoopbackHTTP::bindEphemeralLoopback();
  if (!cancelSignal) cancelSignal = std::make_shared<TarnLoopbackCancelSignal>();
  // Each throw statement below, and the final return, must run this first, or the listening socket
  // would stay open. A new exit path needs the same call.
  auto closeAll = [&] {
    TarnLoopbackHTTP::closeSocket(listener.fd);
    cancelSignal->close();
  };

  const std::string redirect = "http://127.0.0.1:" + std::to_string(listener.port);
  const auto url = connectURL(portalBase, redirect, challenge, state, currentAppHeader());
  // The page gets the challenge and sends the code back: it must be a secure page, or one on this machine.
  if (!url || (openBrowser && !TarnBrowserOpener::isSafeToOpen(*url))) {
    closeAll();
    throw TarnCreditsError::invalidGatewayURL();
  }

  // Called before the browser opens, so the address can already be on screen if no browser
  // appears. An exception from the callback ends the sign-in.
  if (onConnectURLReady) {
    try {
      onConnectURLReady(*url);
    } catch (...) {
      closeAll();
      throw;
    }
  }
  if (openBrowser) {
    TarnBrowserOpener opener;
    {
      // The opener is copied under the lock and called outside it, so a slow one does not hold up
      // setBrowserOpener.
      std::lock_guard lock(openerMutex_);
      opener = browserOpener_;
    }
    (void)opener.open(*url);  // a browser that does not open leaves the address on screen
  }

  auto outcome = TarnLoopbackHTTP::blockingAcceptLoop(listener.fd, state, timeoutSeconds, *cancelSignal);
  if (auto* error = std::get_if<TarnCreditsError>(&outcome)) {
    closeAll();
    throw *error;
  }
  // The browser's connection is still open here and gets its page only once the outcome of
  // redeeming is known. Both branches below must answer and close clientFD.
  const TarnLoopbackCallbackHit hit = std::get<TarnLoopbackCallbackHit>(outcome);
  const TarnLanguage language = TarnLanguage::current();

  std::string token;
  try {
    token = redeemConnectCode(hit.code, verifier);
  } catch (...) {
    TarnLoopbackHTTP::writeRawResponse(hit.clientFD, TarnLoopbackPages::redeemFailureResponse(language));
    TarnLoopbackHTTP::closeAfterAnswer(hit.clientFD);
    closeAll();
    throw;
  }
  TarnLoopbackHTTP::writeRawResponse(hit.clientFD, TarnLoopbackPages::successResponse(language));
  // The success page is already written, so the browser need not wait for this refresh, which can
  // take up to a minute. It comes after redeeming because the store needs the saved token.
  if (syncSharedStore) refreshSharedStoreAndWait();
  TarnLoopbackHTTP::closeAfterAnswer(hit.clientFD);
  closeAll();
  return token;
}

// Unlike sendAuthorized, this returns failing statuses too, because pollDeviceSignIn reads its
// progress from the body of such answers. Only a missing response throws here.
platform::HttpResponse TarnCreditsAccountManager::sendSignInRequest(std::string_view path, const nlohmann::json& body) {
  // Codes and verifiers go only where tokens may go.
  const platform::Url url = secureEndpoint(resolvedGatewayURL(gatewayURLOverride_), path);
  platform::HttpRequest request;
  request.method = "POST";
  request.url = url.absoluteString();
  request.timeoutSeconds = signInRequestTimeoutSeconds;
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = platform::JsonWriter::write(body);
  platform::HttpResponse response = session_->send(request);
  if (response.status == 0) throw TarnCreditsError::serverError(0, "No HTTP response");
  return response;
}

namespace {

std::string bodyText(const platform::HttpResponse& response) {
  return platform::TextScanning::isValidUTF8(response.body) ? response.body : std::string();
}

bool isSuccess(long status) { return status >= 200 && status <= 299; }

// An empty token counts as none, so a 2xx answer that carries one is not taken for a sign-in.
std::optional<std::string> accessToken(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find("access_token");
  if (found == object.end() || !found->is_string()) return std::nullopt;
  std::string token = found->get<std::string>();
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace

std::string TarnCreditsAccountManager::redeemConnectCode(std::string_view code, std::string_view codeVerifier) {
  // The portal issues text codes; bytes that are not UTF-8 (from a forged or garbled callback) cannot be
  // one, nor travel in the JSON body. The sign-in fails as a code that could not be redeemed.
  if (!platform::TextScanning::isValidUTF8(code))
    throw TarnCreditsError::signInFailed(TarnLoopbackPages::redeemFailureTitle(TarnLanguage::current()));
  nlohmann::json body = nlohmann::json::object();
  body["code"] = std::string(code);
  body["code_verifier"] = std::string(codeVerifier);
  const platform::HttpResponse response = sendSignInRequest("/v1/connect/token", body);
  // A 2xx answer without a usable token falls through to the throw at the end, so the resulting
  // error can carry a status such as 200.
  if (isSuccess(response.status)) {
    const auto value = platform::JsonReader::parse(response.body);
    if (value) {
      if (auto token = accessToken(*value)) {
        saveToken(*token);
        return *token;
      }
    }
  }
  throw TarnCreditsError::serverError(response.status, bodyText(response));
}

TarnDeviceSignInStart TarnCreditsAccountManager::startDeviceSignIn(std::string_view clientName) {
  nlohmann::json body = nlohmann::json::object();
  body["client"] = std::string(clientName) + " macOS";
  const platform::HttpResponse response = sendSignInRequest("/v1/device/code", body);
  if (!isSuccess(response.status)) throw TarnCreditsError::serverError(response.status, bodyText(response));
  return TarnDeviceSignInStart::decode(response.body);
}

// Sends one poll and returns at once; pacing and repeating are left to the caller. An approved
// answer also saves the token.
TarnDevicePollResult TarnCreditsAccountManager::pollDeviceSignIn(std::string_view deviceCode) {
  nlohmann::json body = nlohmann::json::object();
  body["device_code"] = std::string(deviceCode);
  const platform::HttpResponse response = sendSignInRequest("/v1/device/token", body);
  auto parsed = platform::JsonReader::parse(response.body);
  // A body that is not a JSON object becomes an empty one, so the lookups below find nothing and
  // the call ends in the server error.
  const nlohmann::json object = parsed && parsed->is_object() ? std::move(*parsed) : nlohmann::json::object();
  if (isSuccess(response.status)) {
    if (auto token = accessToken(object)) {
      saveToken(*token);
      return TarnDevicePollResult::approved(*token);
    }
  }
  const auto error = object.find("error");
  // Read whatever the status is: a 400 with "authorization_pending" is a normal step and gives
  // pending, not an error. A text not listed here falls through to the throw.
  if (error != object.end() && error->is_string()) {
    const std::string& text = error->get_ref<const std::string&>();
    if (text == "authorization_pending") return TarnDevicePollResult::pending();
    if (text == "slow_down") return TarnDevicePollResult::slowDown();
    if (text == "access_denied") return TarnDevicePollResult::denied();
    if (text == "expired_token" || text == "invalid_grant") return TarnDevicePollResult::expired();
  }
  throw TarnCreditsError::serverError(response.status, bodyText(response));
}

}  // namespace tarn
