#pragma once
// Whether a URL host names this machine: "localhost" in any letter case, an IPv4 address in 127/8 or
// the IPv6 loopback address (brackets of an IP literal already removed).
#include <string_view>

namespace platform {

struct LoopbackHost {
  static bool matches(std::string_view host);
};

}  // namespace platform
