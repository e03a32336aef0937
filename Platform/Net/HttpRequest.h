#pragma once
// One HTTP request as the transport sends it. Header names and values go out as given; the
// transport refuses any that hold CR, LF or NUL rather than let them split the request.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Absent: no body is sent (a POST then goes out with an empty body and Content-Length 0).
  std::optional<std::string> body;
  double timeoutSeconds = 60;
};

}  // namespace platform
