#pragma once
// One HTTP request as the transport sends it. Header names and values go out as given; the
// transport refuses any that hold CR, LF or NUL rather than let them split the request.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Net/HttpConnectionEnds.h"

namespace platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Absent: no body is sent (a POST then goes out with an empty body and Content-Length 0).
  std::optional<std::string> body;
  double timeoutSeconds = 60;
  // Asked once a connection is open and before anything is sent on it; false ends the transfer with
  // HttpTransportError (Kind::cannotConnect), nothing sent. Transports without sockets (fakes) skip it.
  std::function<bool(const HttpConnectionEnds&)> admitConnection;
};

}  // namespace platform
