/*
 * Decides from the text alone, without a name lookup, whether a host is the local machine: first
 * as a name, then as a numeric IPv4 or IPv6 address.
 */
#include "Platform/Url/LoopbackHost.h"

#include <arpa/inet.h>

#include <string>

namespace platform {

bool isLoopbackHost(std::string_view host) {
  // inet_pton reads a C string: a NUL inside the host would end it early.
  if (host.empty() || host.find('\0') != std::string_view::npos) return false;
  if (host.size() == 9) {
    constexpr std::string_view localhost = "localhost";
    bool same = true;
    for (std::size_t i = 0; i < host.size(); ++i) {
      const char c = host[i] >= 'A' && host[i] <= 'Z' ? static_cast<char>(host[i] - 'A' + 'a') : host[i];
      same = same && c == localhost[i];
    }
    if (same) return true;
  }
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace platform
