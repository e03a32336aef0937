#pragma once
// The HTTP transport on libcurl. Only http and https, also for anything libcurl might be led to;
// redirects are returned, not followed; no verbose output, nothing logged (requests carry tokens);
// proxies from the environment are never used for loopback hosts. Bodies larger than
// maxResponseBytes end the transfer with responseTooLarge.
#include <cstddef>

#include "Platform/Net/HttpTransport.h"

namespace platform {

class CurlHttpTransport final : public HttpTransport {
 public:
  static constexpr std::size_t defaultMaxResponseBytes = 16u * 1024u * 1024u;

  explicit CurlHttpTransport(std::size_t maxResponseBytes = defaultMaxResponseBytes);

  HttpResponse send(const HttpRequest& request) override;
  HttpResponse sendCancellable(const HttpRequest& request,
                               const std::shared_ptr<HttpCancellation>& cancellation) override;
  // Streamed bodies are never held whole, so maxResponseBytes does not apply to them.
  HttpStreamEnd stream(const HttpRequest& request, const HttpStreamReceiver& receiver,
                       const std::shared_ptr<HttpCancellation>& cancellation) override;

  // True when the text holds CR, LF or NUL, which would end or split a header line.
  static bool holdsLineBreakOrNul(std::string_view text);

 private:
  std::size_t maxResponseBytes_;
};

}  // namespace platform
