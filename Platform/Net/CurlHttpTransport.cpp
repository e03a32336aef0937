#include "Platform/Net/CurlHttpTransport.h"

#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Net/HttpTransportError.h"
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
};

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

HttpTransportError errorFor(CURLcode code) {
  using Kind = HttpTransportError::Kind;
  const std::string text = curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpTransportError(Kind::cannotConnect, "Could not connect to the server: " + text);
    case CURLE_OPERATION_TIMEDOUT:
      return HttpTransportError(Kind::timedOut, "The request timed out.");
    case CURLE_GOT_NOTHING:
      return HttpTransportError(Kind::noResponse, "The server closed the connection without an answer.");
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpTransportError(Kind::unsupportedURL, "Only http and https addresses are supported.");
    default:
      return HttpTransportError(Kind::failed, "The request failed: " + text);
  }
}

}  // namespace

CurlHttpTransport::CurlHttpTransport(std::size_t maxResponseBytes) : maxResponseBytes_(maxResponseBytes) {}

bool CurlHttpTransport::holdsLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

HttpResponse CurlHttpTransport::send(const HttpRequest& request) {
  using Kind = HttpTransportError::Kind;
  const auto url = Url::parse(request.url);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || !url->host())
    throw HttpTransportError(Kind::unsupportedURL, "Only http and https addresses are supported.");
  if (holdsLineBreakOrNul(request.method) || request.method.find(' ') != std::string::npos || request.method.empty())
    throw HttpTransportError(Kind::invalidHeader, "The request method is not a single word.");

  std::unique_ptr<curl_slist, ListDeleter> headerList;
  auto appendHeader = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
    if (extended == nullptr) throw HttpTransportError(Kind::failed, "Out of memory building the request.");
    headerList.release();
    headerList.reset(extended);
  };
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || holdsLineBreakOrNul(name) || name.find(':') != std::string::npos ||
        holdsLineBreakOrNul(value))
      // The header's name only: its value may be a secret.
      throw HttpTransportError(Kind::invalidHeader, "The header '" + (holdsLineBreakOrNul(name) ? std::string("?") : name) +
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
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw HttpTransportError(Kind::failed, "The HTTP library could not start a transfer.");
  CURL* h = easy.get();
  Transfer transfer;
  transfer.maxBytes = maxResponseBytes_;

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  const double seconds = std::isfinite(request.timeoutSeconds) && request.timeoutSeconds > 0 ? request.timeoutSeconds : 60;
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(seconds * 1000)));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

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

  const CURLcode code = curl_easy_perform(h);
  if (transfer.tooLarge)
    throw HttpTransportError(Kind::responseTooLarge, "The answer is larger than the transport accepts.");
  if (code != CURLE_OK) throw errorFor(code);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  return std::move(transfer.response);
}

}  // namespace platform
