#pragma once
// The answer to one HTTP request: the status, the headers in arrival order and the body bytes as
// received (not necessarily UTF-8).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name, compared without regard to ASCII letter case.
  std::optional<std::string> header(std::string_view name) const;
};

}  // namespace platform
