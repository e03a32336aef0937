#include "Platform/Net/CurlHttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Net/HttpTransportError.h"
#include "Platform/Url/LoopbackHost.h"
#include "Platform/Url/Url.h"

namespace platform {

namespace {

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  HttpResponse response;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  // Streaming only: the receiver, whether it has had the head, and whether it asked to stop.
  CURL* handle = nullptr;
  const HttpStreamReceiver* receiver = nullptr;
  bool headDelivered = false;
  bool stoppedByReceiver = false;
  // An exception of a receiver function, carried past libcurl's C frames and rethrown afterwards.
  std::exception_ptr receiverError;
};

// Hands the status and headers to the stream receiver once the final (non-interim) head is in.
bool deliverHead(Transfer& transfer) {
  if (transfer.headDelivered) return true;
  transfer.headDelivered = true;
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  try {
    if (transfer.receiver->onResponse && !transfer.receiver->onResponse(transfer.response)) {
      transfer.stoppedByReceiver = true;
      return false;
    }
  } catch (...) {
    transfer.receiverError = std::current_exception();
    transfer.stoppedByReceiver = true;
    return false;
  }
  return true;
}

std::size_t onStreamBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  if (transfer->stoppedByReceiver || !deliverHead(*transfer)) return 0;
  try {
    if (bytes > 0 && transfer->receiver->onBodyChunk &&
        !transfer->receiver->onBodyChunk(std::string_view(data, bytes))) {
      transfer->stoppedByReceiver = true;
      return 0;  // ends the transfer; reported as the receiver's stop, not as an error
    }
  } catch (...) {
    transfer->receiverError = std::current_exception();
    transfer->stoppedByReceiver = true;
    return 0;
  }
  return bytes;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  if (transfer->response.body.size() + bytes > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  transfer->response.body.append(data, bytes);
  return bytes;
}

std::string_view trimmedHeaderPart(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // A new status line (an interim 100 answer before the real one) starts the header list afresh.
  if (line.substr(0, 5) == "HTTP/") {
    transfer->response.headers.clear();
    return bytes;
  }
  if (transfer->receiver != nullptr && (line == "\r\n" || line == "\n")) {
    // The end of a head: an interim 1xx head is followed by another one.
    long status = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && !deliverHead(*transfer)) return 0;
    return bytes;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  transfer->response.headers.emplace_back(std::string(trimmedHeaderPart(line.substr(0, colon))),
                                          std::string(trimmedHeaderPart(line.substr(colon + 1))));
  return bytes;
}

bool isContentTypeName(std::string_view name) {
  constexpr std::string_view wanted = "content-type";
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = (name[i] >= 'A' && name[i] <= 'Z') ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != wanted[i]) return false;
  }
  return true;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The platform's descriptions, which callers and their texts match on, followed by libcurl's detail.
HttpTransportError errorFor(CURLcode code, const char* detailBuffer) {
  using Kind = HttpTransportError::Kind;
  const std::string detail = detailBuffer != nullptr && detailBuffer[0] != '\0' ? detailBuffer : curl_easy_strerror(code);
  auto withDetail = [&](const char* description) { return std::string(description) + " (" + detail + ")"; };
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpTransportError(Kind::cannotConnect, withDetail("A server with the specified hostname could not be found."));
    case CURLE_COULDNT_CONNECT:
      return HttpTransportError(Kind::cannotConnect, withDetail("Could not connect to the server."));
    case CURLE_OPERATION_TIMEDOUT:
      return HttpTransportError(Kind::timedOut, withDetail("The request timed out."));
    case CURLE_GOT_NOTHING:
      return HttpTransportError(Kind::noResponse, withDetail("The network connection was lost."));
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return HttpTransportError(Kind::failed, withDetail("The network connection was lost."));
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpTransportError(Kind::unsupportedURL, "Only http and https addresses are supported.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return HttpTransportError(
          Kind::failed, withDetail("An SSL error has occurred and a secure connection to the server cannot be made."));
    default:
      return HttpTransportError(Kind::failed, "The request failed: " + detail);
  }
}

}  // namespace

// libcurl's global set-up runs on the thread that makes the first transport: run on a pool worker, it
// leaves OpenSSL's per-thread state on a thread that lives until exit, which the leak checker reports.
CurlHttpTransport::CurlHttpTransport(std::size_t maxResponseBytes) : maxResponseBytes_(maxResponseBytes) {
  initialiseCurlOnce();
}

bool CurlHttpTransport::holdsLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

namespace {

// One easy handle set up for a request, with the header list and error buffer it points to.
struct PreparedTransfer {
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, ListDeleter> headerList;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // The request's admission check, and whether it turned the connection away.
  const std::function<bool(const HttpConnectionEnds&)>* admit = nullptr;
  bool refused = false;
};

int onConnected(void* context, char* peerAddress, char* localAddress, int peerPort, int localPort) {
  auto* prepared = static_cast<PreparedTransfer*>(context);
  bool admitted = false;
  try {
    admitted = (*prepared->admit)(HttpConnectionEnds{peerAddress, peerPort, localAddress, localPort});
  } catch (...) {
  }
  if (admitted) return CURL_PREREQFUNC_OK;
  prepared->refused = true;
  return CURL_PREREQFUNC_ABORT;
}

// The error of a transfer that the request's admission check stopped.
HttpTransportError refusedConnection() {
  return HttpTransportError(HttpTransportError::Kind::cannotConnect,
                            "Could not connect to the server. (the listener was not accepted)");
}

// Checks the request and sets up the handle; the caller sets the body and header callbacks.
std::unique_ptr<PreparedTransfer> prepare(const HttpRequest& request, bool idleTimeout) {
  using Kind = HttpTransportError::Kind;
  const auto url = Url::parse(request.url);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || !url->host())
    throw HttpTransportError(Kind::unsupportedURL, "Only http and https addresses are supported.");
  if (CurlHttpTransport::holdsLineBreakOrNul(request.method) || request.method.find(' ') != std::string::npos ||
      request.method.empty())
    throw HttpTransportError(Kind::invalidHeader, "The request method is not a single word.");

  auto prepared = std::make_unique<PreparedTransfer>();
  auto& headerList = prepared->headerList;
  auto appendHeader = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
    if (extended == nullptr) throw HttpTransportError(Kind::failed, "Out of memory building the request.");
    headerList.release();
    headerList.reset(extended);
  };
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || CurlHttpTransport::holdsLineBreakOrNul(name) || name.find(':') != std::string::npos ||
        CurlHttpTransport::holdsLineBreakOrNul(value))
      // The header's name only: its value may be a secret.
      throw HttpTransportError(Kind::invalidHeader,
                               "The header '" + (CurlHttpTransport::holdsLineBreakOrNul(name) ? std::string("?") : name) +
                                   "' holds a line break or NUL.");
    // "Name;" is libcurl's way to send a header with an empty value.
    appendHeader(value.empty() ? name + ";" : name + ": " + value);
  }
  // No "Expect: 100-continue" round trip before bodies, and no form content type that the caller
  // did not ask for.
  appendHeader("Expect:");
  bool hasContentType = false;
  for (const auto& header : request.headers)
    if (isContentTypeName(header.first)) hasContentType = true;
  if (!hasContentType) appendHeader("Content-Type:");

  initialiseCurlOnce();
  prepared->easy.reset(curl_easy_init());
  if (!prepared->easy) throw HttpTransportError(Kind::failed, "The HTTP library could not start a transfer.");
  CURL* h = prepared->easy.get();

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Nothing for this machine goes through a proxy (such requests carry tokens for local peers); "*"
  // covers every loopback address, which the list alone names only three of.
  curl_easy_setopt(h, CURLOPT_NOPROXY, isLoopbackHost(*url->host()) ? "*" : "localhost,127.0.0.1,::1");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, prepared->errorBuffer);
  const double seconds = std::isfinite(request.timeoutSeconds) && request.timeoutSeconds > 0 ? request.timeoutSeconds : 60;
  if (idleTimeout) {
    // A stream may run for as long as bytes keep coming; it is idle when none came for the interval.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(seconds * 1000)));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(seconds))));
  } else {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(seconds * 1000)));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  if (request.admitConnection) {
    prepared->admit = &request.admitConnection;
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, prepared.get());
  }

  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    if (request.body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    } else if (request.method == "POST") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    }
    if (request.method != "POST" || !request.body) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  return prepared;
}

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs a prepared transfer to its end; nullopt when the handle was cancelled first. A multi handle
// only for its wake-up: cancel() interrupts the wait for bytes at once, not at the next poll.
std::optional<CURLcode> perform(CURL* h, HttpCancellation* cancellation) {
  using Kind = HttpTransportError::Kind;
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) throw HttpTransportError(Kind::failed, "The HTTP library could not start a transfer.");
  CURLM* m = multi.get();
  curl_multi_add_handle(m, h);
  struct Detach {
    CURLM* multi;
    CURL* easy;
    HttpCancellation* cancellation;
    ~Detach() {
      if (cancellation) cancellation->setWaker(nullptr);
      curl_multi_remove_handle(multi, easy);
    }
  } detach{m, h, cancellation};
  if (cancellation) cancellation->setWaker([m] { curl_multi_wakeup(m); });

  int running = 1;
  while (true) {
    if (cancellation && cancellation->isCancelled()) return std::nullopt;
    const CURLMcode performed = curl_multi_perform(m, &running);
    if (performed != CURLM_OK)
      throw HttpTransportError(Kind::failed, std::string("The request failed: ") + curl_multi_strerror(performed));
    if (running == 0) break;
    curl_multi_poll(m, nullptr, 0, 1000, nullptr);
  }
  CURLcode result = CURLE_OK;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(m, &queued))
    if (message->msg == CURLMSG_DONE && message->easy_handle == h) result = message->data.result;
  return result;
}

}  // namespace

HttpResponse CurlHttpTransport::send(const HttpRequest& request) { return sendCancellable(request, nullptr); }

HttpResponse CurlHttpTransport::sendCancellable(const HttpRequest& request,
                                                const std::shared_ptr<HttpCancellation>& cancellation) {
  using Kind = HttpTransportError::Kind;
  if (cancellation && cancellation->isCancelled())
    throw HttpTransportError(Kind::cancelled, "The request was cancelled.");
  auto prepared = prepare(request, false);
  CURL* h = prepared->easy.get();
  Transfer transfer;
  transfer.maxBytes = maxResponseBytes_;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

  const std::optional<CURLcode> code = perform(h, cancellation.get());
  if (!code) throw HttpTransportError(Kind::cancelled, "The request was cancelled.");
  if (prepared->refused) throw refusedConnection();
  if (transfer.tooLarge)
    throw HttpTransportError(Kind::responseTooLarge, "The answer is larger than the transport accepts.");
  if (*code != CURLE_OK) throw errorFor(*code, prepared->errorBuffer);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  return std::move(transfer.response);
}

HttpStreamEnd CurlHttpTransport::stream(const HttpRequest& request, const HttpStreamReceiver& receiver,
                                        const std::shared_ptr<HttpCancellation>& cancellation) {
  if (cancellation && cancellation->isCancelled()) return HttpStreamEnd::cancelled;
  auto prepared = prepare(request, true);
  CURL* h = prepared->easy.get();
  Transfer transfer;
  transfer.handle = h;
  transfer.receiver = &receiver;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onStreamBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

  const std::optional<CURLcode> result = perform(h, cancellation.get());
  if (transfer.receiverError) std::rethrow_exception(transfer.receiverError);
  if (!result) return HttpStreamEnd::cancelled;
  if (prepared->refused) throw refusedConnection();
  if (transfer.stoppedByReceiver) return HttpStreamEnd::stoppedByReceiver;
  if (*result != CURLE_OK) throw errorFor(*result, prepared->errorBuffer);
  // A body-less answer still has its head delivered.
  if (!deliverHead(transfer)) {
    if (transfer.receiverError) std::rethrow_exception(transfer.receiverError);
    return HttpStreamEnd::stoppedByReceiver;
  }
  return HttpStreamEnd::completed;
}

}  // namespace platform
