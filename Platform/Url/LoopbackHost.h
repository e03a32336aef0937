#pragma once
// Whether a URL's host names this machine: "localhost" (any letter case), an IPv4 address in
// 127.0.0.0/8 or the IPv6 address ::1. The whole host is compared: a host that only begins with
// such a name (one that holds a NUL, say) is none.
#include <string_view>

namespace platform {

bool isLoopbackHost(std::string_view host);

}  // namespace platform
