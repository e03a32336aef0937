#include "Platform/Net/HttpTransport.h"

#include "Platform/Net/CurlHttpTransport.h"

namespace platform {

std::shared_ptr<HttpTransport> HttpTransport::shared() {
  static const std::shared_ptr<HttpTransport> transport = std::make_shared<CurlHttpTransport>();
  return transport;
}

}  // namespace platform
