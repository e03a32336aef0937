#pragma once
// Opens an address in the user's browser. Injectable, so that tests never start a real browser; the
// default hands the address to the desktop's opener (xdg-open) as one argument, never through a shell.
// Only web addresses that may carry sign-in secrets are opened: https, or http on a loopback host.
#include <functional>
#include <string>

#include "Platform/Url/Url.h"

namespace tarn {

class TarnBrowserOpener {
 public:
  // True when something was started for the address.
  using Function = std::function<bool(const std::string& address)>;

  // The desktop's opener.
  TarnBrowserOpener();
  explicit TarnBrowserOpener(Function function);

  // False, opening nothing, for an address that isSafeToOpen refuses or when the opener fails.
  bool open(const platform::Url& url) const;

  static bool isSafeToOpen(const platform::Url& url);
  // xdg-open with the address; false without a graphical session or when there is no opener to start.
  static bool openWithDesktop(const std::string& address);

 private:
  Function function_;
};

}  // namespace tarn
