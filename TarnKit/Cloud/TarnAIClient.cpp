/*
 * Turns a prompt pair and a configuration into an authorized POST, runs it and delivers the
 * assistant's text, whole through completeNow or piece by piece through a stream. Both routes use
 * buildRequest, which leaves the credential rules to authorizedPost, so a refused credential
 * throws before anything is sent. complete runs completeNow on a worker, while completeStreaming
 * starts a thread that runs produce and pushes deltas into the shared stream state. For the
 * credits provider both routes hand balances to notifyBillingUpdate, which prefers the client's
 * own callback to the process-wide receiver behind the mutex.
 */
#include "TarnKit/Cloud/TarnAIClient.h"

#include "TarnKit/Cloud/TarnCreditsAccountStore.h"

#include <chrono>
#include <future>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnAIChatWire.h"
#include "TarnKit/Cloud/TarnAIClientError.h"
#include "TarnKit/Cloud/TarnAIStreamDecoder.h"
#include "TarnKit/Cloud/TarnAIStreamLineSplitter.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"

namespace tarn {

namespace {

// Guards the receiver returned by storeReceiver. As a function-local static it is built on first
// use, so the order in which static objects of other files are initialised does not matter.
std::mutex& storeReceiverMutex() {
  static std::mutex mutex;
  return mutex;
}

// Live balances go to the process's credits store unless the application installs another receiver.
TarnAIClient::BillingUpdate& storeReceiver() {
  // The function returns a reference to the one shared object, so callers hold storeReceiverMutex
  // for as long as they read or replace it.
  static TarnAIClient::BillingUpdate receiver = [](std::optional<double> availableUSD,
                                                   std::optional<double> creditsAvailable) {
    TarnCreditsAccountStore::shared().applyLiveBillingBalance(availableUSD, creditsAvailable);
  };
  return receiver;
}

bool isSuccess(long status) { return status >= 200 && status <= 299; }

// A saved gateway token goes only where TarnCreditsAccountManager sends it: https, or http on a
// loopback host.
// A credential (the saved token or the user's own key) travels only over https or to this machine.
bool mayCarryCredential(std::string_view endpoint) {
  // Called for its check alone: the result is dropped, and a TarnCreditsError is turned into false
  // so that each caller can throw the error that fits its credential. Other exceptions pass
  // through.
  try {
    TarnCreditsAccountManager::secureEndpoint(endpoint, "");
    return true;
  } catch (const TarnCreditsError&) {
    return false;
  }
}

}  // namespace

TarnAIClient::TarnAIClient(std::shared_ptr<platform::HttpTransport> session, TarnCreditsAccountManager& accountManager,
                           BillingUpdate onBillingUpdate)
    : session_(session ? std::move(session) : platform::HttpTransport::shared()),
      accountManager_(&accountManager),
      onBillingUpdate_(std::move(onBillingUpdate)) {}

void TarnAIClient::setStoreBillingReceiver(BillingUpdate receiver) {
  std::lock_guard lock(storeReceiverMutex());
  storeReceiver() = std::move(receiver);
}

platform::HttpRequest TarnAIClient::buildRequest(std::string_view systemPrompt, std::string_view userPrompt,
                                                 const TarnAIConfig& config, const std::optional<std::string>& apiKey,
                                                 bool stream) const {
  // The credentials are settled first, so a failure there throws before a body is written.
  // Streaming gets 180 seconds instead of 90, and the event-stream Accept header is left out for
  // Ollama, which streams JSON lines rather than server-sent events.
  platform::HttpRequest request = authorizedPost(
      config, apiKey, *accountManager_, stream ? streamingIdleTimeoutSeconds : requestTimeoutSeconds,
      stream && config.provider != TarnAIProvider::ollamaLocal ? std::optional<std::string>("text/event-stream")
                                                               : std::nullopt);
  request.body = TarnAIChatWire::requestBody(systemPrompt, userPrompt, config, stream);
  return request;
}

platform::HttpRequest TarnAIClient::authorizedPost(const TarnAIConfig& config, const std::optional<std::string>& apiKey,
                                                   TarnCreditsAccountManager& accountManager, double timeoutSeconds,
                                                   const std::optional<std::string>& accept) {
  if (!platform::Url::parse(config.endpointURL)) throw TarnAIClientError::invalidEndpoint();

  // Trimmed because pasted keys often carry a line break, which must not end up in a header. A key
  // of nothing but blanks counts as no key.
  const std::string key = apiKey ? platform::UnicodeText::trimmingWhitespaceAndNewlines(*apiKey) : std::string();
  std::optional<std::string> token;
  switch (config.provider.value()) {
    case TarnAIProvider::ollamaLocal:
      // No token is set, so a key passed along with this provider is not sent.
      break;
    case TarnAIProvider::openAI:
      if (key.empty()) throw TarnAIClientError::missingAPIKey();
      if (!mayCarryCredential(config.endpointURL)) throw TarnAIClientError::invalidEndpoint();
      token = key;
      break;
    case TarnAIProvider::veyraCredits:
      // A key given by the caller takes precedence over the saved token, which is then not even
      // read. The two differ in the error for an unfit endpoint: invalidEndpoint for the key,
      // notSignedIn for the saved token.
      if (!key.empty()) {
        if (!mayCarryCredential(config.endpointURL)) throw TarnAIClientError::invalidEndpoint();
        token = key;
      } else {
        token = accountManager.savedToken();
        if (!token || token->empty()) throw TarnAIClientError::missingAPIKey();
        if (!mayCarryCredential(config.endpointURL)) throw TarnCreditsError::notSignedIn();
      }
      break;
  }

  platform::HttpRequest request;
  request.method = "POST";
  request.url = config.endpointURL;
  request.timeoutSeconds = timeoutSeconds;
  request.headers.emplace_back("Content-Type", "application/json");
  if (accept) request.headers.emplace_back("Accept", *accept);
  if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
  if (config.provider == TarnAIProvider::veyraCredits)
    request.headers.emplace_back("X-Veyra-App", TarnCreditsAccountManager::currentAppHeader());
  return request;
}

void TarnAIClient::notifyBillingUpdate(const TarnAIBillingBalance& balance, const std::function<bool()>& stop) const {
  // Replies without any balance stop here, so a receiver is not called with two absent values.
  if (!balance.hasAny()) return;
  if (onBillingUpdate_) {
    onBillingUpdate_(balance.availableUSD, balance.creditsAvailable);
    return;
  }
  // Copied under the lock and called after its release. Calling it while holding the lock would
  // block a receiver that itself calls setStoreBillingReceiver.
  BillingUpdate receiver;
  {
    std::lock_guard lock(storeReceiverMutex());
    receiver = storeReceiver();
  }
  if (!receiver) return;
  asio::io_context& mainQueue = platform::MainQueue::context();
  // On the main queue's own thread the receiver has to run directly: posting it and then waiting
  // would block the very thread that should run it.
  if (mainQueue.get_executor().running_in_this_thread()) {
    receiver(balance.availableUSD, balance.creditsAvailable);
    return;
  }
  // Shared with the posted closure, because the wait below can be given up while the closure is
  // still queued. For the same reason the closure holds copies of the receiver and the balance,
  // not references.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  asio::post(mainQueue, [receiver, balance, done] {
    try {
      receiver(balance.availableUSD, balance.creditsAvailable);
    } catch (...) {
      // The store never fails; a receiver that throws must not take the main queue down.
    }
    // Placed after the try block so that the waiting thread is released even when the receiver
    // throws.
    done->set_value();
  });
  if (!stop) {
    finished.wait();
    return;
  }
  // Polled every 10 ms because stop is a plain function that cannot wake the wait. Should the main
  // thread be held up until this stream ends, the posted receiver cannot run, and stop is the way
  // out.
  while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    if (stop()) return;
}

std::string TarnAIClient::completeNow(std::string_view systemPrompt, std::string_view userPrompt,
                                      const TarnAIConfig& config, const std::optional<std::string>& apiKey,
                                      const std::shared_ptr<platform::HttpCancellation>& cancellation) const {
  const platform::HttpRequest request = buildRequest(systemPrompt, userPrompt, config, apiKey, false);
  const platform::HttpResponse response = session_->sendCancellable(request, cancellation);
  if (!isSuccess(response.status))
    throw TarnAIChatWire::parseHTTPError(static_cast<int>(response.status), response.body);
  const std::optional<nlohmann::json> object = TarnAIChatWire::parseObject(response.body);
  // Reported before the text is looked at, so a reply that ends in emptyResponse still updates the
  // balance. When the body is not a JSON object, the headers alone are read.
  if (config.provider == TarnAIProvider::veyraCredits)
    notifyBillingUpdate(TarnAIChatWire::extractBillingBalance(&response, object ? &*object : nullptr));
  std::optional<std::string> text = object ? TarnAIChatWire::extractNonStreamingContent(*object) : std::nullopt;
  if (!text) throw TarnAIClientError::emptyResponse();
  return std::move(*text);
}

asio::awaitable<std::string> TarnAIClient::complete(std::string systemPrompt, std::string userPrompt,
                                                    TarnAIConfig config, std::optional<std::string> apiKey) const {
  // The caller's cancellation ends the transfer too, so that the server stops generating (and billing).
  auto cancellation = std::make_shared<platform::HttpCancellation>();
  // The closure owns copies of the client and the arguments, so the work on the other thread does
  // not depend on this coroutine's frame. The cancellation handle is shared with onCancel below.
  auto work = [client = *this, systemPrompt = std::move(systemPrompt), userPrompt = std::move(userPrompt),
               config = std::move(config), apiKey = std::move(apiKey),
               cancellation] { return client.completeNow(systemPrompt, userPrompt, config, apiKey, cancellation); };
  // Named, not written inside the co_await: g++ 12 destroys such a closure twice (see runOnWorker).
  std::function<void()> onCancel = [cancellation] { cancellation->cancel(); };
  co_return co_await platform::runOnWorker(std::move(work), std::move(onCancel));
}

namespace {

// The producer of one stream, on the stream's own thread.
void produce(const TarnAIClient& client, const std::shared_ptr<platform::HttpTransport>& session,
             TarnAIChatStream::State& state, const std::string& systemPrompt, const std::string& userPrompt,
             const TarnAIConfig& config, const std::optional<std::string>& apiKey) {
  const TarnAIProvider provider = config.provider;
  // May throw for a bad endpoint or a missing key; completeStreaming catches that and passes it on
  // through the stream.
  const platform::HttpRequest request = client.buildRequest(systemPrompt, userPrompt, config, apiKey, true);
  if (state.isCancelled()) return;

  long status = 0;
  std::string errorBody;
  bool ended = false;
  // A reply without a single event (a captive portal's page, say) is no answer; an error event ends it
  // as a failure, not with the partial text.
  bool sawEvent = false;
  // Carried from one line to the next: a line that announces an error tells the decoder how to
  // read the line after it.
  bool afterErrorEvent = false;
  std::optional<std::string> failure;
  TarnAIBillingBalance running;
  TarnAIStreamLineSplitter splitter;
  // Returning false ends the reading, after a failure, after the closing event or on cancellation.
  const std::function<bool(std::string_view)> onLine = [&](std::string_view line) {
    if (state.isCancelled()) return false;
    TarnAIStreamEvent event = TarnAIStreamDecoder::decodeLine(provider, line, afterErrorEvent);
    afterErrorEvent = event.announcesError;
    sawEvent = sawEvent || event.isEvent;
    if (event.failure) {
      failure = std::move(event.failure);
      ended = true;
      return false;
    }
    // The two values are merged separately, so an event that reports only dollars keeps the
    // credits from an earlier event or from the headers.
    if (event.balance.availableUSD) running.availableUSD = event.balance.availableUSD;
    if (event.balance.creditsAvailable) running.creditsAvailable = event.balance.creditsAvailable;
    // Pushed before the end is noted, so that text carried by the closing event is still
    // delivered.
    if (event.delta) state.push(std::move(*event.delta));
    if (event.ends) ended = true;
    return !ended;
  };

  platform::HttpStreamReceiver receiver;
  receiver.onResponse = [&](const platform::HttpResponse& head) {
    status = head.status;
    // Starts from the headers; balances in later events replace these values.
    if (isSuccess(status) && provider == TarnAIProvider::veyraCredits)
      running = TarnAIChatWire::extractBillingBalance(&head, nullptr);
    return !state.isCancelled();
  };
  receiver.onBodyChunk = [&](std::string_view chunk) {
    if (state.isCancelled()) return false;
    if (!isSuccess(status)) {
      // Cannot underflow, because each append is cut to the room left. With 8000 bytes held, a
      // chunk of 500 adds 192, reaches 8192 and stops the transfer.
      const std::size_t room = TarnAIClient::streamingErrorBodyLimit - errorBody.size();
      errorBody.append(chunk.substr(0, room));
      // Our own stop, once the error body holds as much as we read.
      return errorBody.size() < TarnAIClient::streamingErrorBodyLimit;
    }
    splitter.feed(chunk, onLine);
    return !ended && !state.isCancelled();
  };

  const platform::HttpStreamEnd end = session->stream(request, receiver, state.cancellation);
  // Comes before the status check: a transfer cancelled before its head arrived leaves status at
  // 0, which would otherwise be reported as an HTTP error.
  if (end == platform::HttpStreamEnd::cancelled || state.isCancelled()) return;
  if (!isSuccess(status)) throw TarnAIChatWire::parseHTTPError(static_cast<int>(status), errorBody);
  // Can still hand a last line to onLine, so it has to run before failure and sawEvent are judged.
  // It is skipped once an event has ended the stream.
  if (!ended) splitter.finish(onLine);
  if (state.isCancelled()) return;
  if (failure) throw TarnAIChatWire::parseStreamError(*failure);
  if (!sawEvent) throw TarnAIClientError::emptyResponse();
  // Sent once, with the latest values, after the stream has succeeded. The stop function keeps a
  // cancelled stream from waiting on the main queue.
  if (provider == TarnAIProvider::veyraCredits)
    client.notifyBillingUpdate(running, [&state] { return state.isCancelled(); });
}

}  // namespace

TarnAIChatStream TarnAIClient::completeStreaming(std::string systemPrompt, std::string userPrompt, TarnAIConfig config,
                                                 std::optional<std::string> apiKey) const {
  auto state = std::make_shared<TarnAIChatStream::State>();
  // The thread works on its own copies and shares ownership of the state, since this function
  // returns while the transfer is still running.
  state->producer = std::thread([client = *this, state, systemPrompt = std::move(systemPrompt),
                                 userPrompt = std::move(userPrompt), config = std::move(config),
                                 apiKey = std::move(apiKey)] {
    try {
      // The session is passed separately because produce is a free function and cannot reach the
      // private member; this lambda, written inside a member function, can.
      produce(client, client.session_, *state, systemPrompt, userPrompt, config, apiKey);
      state->finish();
    } catch (...) {
      // A failure that the cancellation caused is no failure: the consumer asked for the end.
      state->finish(state->isCancelled() ? nullptr : std::current_exception());
    }
  });
  return TarnAIChatStream(std::move(state));
}

}  // namespace tarn
