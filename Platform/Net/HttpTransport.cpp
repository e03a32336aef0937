/*
 * Builds the cancellable and streaming calls on top of send(), for transports that override
 * neither. A cancellation is noticed only before or after send(), which itself runs to its end.
 */
#include "Platform/Net/HttpTransport.h"

#include "Platform/Net/CurlHttpTransport.h"
#include "Platform/Net/HttpTransportError.h"

namespace platform {

HttpResponse HttpTransport::sendCancellable(const HttpRequest& request,
                                            const std::shared_ptr<HttpCancellation>& cancellation) {
  if (cancellation && cancellation->isCancelled())
    throw HttpTransportError(HttpTransportError::Kind::cancelled, "The request was cancelled.");
  return send(request);
}

HttpStreamEnd HttpTransport::stream(const HttpRequest& request, const HttpStreamReceiver& receiver,
                                    const std::shared_ptr<HttpCancellation>& cancellation) {
  if (cancellation && cancellation->isCancelled()) return HttpStreamEnd::cancelled;
  HttpResponse response = send(request);
  // A cancel during send() drops the finished answer before the receiver sees any of it.
  if (cancellation && cancellation->isCancelled()) return HttpStreamEnd::cancelled;
  std::string body = std::move(response.body);
  // A moved-from string has unspecified contents; clearing it keeps the promise that the head's
  // body is empty.
  response.body.clear();
  if (receiver.onResponse && !receiver.onResponse(response)) return HttpStreamEnd::stoppedByReceiver;
  if (!body.empty() && receiver.onBodyChunk && !receiver.onBodyChunk(body)) return HttpStreamEnd::stoppedByReceiver;
  return HttpStreamEnd::completed;
}

std::shared_ptr<HttpTransport> HttpTransport::shared() {
  // Built on first use; initialisation of a local static is thread-safe.
  static const std::shared_ptr<HttpTransport> transport = std::make_shared<CurlHttpTransport>();
  return transport;
}

}  // namespace platform
