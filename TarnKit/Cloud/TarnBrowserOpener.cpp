/*
 * Checks a web address and then passes it to an opener function, either an injected one or the
 * desktop's. The check sits in open, so openWithDesktop itself passes on whatever it is given.
 */
#include "TarnKit/Cloud/TarnBrowserOpener.h"

#include "Platform/Url/LoopbackHost.h"
#include "Platform/Workspace/Workspace.h"

namespace tarn {

TarnBrowserOpener::TarnBrowserOpener() : function_(&TarnBrowserOpener::openWithDesktop) {}

TarnBrowserOpener::TarnBrowserOpener(Function function) : function_(std::move(function)) {}

bool TarnBrowserOpener::isSafeToOpen(const platform::Url& url) {
  const auto host = url.host();
  if (!host || host->empty()) return false;
  const std::string scheme = url.scheme();
  if (scheme == "https") return true;
  return scheme == "http" && platform::isLoopbackHost(*host);
}

bool TarnBrowserOpener::open(const platform::Url& url) const {
  // Calling an empty std::function would throw, so one counts as an opener that failed.
  if (!function_ || !isSafeToOpen(url)) return false;
  return function_(url.absoluteString());
}

bool TarnBrowserOpener::openWithDesktop(const std::string& address) { return platform::Workspace::open(address); }

}  // namespace tarn
