#pragma once
// Sends HTTP requests. Callers hold a shared transport so that tests can put a fake in its place.
// send() blocks the calling thread until the answer is in or the request's time-out runs out; it
// returns every status (redirects are not followed) and throws HttpTransportError when there is no
// HTTP answer.
#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"

namespace platform {

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResponse send(const HttpRequest& request) = 0;

  // The libcurl transport, shared by the process.
  static std::shared_ptr<HttpTransport> shared();
};

}  // namespace platform
