#include "TarnKit/Cloud/TarnBrowserOpener.h"

#include <arpa/inet.h>

#include "Platform/Text/AsciiText.h"
#include "Platform/Workspace/Workspace.h"

namespace tarn {

namespace {

bool isLoopbackHost(const std::string& host) {
  if (platform::AsciiText::equalsIgnoringCase(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace

TarnBrowserOpener::TarnBrowserOpener() : function_(&TarnBrowserOpener::openWithDesktop) {}

TarnBrowserOpener::TarnBrowserOpener(Function function) : function_(std::move(function)) {}

bool TarnBrowserOpener::isSafeToOpen(const platform::Url& url) {
  const auto host = url.host();
  if (!host || host->empty()) return false;
  const std::string scheme = url.scheme();
  if (scheme == "https") return true;
  return scheme == "http" && isLoopbackHost(*host);
}

bool TarnBrowserOpener::open(const platform::Url& url) const {
  if (!function_ || !isSafeToOpen(url)) return false;
  return function_(url.absoluteString());
}

bool TarnBrowserOpener::openWithDesktop(const std::string& address) { return platform::Workspace::open(address); }

}  // namespace tarn
