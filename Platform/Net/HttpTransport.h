#pragma once
// Sends HTTP requests. Callers hold a shared transport so that tests can put a fake in its place.
// send() blocks the calling thread until the answer is in or the request's time-out runs out; it
// returns every status (redirects are not followed) and throws HttpTransportError when there is no
// HTTP answer.
//
// stream() delivers the answer as it arrives instead (see HttpStreamReceiver); the request's
// time-out is then the longest the transfer may stay idle, not its whole length. It blocks until the
// body ends, the receiver stops it or the cancellation handle is cancelled, and throws
// HttpTransportError when there is no HTTP answer or the transfer fails.
//
// sendCancellable() is send() that the handle can end at any time, from any thread: the transfer stops
// at once and the call throws HttpTransportError with Kind::cancelled.
#include <memory>

#include "Platform/Net/HttpCancellation.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"
#include "Platform/Net/HttpStreamReceiver.h"

namespace platform {

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResponse send(const HttpRequest& request) = 0;
  // This default only checks the handle before sending, for fakes.
  virtual HttpResponse sendCancellable(const HttpRequest& request,
                                       const std::shared_ptr<HttpCancellation>& cancellation);
  // This default sends the request whole and then hands the answer over in one piece, for fakes.
  virtual HttpStreamEnd stream(const HttpRequest& request, const HttpStreamReceiver& receiver,
                               const std::shared_ptr<HttpCancellation>& cancellation);

  // The libcurl transport, shared by the process.
  static std::shared_ptr<HttpTransport> shared();
};

}  // namespace platform
