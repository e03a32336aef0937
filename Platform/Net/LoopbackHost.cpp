/*
 * Tries the host as a name, then as IPv4, then as IPv6, without any DNS lookup.
 */
#include "Platform/Net/LoopbackHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <string>

namespace platform {

bool LoopbackHost::matches(std::string_view host) {
  const std::string text(host);
  if (::strcasecmp(text.c_str(), "localhost") == 0) return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace platform
